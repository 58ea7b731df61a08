/*
 * Works out where the parts of a result card lie and paints them, for a two-level model whose top
 * rows are cards and whose child rows are sessions. paint() takes the card from cardRect() and the
 * answering area from pressRect(), draws the glass and the hover tint, then hands over to
 * paintHeader() or paintSession(). The geometry functions are static and keep no state, so the
 * list measures, hit-tests and draws its focus ring with the same numbers. The items of an open
 * card must add up to cardHeight(), because the list fixes its own height from that and shows no
 * scroll bars.
 */
#include "app/views/search/SearchCardDelegate.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/search/SearchResultsModel.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace vok {

namespace {

constexpr int kPadding = 12;     // inside a card
constexpr int kSpacing = 10;     // between cards
constexpr int kHeader = 36;      // a card's header row
constexpr int kDividerZone = 17; // 8 above the hairline, 8 below
constexpr int kRow = 22;         // a session row, 3 above and below its line
constexpr int kRowSpacing = 2;
constexpr int kChevronFrame = 12;
constexpr int kDayFrame = 90;
// 12 + 36 + 12 = 60. A header item keeps this height while its card is open; its lower 12 pixels
// then hold the upper part of the divider zone instead of the bottom padding.
constexpr int kClosedCard = kPadding + kHeader + kPadding;
// From a card's top to its first session's line, and how much of that the header item holds.
constexpr int kRowsTop = kPadding + kHeader + kDividerZone;
// 65 - 60 = 5: the rest of the divider zone, which the first session's item carries above its
// line.
constexpr int kFirstRowLead = kRowsTop - kClosedCard;
constexpr int kCornerRadius = 16;

QFont titleFont() {
    return uiFont(14, QFont::Medium);
}
QFont subtitleFont() {
    return uiFont(12);
}
QFont totalFont() {
    return digitsFont(15, QFont::Medium);
}
QFont rowFont() {
    return digitsFont(12);
}
QFont taskFont() {
    return uiFont(11, QFont::Medium);
}
QFont noteFont() {
    return uiFont(12, QFont::Normal, true);
}

bool isHeader(const QModelIndex& index) {
    return !index.parent().isValid();
}

// The task capsule, drawn as TaskLabel draws it; returns its width.
int paintTask(QPainter& painter, QPoint origin, int height, const QString& task, qreal ratio) {
    const QFont font = taskFont();
    const QFontMetrics metrics(font);
    const int symbol = 9;
    const int capsuleHeight = metrics.height() + 4;
    // Padding 7, symbol 9, gap 4, the text, 2 spare pixels and padding 7: a text 40 pixels wide
    // gives a capsule of 69. The text rectangle below starts at the same 7 + 9 + 4, so change them
    // together.
    const int width = 7 + symbol + 4 + metrics.horizontalAdvance(task) + 2 + 7;
    const QRectF box(origin.x(), origin.y() + (height - capsuleHeight) / 2.0, width, capsuleHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, Palette::faded(Palette::quaternary(), 0.5));
    const QColor ink = Palette::secondary();
    painter.drawPixmap(QPointF(box.left() + 7, box.top() + (box.height() - symbol) / 2),
                       Symbols::pixmap(QStringLiteral("tag"), symbol, ink, ratio));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(box.adjusted(7 + symbol + 4, 0, -7, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     task);
    return width;
}

// Chevron, badge, two lines and the total.
void paintHeader(QPainter& painter, const QRect& card, const QModelIndex& index, bool open,
                 qreal ratio) {
    const int headerTop = card.top() + kPadding;
    int x = card.left() + kPadding;
    const int symbol = 11;
    painter.drawPixmap(
        QPointF(x + (kChevronFrame - symbol) / 2.0, headerTop + (kHeader - symbol) / 2.0),
        Symbols::pixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                        symbol, Palette::secondary(), ratio));
    x += kChevronFrame + 10;
    const QString badgeText = index.data(SearchResultsModel::BadgeRole).toString();
    const QSize badge = ProjectBadge::idealSize(badgeText, ProjectBadge::Size::regular);
    ProjectBadge::paint(painter, QPoint(x, headerTop + (kHeader - badge.height()) / 2),
                        index.data(SearchResultsModel::ProjectRole).value<Project>(),
                        ProjectBadge::Size::regular,
                        index.data(SearchResultsModel::InternalRole).toBool());
    x += badge.width() + 10;

    // The total is measured first and keeps its full width; title and subtitle get what is left
    // and are elided to it.
    const QString total = index.data(SearchResultsModel::DurationRole).toString();
    painter.setFont(totalFont());
    const QFontMetrics totalMetrics(totalFont());
    const int totalWidth = totalMetrics.horizontalAdvance(total);
    const int right = card.right() - kPadding;
    painter.setPen(Palette::primary());
    // QRect::right() is the last pixel inside, so a width of totalWidth + 1 makes this rectangle
    // end exactly on right.
    painter.drawText(QRect(right - totalWidth, headerTop, totalWidth + 1, kHeader),
                     Qt::AlignVCenter | Qt::AlignRight, total);

    // In a card 400 wide at left 0, with a badge of 30 and a total of 50, right is 387 and x is
    // 74, which leaves 387 - 50 - 8 - 74 = 255. The lower bound keeps a very narrow card from
    // giving a negative width.
    const int columnWidth = std::max(0, right - totalWidth - 8 - x);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    const int columnHeight = titleMetrics.height() + 1 + subtitleMetrics.height();
    const int columnTop = headerTop + (kHeader - columnHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(Palette::primary());
    painter.drawText(QRect(x, columnTop, columnWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(index.data(SearchResultsModel::TitleRole).toString(),
                                             Qt::ElideRight, columnWidth));
    painter.setFont(subtitleFont());
    painter.setPen(Palette::secondary());
    painter.drawText(
        QRect(x, columnTop + titleMetrics.height() + 1, columnWidth, subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics.elidedText(index.data(SearchResultsModel::SubtitleRole).toString(),
                                   Qt::ElideRight, columnWidth));

    if (!open)
        return;
    // 12 + 36 + 8 = 56 from the card's top, so the hairline still falls inside the header item's
    // 60 pixels and its clip. The added half pixel centres the pen on one row of pixels; without
    // it antialiasing would spread the line over two.
    const int dividerY = headerTop + kHeader + 8;
    painter.setPen(QPen(Palette::separator(), 1));
    painter.drawLine(QPointF(card.left() + kPadding, dividerY + 0.5),
                     QPointF(card.right() - kPadding, dividerY + 0.5));
}

// Day, task, note and duration on one line.
void paintSession(QPainter& painter, const QRect& card, const QRect& line, const QModelIndex& index,
                  qreal ratio) {
    const QFontMetrics rowMetrics(rowFont());
    const QFontMetrics noteMetrics(noteFont());
    int x = card.left() + kPadding;
    const int right = card.right() - kPadding;
    painter.setFont(rowFont());
    painter.setPen(Palette::secondary());
    painter.drawText(QRect(x, line.top(), kDayFrame, kRow), Qt::AlignLeft | Qt::AlignVCenter,
                     rowMetrics.elidedText(index.data(SearchResultsModel::DayRole).toString(),
                                           Qt::ElideRight, kDayFrame));
    // The day takes its full frame however short its text is, so the tasks of a card's sessions
    // start at the same x.
    x += kDayFrame + 8;
    const QString duration = index.data(SearchResultsModel::DurationRole).toString();
    const int durationWidth = rowMetrics.horizontalAdvance(duration);
    painter.setPen(Palette::primary());
    painter.drawText(QRect(right - durationWidth, line.top(), durationWidth + 1, kRow),
                     Qt::AlignRight | Qt::AlignVCenter, duration);
    // Task and note stop 4 pixels before the duration; whichever would start at or past this limit
    // is left out.
    const int limit = right - durationWidth - 4;
    const QString task = index.data(SearchResultsModel::TaskRole).toString();
    if (!task.isEmpty() && x < limit) {
        painter.save();
        // The capsule is cut at the limit, not elided. IntersectClip keeps the item's clip from
        // paint() in force as well. x still moves on by the full capsule width, so a task that was
        // cut leaves no room for the note.
        painter.setClipRect(QRect(x, line.top(), limit - x, kRow), Qt::IntersectClip);
        x += paintTask(painter, QPoint(x, line.top()), kRow, task, ratio) + 8;
        painter.restore();
    }
    const QString note = index.data(SearchResultsModel::NoteRole).toString();
    if (!note.isEmpty() && x < limit) {
        painter.setFont(noteFont());
        painter.setPen(Palette::secondary());
        painter.drawText(QRect(x, line.top(), limit - x, kRow), Qt::AlignLeft | Qt::AlignVCenter,
                         noteMetrics.elidedText(note, Qt::ElideRight, limit - x));
    }
}

} // namespace

int SearchCardDelegate::cardSpacing() {
    return kSpacing;
}

int SearchCardDelegate::cardHeight(qsizetype rows) {
    // No rows gives the closed card's 60, without a divider zone. Three rows give 60 + 17 + 3 * 22
    // + 2 * 2 = 147.
    int height = kClosedCard;
    if (rows > 0)
        height += kDividerZone + int(rows) * kRow + int(rows - 1) * kRowSpacing;
    return height;
}

int SearchCardDelegate::itemHeight(const QModelIndex& index) {
    if (isHeader(index))
        return (index.row() > 0 ? kSpacing : 0) + kClosedCard;
    // Row spacing goes below a session; the last one has the card's bottom padding instead. For
    // three sessions the items are 60, 5 + 22 + 2 = 29, 24 and 22 + 12 = 34, together the 147 of
    // cardHeight(3). A lone session is both first and last: 5 + 22 + 12 = 39.
    const bool last = index.row() + 1 == index.model()->rowCount(index.parent());
    return (index.row() == 0 ? kFirstRowLead : 0) + kRow + (last ? kPadding : kRowSpacing);
}

QRect SearchCardDelegate::cardRect(const QRect& item, const QModelIndex& index, bool open) {
    if (isHeader(index)) {
        const int top = item.top() + (index.row() > 0 ? kSpacing : 0);
        // A closed card still has its sessions in the model, so the caller has to say whether they
        // count towards the height.
        const int rows = open ? index.model()->rowCount(index) : 0;
        return {item.left(), top, item.width(), cardHeight(rows)};
    }
    const int line = item.top() + (index.row() == 0 ? kFirstRowLead : 0);
    // Walks back over the earlier sessions, 24 pixels each, and the 65 above the first line. The
    // third session's line lies 113 below the card's top, and 113 - 65 - 2 * 24 = 0.
    const int top = line - kRowsTop - index.row() * (kRow + kRowSpacing);
    return {item.left(), top, item.width(), cardHeight(index.model()->rowCount(index.parent()))};
}

QRect SearchCardDelegate::pressRect(const QRect& item, const QModelIndex& index) {
    if (isHeader(index)) {
        // The padding belongs to the header's button, so the whole top of the card answers.
        const int top = item.top() + (index.row() > 0 ? kSpacing : 0);
        // 12 + 36 + 6 = 54, which ends just above an open card's hairline at 56.
        return {item.left(), top, item.width(), kPadding + kHeader + kPadding / 2};
    }
    const int line = item.top() + (index.row() == 0 ? kFirstRowLead : 0);
    // Reaches 4 pixels past the text on both sides, as a margin for the hover tint. The spacing
    // between lines stays outside, and the list's indexAt() finds no item there.
    return {item.left() + kPadding - 4, line, item.width() - 2 * (kPadding - 4), kRow};
}

QSize SearchCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    return {option.rect.width(), itemHeight(index)};
}

void SearchCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QRect item = option.rect;
    const bool header = isHeader(index);
    // A session is laid out only while its card is open, so the state flag matters for headers
    // alone.
    const bool open = !header || option.state.testFlag(QStyle::State_Open);
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    const QRect card = cardRect(item, index, open);

    painter->save();
    // The glass below is drawn larger than the item; without this clip it would paint over the
    // neighbouring items.
    painter->setClipRect(item, Qt::IntersectClip);
    painter->setRenderHint(QPainter::Antialiasing);
    // Only the card's band around this item: an open card may be thousands of rows tall.
    const int reach = 2 * kCornerRadius;
    // Running 32 pixels past the item, twice the corner radius, puts the band's rounded corners
    // outside the clip, so the card's sides stay straight where items meet. At the card's real top
    // and bottom the band stops at the edge, and there the corners show.
    QRect band = card;
    band.setTop(std::max(card.top(), item.top() - reach));
    band.setBottom(std::min(card.bottom(), item.bottom() + reach));
    paintGlassSurface(*painter, QRectF(band).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius);

    const QRect press = pressRect(item, index);
    if (header) {
        if (option.state.testFlag(QStyle::State_MouseOver)) {
            QPainterPath hover;
            hover.addRoundedRect(QRectF(press).adjusted(1, 1, -1, 0), 15, 15);
            painter->fillPath(hover, Palette::faded(Palette::primary(), 0.035));
        }
        paintHeader(*painter, card, index, open, ratio);
    } else {
        if (option.state.testFlag(QStyle::State_MouseOver)) {
            QPainterPath hover;
            hover.addRoundedRect(QRectF(press), 6, 6);
            // The stronger tint needs the hover too: a pressed session loses it when the pointer
            // leaves the line.
            const bool pressed = option.state.testFlag(QStyle::State_Sunken);
            painter->fillPath(hover, Palette::faded(Palette::primary(), pressed ? 0.10 : 0.06));
        }
        // paintSession() takes only the top from the press rectangle; its left and right come from
        // the card.
        paintSession(*painter, card, press, index, ratio);
    }
    painter->restore();
}

} // namespace vok
