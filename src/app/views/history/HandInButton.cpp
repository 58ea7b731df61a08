/*
 * Swaps the button's label for a turning arc while an upload runs: a timer advances the angle and
 * asks for a repaint, and painting falls back to the base class when no upload is on.
 */
#include "app/views/history/HandInButton.h"

#include "app/views/components/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace vok {

HandInButton::HandInButton(QWidget* parent)
    : GlassButton({}, false, parent) {
    setObjectName(QStringLiteral("handInButton"));
    m_turn.setInterval(80);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        // Steps of 30 degrees every 80 ms make a full turn in 12 steps, about one second; the
        // modulo brings 330 back to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void HandInButton::setUploading(bool uploading) {
    // A repeated call with the same value must not restart the running timer.
    if (m_uploading == uploading)
        return;
    m_uploading = uploading;
    if (uploading)
        m_turn.start();
    else
        m_turn.stop();
    update();
}

void HandInButton::paintEvent(QPaintEvent* event) {
    if (!m_uploading) {
        GlassButton::paintEvent(event);
        return;
    }
    // The button's plain frame without its label, then the indicator in the middle.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.45);
    // The half-pixel inset centres the 1-pixel outline on whole pixels.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(frame, Palette::material());
    painter.setPen(QPen(Palette::separator(), 1));
    painter.drawPath(frame);
    painter.setOpacity(1);
    const double side = 14;
    const QRectF ring(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    painter.setPen(QPen(Palette::faded(Palette::secondary(), 0.35), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Palette::secondary(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the minus sign turns
    // the 100-degree arc clockwise: an angle of 30 starts at -480.
    painter.drawArc(ring, -m_angle * 16, 100 * 16);
}

} // namespace vok
