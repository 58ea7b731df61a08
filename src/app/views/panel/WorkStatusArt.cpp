/*
 * Paints a work status as tinted line art on a pale disc, or as a large emoji when the symbol
 * table lacks its art. The widget keeps its own copy of the status and a fixed square size;
 * setStatus() swaps the copy and asks for a repaint, and each paint chooses between art and emoji
 * anew.
 */
#include "app/views/panel/WorkStatusArt.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace vok {

namespace {

// A tint per mood, warming as the day fills.
QColor moodInk(const QString& artName) {
    if (artName == u"status-none" || artName == u"status-start")
        return Palette::action();
    if (artName == u"status-home")
        return Palette::internalWork();
    if (artName == u"status-big" || artName == u"status-strong")
        return Palette::waiting();
    // A name not listed above gets this tint, so new art is drawn without an entry here.
    return Palette::done();
}

} // namespace

WorkStatusArt::WorkStatusArt(const WorkStatus& status, int size, QWidget* parent)
    : QWidget(parent)
    , m_status(status)
    , m_size(size) {
    setObjectName(QStringLiteral("workStatusArt"));
    setFixedSize(size, size);
}

void WorkStatusArt::setStatus(const WorkStatus& status) {
    // An equal status changes nothing on screen, so the repaint is spared.
    if (status == m_status)
        return;
    m_status = status;
    update();
}

bool WorkStatusArt::drawsArt() const {
    return Symbols::isKnown(m_status.artName);
}

void WorkStatusArt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!drawsArt()) {
        // The emoji keeps its size whatever the square's.
        QFont font = uiFont(64);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, m_status.emoji);
        return;
    }
    // A soft disc behind the line art gives it the weight of a picture.
    const QColor ink = moodInk(m_status.artName);
    const QRectF square(0, 0, m_size, m_size);
    QPainterPath disc;
    // For a size of 100 the disc is inset by 8 on each side, 84 across, and the art is 50 wide,
    // starting at 25.
    disc.addEllipse(square.adjusted(m_size * 0.08, m_size * 0.08, -m_size * 0.08, -m_size * 0.08));
    painter.fillPath(disc, Palette::faded(ink, Palette::isDark() ? 0.2 : 0.12));
    const int art = qRound(m_size * 0.5);
    painter.drawPixmap((m_size - art) / 2, (m_size - art) / 2,
                       Symbols::pixmap(m_status.artName, art, ink, devicePixelRatioF()));
}

} // namespace vok
