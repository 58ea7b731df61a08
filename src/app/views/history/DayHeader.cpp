/*
 * Computes the texts, geometry and painting of a day's header, without a widget or stored state.
 * lookOf gathers the texts into a Look, and the two rect functions derive the button areas from
 * the header rectangle and that Look. paint uses the same functions, so a caller that tests clicks
 * with the Look it painted hits exactly what is on screen. The layout runs from the right: the
 * total's width places the open-day button, whose left edge limits the fold button.
 */
#include "app/views/history/DayHeader.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ShapeCache.h"
#include "app/views/components/Symbols.h"
#include "app/views/history/HistoryTexts.h"
#include "model/DurationText.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTimeZone>

namespace vok::DayHeader {

namespace {

constexpr int inset = 12;
constexpr int gap = 8;
constexpr int chevronWidth = 10;
constexpr int labelGap = 7;
constexpr int buttonSide = 18;

QFont dateFont() {
    return uiFont(13, QFont::DemiBold);
}
QFont summaryFont() {
    return uiFont(12);
}
// Used both to measure the total in openDayRect and to draw it in paint; if the two differed, the
// total could run into the button.
QFont totalFont() {
    return digitsFont(13, QFont::Medium);
}

// Paints from left to right inside the button: chevron, date, then the summary when folded. The
// date is served first and shortened if needed; the summary gets only what is left.
void paintFoldButton(QPainter& painter, const QRect& button, const Look& look, qreal dpr) {
    const int side = 10;
    int x = button.left();
    painter.drawPixmap(
        QPoint(x, button.top() + (button.height() - side) / 2),
        Symbols::pixmap(chevronSymbol(look.isFolded), side, Palette::secondary(), dpr));
    x += chevronWidth + labelGap;
    const QFontMetrics dateMetrics(dateFont());
    painter.setFont(dateFont());
    painter.setPen(Palette::primary());
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge used
    // in the width sums.
    const int right = button.right() + 1;
    const QString date = dateMetrics.elidedText(look.date, Qt::ElideRight, qMax(0, right - x));
    painter.drawText(QRect(x, button.top(), right - x, button.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, date);
    if (!look.isFolded)
        return;
    x += dateMetrics.horizontalAdvance(date) + labelGap;
    painter.setFont(summaryFont());
    painter.setPen(Palette::tertiary());
    painter.drawText(QRect(x, button.top(), qMax(0, right - x), button.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, look.summary);
}

} // namespace

// Open sessions are counted up to `now`, so the total of a day with a running session is a
// snapshot and the Look has to be rebuilt to move on.
Look lookOf(Instant day, const QList<TimeEntry>& entries, Instant now, bool folded) {
    double total = 0;
    for (const TimeEntry& entry : entries)
        total += entry.duration(now);
    return {HistoryTexts::dayHeaderDate(day, QTimeZone::systemTimeZone(), QLocale()),
            HistoryTexts::projectCount(entries), coarseString(total), folded};
}

QString chevronSymbol(bool folded) {
    return folded ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
}

QString foldHelp(bool folded) {
    return folded ? QStringLiteral("Show this day") : QStringLiteral("Hide this day");
}

QString openDayHelp() {
    return QStringLiteral("Open this day on its own");
}

QRect openDayRect(const QRect& header, const Look& look) {
    // Two extra pixels of slack for the text. With a 400 wide header and a total measuring 48, the
    // text takes 50, so the button starts at 400 - 12 - 50 - 8 - 18 = 312.
    const int totalWidth = QFontMetrics(totalFont()).horizontalAdvance(look.total) + 2;
    const int openX = header.width() - inset - totalWidth - gap - buttonSide;
    return {header.left() + openX, header.top() + (header.height() - buttonSide) / 2, buttonSide,
            buttonSide};
}

QRect foldButtonRect(const QRect& header, const Look& look) {
    // Turned back into an offset from the header's left, because openDayRect answers in the
    // header's own coordinates. With the button at 312, the fold button starts at 12 and is 312 -
    // 8 - 12 = 292 wide, ending one gap before it. A header too narrow for both gives width 0, not
    // a negative one.
    const int openX = openDayRect(header, look).left() - header.left();
    return {header.left() + inset, header.top() + (header.height() - buttonSide) / 2,
            qMax(0, openX - gap - inset), buttonSide};
}

void paint(QPainter& painter, const QRect& header, const Look& look, const QPalette& palette,
           bool openDayPressed, qreal devicePixelRatio) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so the one-wide outline, centred on the path, lies inside the
    // header and on whole pixels.
    const QRectF box = QRectF(header).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor window = palette.color(QPalette::Window);
    const QColor material = Palette::material();
    const QColor edge = Palette::separator();
    // The background is drawn through a cache whose key holds the three colours, alpha included,
    // so a theme change gets its own picture. Any further colour used in the drawing below has to
    // join the key, or a picture with the old one could be reused.
    paintCachedShape(painter, box,
                     QStringLiteral("dayheader:%1:%2:%3")
                         .arg(window.rgba(), 0, 16)
                         .arg(material.rgba(), 0, 16)
                         .arg(edge.rgba(), 0, 16),
                     [&](QPainter& on, const QRectF& shape) {
                         on.setRenderHint(QPainter::Antialiasing);
                         QPainterPath path;
                         path.addRoundedRect(shape, 10, 10);
                         // Opaque under the material, so the cards that scroll beneath a
                         // pinned header stay hidden.
                         on.fillPath(path, window);
                         on.fillPath(path, material);
                         on.setPen(QPen(edge, 1));
                         on.drawPath(path);
                     });
    painter.setFont(totalFont());
    painter.setPen(Palette::secondary());
    // The same inset that openDayRect subtracts, so the right-aligned total ends up just beyond
    // the button's gap.
    painter.drawText(header.adjusted(inset, 0, -inset, 0), Qt::AlignRight | Qt::AlignVCenter,
                     look.total);

    paintFoldButton(painter, foldButtonRect(header, look), look, devicePixelRatio);

    const QRect open = openDayRect(header, look);
    const int side = 11;
    painter.drawPixmap(open.topLeft() +
                           QPoint((open.width() - side) / 2, (open.height() - side) / 2),
                       Symbols::pixmap(QStringLiteral("arrow.up.right"), side,
                                       openDayPressed ? Palette::primary() : Palette::secondary(),
                                       devicePixelRatio));
    painter.restore();
}

} // namespace vok::DayHeader
