/*
 * Works out where each row of the history tree lies and paints it, without a widget per row.
 * Positions come on demand from the view's visualRect(), the model's kind for an index and the
 * metrics of DayHeader, ProjectGroupRow and SessionLine. Since gapAbove() is part of a row's
 * height, painting and hit rectangles must both add it back, or clicks drift from what is drawn.
 * An expanded card spans several rows: its own row and its session rows paint the same card
 * surface, each clipped to its own strip. Hover, pointed and pressed state is matched to rows by
 * the model's keyOf().
 */
#include "app/views/history/HistoryDayListDelegate.h"

#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/history/DayHeader.h"
#include "app/views/history/HistoryDayList.h"
#include "app/views/history/ProjectGroupRow.h"
#include "app/views/history/RowMenu.h"
#include "app/views/history/SessionLine.h"

#include <QLayout>
#include <QPainter>

namespace vok {

namespace {

// The margin left and right of the rows, used again as the space under the last one.
constexpr int sideInset = 16;
constexpr int topInset = 4;
constexpr int dayItemSpacing = 10;
// Added to dayItemSpacing above each day but the first: 10 + 4 = 14 pixels, against 4 at the top.
constexpr int headerSpace = 4;
// Where the session line keeps its hand-in badge.
constexpr int badgeLeft = 6;
constexpr int badgeWidth = 16;

using RowKind = HistoryDayListModel::Kind;

} // namespace

HistoryDayListDelegate::HistoryDayListDelegate(HistoryDayList& list)
    : QStyledItemDelegate(&list)
    , m_list(list)
    , m_hover(new RowHover(this)) {
    // One session line, never on screen, rendered for every session row in view.
    m_stamp = new SessionLine(list.viewport());
    // The 400 is only a starting width, as paint() resizes the widget to each line. The far-off
    // position keeps it out of sight although show() makes it visible to Qt.
    m_stamp->setGeometry(-10000, -10000, 400, SessionLine::rowHeight);
    m_stamp->show();
    // Each change of a hover level repaints the whole viewport. qOverload picks the update() that
    // takes no arguments.
    connect(m_hover, &RowHover::changed, list.viewport(), qOverload<>(&QWidget::update));
}

const HistoryDayListModel& HistoryDayListDelegate::rows() const {
    // The list must have its model before geometry or painting is asked for.
    return *m_list.listModel();
}

void HistoryDayListDelegate::update() const {
    m_list.viewport()->update();
}

void HistoryDayListDelegate::setPointedMenu(const QString& key) {
    // Setting the same key again costs no repaint.
    if (key == m_pointedMenu)
        return;
    m_pointedMenu = key;
    update();
}

void HistoryDayListDelegate::setPressedMenu(const QString& key) {
    // Unlike setPointedMenu(), this asks for no repaint: the caller does that when the pressed
    // look must change.
    m_pressedMenu = key;
}

void HistoryDayListDelegate::setPressedOpenDay(std::optional<Instant> day) {
    m_pressedOpenDay = day;
}

double HistoryDayListDelegate::menuOpacity(const QModelIndex& index) const {
    return RowMenu::opacityAt(m_hover->level(rows().keyOf(index)));
}

// Geometry.

int HistoryDayListDelegate::gapAbove(const QModelIndex& index) const {
    // Sessions have no gap above them. Their spacing lies below, in ownHeight().
    switch (rows().kindOf(index)) {
    case RowKind::day:
        return index.row() == 0 ? topInset : dayItemSpacing + headerSpace;
    case RowKind::card:
        // Only a card at the top of the day list takes the small inset. The first card under a day
        // also has row 0, but needs the full 10 pixels below its header.
        return !index.parent().isValid() && index.row() == 0 ? topInset : dayItemSpacing;
    case RowKind::session:
        break;
    }
    return 0;
}

QSize HistoryDayListDelegate::sizeHint(const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    // No width is asked for: the rectangles here take theirs from the viewport or from the row
    // being painted.
    return {0, rowHeight(index)};
}

int HistoryDayListDelegate::rowHeight(const QModelIndex& index) const {
    // The list's inset under its last row.
    const int top = rows().rowCount();
    // The extra 16 pixels go to the last row on show: the last card while it is closed, its last
    // session once it is open. The check on top keeps an empty list from asking for row -1.
    const int inset = top > 0 && lastVisibleIn(rows().index(top - 1, 0)) == index ? sideInset : 0;
    const GroupFold& fold = m_list.dayFold();
    // Only rows inside a day shrink while it folds. The day's header has no parent, so it keeps
    // its full height.
    if (fold.isRunning() && index.parent().isValid()) {
        QModelIndex day = index.parent();
        while (day.parent().isValid())
            day = day.parent();
        // In the day list the climb ends at a card, so the kind must be known before dayAt() reads
        // the row as a day.
        if (rows().kindOf(day) == RowKind::day && fold.isFolding(rows().dayAt(day).day))
            return foldedHeight(day, index, fold.opening()) + inset;
    }
    return ownHeight(index) + inset;
}

int HistoryDayListDelegate::foldedHeight(const QModelIndex& day, const QModelIndex& row,
                                         double opening) const {
    // The day's rows keep their own heights from the top down, as far as the fold has
    // opened: what is cut off is cut, not squeezed.
    int above = 0;
    // Once the walk is over, above holds the heights of the rows before the wanted one, and total
    // those of the whole day.
    int total = 0;
    const auto count = [&](const QModelIndex& index) {
        if (index == row)
            above = total;
        total += ownHeight(index);
    };
    for (int card = 0; card < rows().rowCount(day); ++card) {
        const QModelIndex index = rows().index(card, 0, day);
        count(index);
        // Sessions of a closed card take no space, so they must not count towards the total.
        if (m_list.isExpanded(index))
            for (int session = 0; session < rows().rowCount(index); ++session)
                count(rows().index(session, 0, index));
    }
    // With rows of 50, 40 and 40 at an opening of 0.5, open is 65: the first row keeps 50, the
    // second gets 65 - 50 = 15, and the third, at 65 - 90, is bounded to 0.
    const int open = qRound(total * opening);
    return qBound(0, open - above, ownHeight(row));
}

int HistoryDayListDelegate::ownHeight(const QModelIndex& index) const {
    switch (rows().kindOf(index)) {
    case RowKind::day:
        return gapAbove(index) + DayHeader::headerHeight;
    case RowKind::card:
        // This row covers the summary alone. The rest of an expanded card's height comes from its
        // session rows.
        return gapAbove(index) + ProjectGroupRow::summaryPartHeight(m_list.isExpanded(index));
    case RowKind::session: {
        // The last session carries the card's bottom padding in place of the spacing between
        // sessions.
        const bool last = index.row() == rows().rowCount(index.parent()) - 1;
        return SessionLine::rowHeight +
               (last ? ProjectGroupRow::padding : ProjectGroupRow::rowSpacing);
    }
    }
    return 0;
}

QModelIndex HistoryDayListDelegate::lastVisibleIn(const QModelIndex& index) const {
    QModelIndex last = index;
    // Goes down through expanded rows and stops at a closed or childless one, so the result can be
    // the index itself. Without the count check, an expanded row with no children would give an
    // invalid index.
    while (m_list.isExpanded(last) && rows().rowCount(last) > 0)
        last = rows().index(rows().rowCount(last) - 1, 0, last);
    return last;
}

std::optional<HistoryDayListDelegate::Pinned> HistoryDayListDelegate::pinnedHeader() const {
    if (rows().contents().days.isEmpty())
        return std::nullopt;
    // The tree's own row at the top, not the pinned header this answers for.
    QModelIndex day = m_list.QTreeView::indexAt(QPoint(sideInset, 0));
    // Climbs from a session or card to its day. An invalid index has an invalid parent, so it
    // drops through to the check below.
    while (day.parent().isValid())
        day = day.parent();
    if (!day.isValid() || rows().kindOf(day) != RowKind::day)
        return std::nullopt;
    const int top = m_list.visualRect(day).top() + gapAbove(day);
    // QRect::bottom() is the last pixel inside, hence the + 1.
    const int end = m_list.visualRect(lastVisibleIn(day)).bottom() + 1;
    // Holds the header at 0 but never past the day's end. With a header 40 high and top at -50, an
    // end of 300 gives 0, while an end of 25 gives -15: the header slides out with its day. The
    // qMax keeps the upper bound from falling below the lower.
    const int y = qBound(top, 0, qMax(top, end - DayHeader::headerHeight));
    // The header is still at its own place in the list, so nothing has to be pinned.
    if (y == top)
        return std::nullopt;
    return Pinned{day, QRect(sideInset, y, qMax(0, m_list.viewport()->width() - 2 * sideInset),
                             DayHeader::headerHeight)};
}

QRect HistoryDayListDelegate::cardRect(const QModelIndex& card) const {
    const QRect row = m_list.visualRect(card);
    const int width = qMax(0, m_list.viewport()->width() - 2 * sideInset);
    // The top comes from the card's own row but the height takes in its sessions, so the rectangle
    // reaches past that row. It does not shrink while a day folds; the rows' clips do the cutting.
    return {sideInset, row.top() + gapAbove(card), width,
            ProjectGroupRow::heightFor(rows().rowCount(card), m_list.isExpanded(card))};
}

QRect HistoryDayListDelegate::itemRect(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    const int width = qMax(0, m_list.viewport()->width() - 2 * sideInset);
    switch (rows().kindOf(index)) {
    case RowKind::day: {
        // The pinned place wins, so the day's buttons and ring follow the header on screen.
        // pinnedHeader() uses the tree's geometry and not this method, which would recurse.
        if (const std::optional<Pinned> pinned = pinnedHeader(); pinned && pinned->day == index)
            return pinned->rect;
        const QRect row = m_list.visualRect(index);
        return {sideInset, row.top() + gapAbove(index), width, DayHeader::headerHeight};
    }
    case RowKind::card:
        return cardRect(index);
    case RowKind::session:
        return ProjectGroupRow::sessionRect(cardRect(index.parent()), index.row(),
                                            SessionLine::rowHeight);
    }
    return {};
}

QRect HistoryDayListDelegate::expandButtonRect(const QModelIndex& card) const {
    return ProjectGroupRow::expandButtonRect(cardRect(card), rows().cardAt(card).group);
}

QRect HistoryDayListDelegate::foldButtonRect(const QModelIndex& day) const {
    return DayHeader::foldButtonRect(itemRect(day), rows().dayAt(day).look);
}

QRect HistoryDayListDelegate::openDayRect(const QModelIndex& day) const {
    return DayHeader::openDayRect(itemRect(day), rows().dayAt(day).look);
}

QRect HistoryDayListDelegate::menuRect(const QModelIndex& index) const {
    if (rows().kindOf(index) == RowKind::card)
        return ProjectGroupRow::menuRect(cardRect(index));
    if (rows().kindOf(index) == RowKind::session) {
        const QRect line = itemRect(index);
        // SessionLine answers in the line's own coordinates, so the result is moved to where the
        // line lies.
        return SessionLine::menuRect(line.width()).translated(line.topLeft());
    }
    return {};
}

QRect HistoryDayListDelegate::badgeRect(const QModelIndex& session) const {
    const QRect line = itemRect(session);
    return {line.left() + badgeLeft, line.top(), badgeWidth, line.height()};
}

bool HistoryDayListDelegate::isOnSummary(const QModelIndex& card, const QPoint& point) const {
    // Looks at the height alone, so the point must already be known to be on the card. Half a
    // padding under the summary still counts as summary.
    return point.y() < cardRect(card).top() + ProjectGroupRow::padding +
                           ProjectGroupRow::summaryHeight + ProjectGroupRow::padding / 2;
}

// Painting.

void HistoryDayListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QRect row = option.rect;
    const qreal dpr = m_list.devicePixelRatioF();
    painter->save();
    switch (rows().kindOf(index)) {
    case RowKind::day: {
        const HistoryDayListModel::Day& day = rows().dayAt(index);
        const QRect header(sideInset, row.top() + gapAbove(index),
                           qMax(0, row.width() - 2 * sideInset), DayHeader::headerHeight);
        // Drawn at its place in the list even while pinned; paintPinned() covers it later.
        DayHeader::paint(*painter, header, day.look, m_list.palette(), m_pressedOpenDay == day.day,
                         dpr);
        break;
    }
    case RowKind::card: {
        const HistoryDayListModel::Card& card = rows().cardAt(index);
        const QRect rect = cardRect(index);
        const bool expanded = m_list.isExpanded(index);
        // Leaves the gap unpainted and cuts the surface at the row's bottom, where the session
        // rows carry on.
        painter->setClipRect(row.adjusted(0, gapAbove(index), 0, 0));
        ProjectGroupRow::paintSurface(*painter, rect, expanded);
        const QString key = rows().keyOf(index);
        // The pressed look needs the pointer on the same button, so sliding off it drops the look
        // while the press is still held.
        const ProjectGroupRow::Look look{
            .isExpanded = expanded,
            .menuOpacity = RowMenu::opacityAt(m_hover->level(key)),
            .menuPointed = m_pointedMenu == key,
            .menuPressed = m_pressedMenu == key && m_pointedMenu == key,
        };
        ProjectGroupRow::paintSummary(*painter, rect, card.group, look, dpr);
        break;
    }
    case RowKind::session: {
        const QRect card = cardRect(index.parent());
        painter->setClipRect(row);
        // The same surface as the card's row paints, seen through this row's strip, so the pieces
        // join without a seam.
        ProjectGroupRow::paintSurface(*painter, card, true);
        const QRect line = ProjectGroupRow::sessionRect(card, index.row(), SessionLine::rowHeight);
        const QString key = rows().keyOf(index);
        const double level = m_hover->level(key);
        m_stamp->setEntry(rows().sessionAt(index), rows().contents().now);
        m_stamp->setHover(level, RowMenu::opacityAt(level), m_pointedMenu == key,
                          m_pressedMenu == key && m_pointedMenu == key);
        m_stamp->resize(line.size());
        // Places the child widgets now instead of at a later event, so they fit this entry and
        // width when rendered.
        m_stamp->layout()->activate();
        painter->translate(line.topLeft());
        // Without DrawWindowBackground, the card surface just painted stays visible behind the
        // line.
        m_stamp->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
        break;
    }
    }
    // The ring comes after the restore because itemRect() is in viewport coordinates, and the clip
    // and translation set above would cut or shift it.
    painter->restore();
    paintFocus(*painter, index);
}

