/*
 * Draws a QCheckBox as a sliding switch. paintEvent() replaces the style's drawing and hitButton()
 * its clickable area, while the checked state and its signals stay with the base class. Colours
 * are read from Palette at each paint.
 */
#include "app/views/components/SwitchBox.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"

#include <QPainter>
#include <QPainterPath>

namespace vok {

SwitchBox::SwitchBox(QWidget* parent)
    : QCheckBox(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The style's own hit area follows the indicator and label it would draw, neither of which is
// painted here, so the whole widget counts.
bool SwitchBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void SwitchBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    if (isChecked()) {
        painter.fillPath(shape, Palette::action());
    } else {
        painter.fillPath(shape, Palette::faded(Palette::primary(), 0.14));
        painter.setPen(QPen(Palette::separator(), 1));
        painter.drawPath(shape);
    }
    // The knob keeps 2 pixels from the track on each side. At the hinted 42 by 26 the track is 36
    // by 20 and the knob 16, moving from x = 5 when off to x = 21 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        // Around the track, a pixel apart from it, so that it shows on and off alike.
        painter.setOpacity(1);
        paintFocusMark(painter, QRectF(rect()), -1);
    }
}

} // namespace vok
