/*
 * Shows a session's hand-in state as one tinted symbol: setEntry() derives the look, and
 * paintEvent() draws it with the tint resolved through tintOf() at that moment.
 */
#include "app/views/history/SyncBadge.h"
#include "app/views/components/Accessibility.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"

#include <QPainter>
#include <QTimeZone>

namespace vok {

SyncBadge::SyncBadge(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("syncBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SyncBadge::setEntry(const TimeEntry& entry) {
    HistoryTexts::SyncLook look =
        HistoryTexts::syncLook(entry, QTimeZone::systemTimeZone(), QLocale());
    // An unchanged look needs no new tooltip, spoken name or repaint.
    if (look == m_look)
        return;
    m_look = std::move(look);
    setToolTip(m_look.tooltip);
    setSpokenName(this, m_look.tooltip);
    update();
}

QColor SyncBadge::tintOf(HistoryTexts::SyncLook::Tint tint) {
    using Tint = HistoryTexts::SyncLook::Tint;
    switch (tint) {
    case Tint::waiting:
        return Palette::waiting();
    case Tint::wrong:
        return Palette::wrong();
    case Tint::done:
        return Palette::done();
    case Tint::secondary:
        break;
    }
    // Reached for the secondary tint, and for a value outside the enum.
    return Palette::secondary();
}

void SyncBadge::paintEvent(QPaintEvent*) {
    if (m_look.symbol.isEmpty())
        return;
    QPainter painter(this);
    // Centred in the badge: at 16 pixels the symbol starts at (16 - 13) / 2 = 1, rounded down.
    const int side = 13;
    painter.drawPixmap(
        QPoint((width() - side) / 2, (height() - side) / 2),
        Symbols::pixmap(m_look.symbol, side, tintOf(m_look.tint), devicePixelRatioF()));
}

} // namespace vok