void HistoryDayListDelegate::paintFocus(QPainter& painter, const QModelIndex& index) const {
    // Only for the keyboard: a click shows where it went without a ring.
    if (!m_keyboardFocus || !m_list.hasFocus() || index != m_list.currentIndex())
        return;
    const RowKind kind = rows().kindOf(index);
    const double radius = kind == RowKind::card ? 16 : kind == RowKind::day ? 10 : 8;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::action(), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide reaches 1 to each side of its path, so moving in by 1 keeps the ring inside the
    // row's rectangle.
    painter.drawRoundedRect(QRectF(itemRect(index)).adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void HistoryDayListDelegate::paintPinned(QPainter& painter, const Pinned& pinned) const {
    // The rows scrolled up under the header stay hidden above it and beside its rounded
    // corners: the band it holds is the list's ground.
    painter.fillRect(QRect(0, 0, m_list.viewport()->width(), pinned.rect.bottom() + 1),
                     m_list.palette().color(QPalette::Window));
    const HistoryDayListModel::Day& day = rows().dayAt(pinned.day);
    DayHeader::paint(painter, pinned.rect, day.look, m_list.palette(), m_pressedOpenDay == day.day,
                     m_list.devicePixelRatioF());
    // The band just filled covers any ring the rows drew there, so it is painted again on top.
    paintFocus(painter, pinned.day);
}

} // namespace vok
