/*
 * Holds the two-level model of deleted sessions and the tree view that shows it. The view's
 * setDays fills the model, which prepares each row's texts and badge size, and then adds up the
 * row heights to make the list as tall as its content. A session also has a flat position counted
 * across days, on which the arrow keys and the kept choice work. Mouse and keyboard both end in
 * restoreRequested; the list removes nothing itself and changes its rows only when setDays is
 * called again. Hover and press are kept in the delegate.
 */
#include "app/views/settings/DeletedList.h"

#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Surfaces.h"
#include "app/views/settings/DeletedListDelegate.h"
#include "app/views/settings/DeletedSettings.h"
#include "model/DurationText.h"
#include "support/Calendar.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace vok {

namespace {

// A day's index carries no id; a session's carries its day's row plus one.
constexpr quintptr dayId = 0;

} // namespace

double DeletedSessions::lengthOf(const TimeEntry& entry, Instant now) {
    return entry.restored().duration(now);
}

// Replaces everything inside one reset, which invalidates all earlier indexes, persistent ones
// included. Whoever wants to keep a place must note its position first, as DeletedList::setDays
// does.
void DeletedSessions::setDays(const QList<Day>& days, Instant now) {
    beginResetModel();
    m_days.clear();
    m_flat.clear();
    m_badgeWidth = 0;
    const Calendar calendar = Calendar::current();
    QHash<QString, QSize> badges;
    for (const Day& day : days) {
        // Read before the day's sessions are added, so it counts those of the days above: days of
        // 3 and 2 sessions start at 0 and 3.
        DayRows shown{.title = day.title, .firstPosition = int(m_flat.size())};
        for (const TimeEntry& entry : day.entries) {
            // The project is put together from what the entry carries, without looking one up; its
            // active flag and both times are simply set here. The title is the client's name, or
            // the project's when there is no client.
            Row row{.entry = entry,
                    .project = Project{.serial = entry.projectSerial,
                                       .name = entry.projectName,
                                       .clientName = entry.clientName,
                                       .isActive = true,
                                       .updatedAt = now,
                                       .createdAt = now},
                    .title = entry.clientName.isEmpty() ? entry.projectName : entry.clientName,
                    .subtitle = DeletedSettings::subtitle(entry, calendar),
                    .duration = coarseString(lengthOf(entry, now))};
            // Many rows share a number: each is measured once.
            const QString number = ProjectBadge::textOf(row.project, entry.isInternal);
            auto badge = badges.constFind(number);
            if (badge == badges.cend())
                badge = badges.insert(number,
                                      ProjectBadge::idealSize(number, ProjectBadge::Size::compact));
            row.badge = *badge;
            m_badgeWidth = std::max(m_badgeWidth, row.badge.width());
            // Both sizes are read before the row and its day are appended, so they are the very
            // indexes those two are about to get. Moving this below either push_back would shift
            // them by one.
            m_flat.emplace_back(int(m_days.size()), int(shown.rows.size()));
            shown.rows.push_back(std::move(row));
        }
        m_days.push_back(std::move(shown));
    }
    endResetModel();
}

// The root's invalid index is neither a day nor a session.
bool DeletedSessions::isSession(const QModelIndex& index) const {
    return index.isValid() && index.internalId() != dayId;
}

// Takes only a session's index from this model and checks nothing: internal id 2 with row 1 reads
// m_days[1].rows[1]. The reference lasts until the next setDays.
const DeletedSessions::Row& DeletedSessions::row(const QModelIndex& session) const {
    return m_days[std::size_t(session.internalId() - 1)].rows[std::size_t(session.row())];
}

// Any position outside the list gives an invalid index, which callers rely on when the list is
// empty. With days of 3 and 2 sessions, position 4 is day 1, row 1, so the index gets row 1 and
// internal id 2.
QModelIndex DeletedSessions::session(int position) const {
    if (position < 0 || position >= sessionCount())
        return {};
    const auto [day, row] = m_flat[std::size_t(position)];
    return createIndex(row, 0, quintptr(day) + 1);
}

// The inverse of session(): internal id 2 with row 1 gives 3 + 1 = 4 when the first day has 3
// sessions. Days and invalid indexes give -1.
int DeletedSessions::positionOf(const QModelIndex& session) const {
    if (!isSession(session))
        return -1;
    return m_days[std::size_t(session.internalId() - 1)].firstPosition + session.row();
}

// The root holds days and a day holds sessions; a session has no children. A session's index
// stores its day's row plus one, so that the first day's sessions don't collide with dayId.
QModelIndex DeletedSessions::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_days.size()) ? createIndex(row, 0, dayId) : QModelIndex();
    if (isSession(parent) || row >= int(m_days[std::size_t(parent.row())].rows.size()))
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

// Undoes the plus one from index() to find the day. Days answer with the root.
QModelIndex DeletedSessions::parent(const QModelIndex& child) const {
    if (!isSession(child))
        return {};
    return createIndex(int(child.internalId() - 1), 0, dayId);
}

int DeletedSessions::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_days.size());
    if (isSession(parent) || parent.column() != 0)
        return 0;
    return int(m_days[std::size_t(parent.row())].rows.size());
}

int DeletedSessions::columnCount(const QModelIndex&) const {
    return 1;
}

// A day answers with its title alone, for display and for screen readers; its other roles are
// empty.
QVariant DeletedSessions::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (!isSession(index)) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_days[std::size_t(index.row())].title;
        return {};
    }
    const Row& shown = row(index);
    switch (role) {
    case Qt::DisplayRole:
        return shown.title;
    case SubtitleRole:
        return shown.subtitle;
    case DurationRole:
        return shown.duration;
    case Qt::AccessibleTextRole:
        return QStringList{shown.title, shown.subtitle, shown.duration}.join(QStringLiteral(", "));
    case Qt::AccessibleDescriptionRole:
        // The number badge drawn at the row's start, as its spoken label reads.
        return ProjectBadge::spokenLabelOf(shown.project, shown.entry.isInternal);
    default:
        return {};
    }
}

// Days stay enabled but can't be selected. ItemNeverHasChildren lets the view skip asking a
// session for its rows.
Qt::ItemFlags DeletedSessions::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return isSession(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                            : Qt::ItemIsEnabled;
}

QVariant DeletedSessions::headerData(int, Qt::Orientation, int) const {
    return {};
}

DeletedList::DeletedList(QWidget* parent)
    : QTreeView(parent) {
    makeAccessible();
    setObjectName(QStringLiteral("deletedList"));
    setAccessibleName(QStringLiteral("Deleted sessions"));
    setModel(&m_sessions);
    m_rows = new DeletedListDelegate(*this);
    setItemDelegate(m_rows);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setIndentation(0);
    // Users can't fold a day, yet setDays can still open them all from code.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    // The current index alone marks the chosen session.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The page scrolls, never the list: it is as tall as its rows.
    setAutoScroll(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held, and hover would not follow the
    // pointer.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // A fixed height makes the layout take sizeHint's height as it is.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DeletedList::setDays(const QList<Day>& days, Instant now) {
    // Read before the reset, which drops the current index. With nothing chosen, -1 becomes 0 and
    // the first session is chosen. If the last of 5 sessions goes, position 4 is held to 3 below;
    // in an empty list it is held to -1, which chooses nothing.
    const int position = std::max(0, m_sessions.positionOf(currentIndex()));
    // Hover and press go before the reset too, as their rows are about to vanish.
    m_rows->setHovered({});
    m_rows->setPressed({});
    m_sessions.setDays(days, now);
    // A reset folds the tree, while the height below counts every row as open.
    expandAll();
    m_height = 0;
    for (int day = 0; day < m_sessions.rowCount(); ++day) {
        const QModelIndex shown = m_sessions.index(day, 0);
        m_height += m_rows->itemHeight(shown);
        for (int row = 0; row < m_sessions.rowCount(shown); ++row)
            m_height += m_rows->itemHeight(m_sessions.index(row, 0, shown));
    }
    // The same place in the list stays chosen, as near as the new rows allow.
    selectionModel()->setCurrentIndex(
        m_sessions.session(std::min(position, m_sessions.sessionCount() - 1)),
        QItemSelectionModel::NoUpdate);
    // The layout asks for the size hint again only when told that it changed.
    updateGeometry();
    viewport()->update();
}

QRect DeletedList::restoreRect(const QModelIndex& session) const {
    return m_rows->restoreRect(session);
}

QSize DeletedList::sizeHint() const {
    return {0, m_height};
}

// Equal to the hint, so a layout can't squeeze the list and cut off rows that no scroll bar would
// reach.
QSize DeletedList::minimumSizeHint() const {
    return sizeHint();
}

void DeletedList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // The delegate draws the whole row: no selection, branch or focus look of the style.
    QStyleOptionViewItem row = option;
    row.rect = QRect(0, option.rect.top(), viewport()->width(), option.rect.height());
    itemDelegate()->paint(painter, row, index);
}

void DeletedList::changeEvent(QEvent* event) {
    // The faces take the palette's colours.
    if (event->type() == QEvent::PaletteChange)
        m_rows->paletteChanged();
    QTreeView::changeEvent(event);
}

// A point on a day, on empty space or on a session outside its button gives an invalid index.
QModelIndex DeletedList::restoreAt(const QPoint& position) const {
    const QModelIndex item = indexAt(position);
    if (m_sessions.isSession(item) && restoreRect(item).contains(position))
        return item;
    return {};
}

// Two pixels are added on each side to refresh what is drawn just beyond the button's edge. Days
// and invalid indexes are ignored, so callers needn't check.
void DeletedList::updateRestore(const QModelIndex& session) {
    if (m_sessions.isSession(session))
        viewport()->update(restoreRect(session).adjusted(-2, -2, 2, 2));
}

// Called on each mouse move, so it stops early when nothing changed. The old button is marked for
// repainting before the state is overwritten, since afterwards nothing tells which it was.
void DeletedList::setHovered(const QModelIndex& session) {
    if (m_rows->hovered() == session)
        return;
    updateRestore(m_rows->hovered());
    m_rows->setHovered(session);
    updateRestore(session);
    if (!session.isValid())
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
}

void DeletedList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    updateRestore(previous);
    updateRestore(current);
    QTreeView::currentChanged(current, previous);
}

// Called after key presses only, so a click or a refill leaves the page where it is.
void DeletedList::showCurrent() {
    if (m_sessions.isSession(currentIndex()))
        scrollIntoView(viewport(), visualRect(currentIndex()));
}

// Only sessions are chosen: the days are their cards' titles.
QModelIndex DeletedList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    // In an empty list this is -1, and each move below then ends in an invalid index.
    const int last = m_sessions.sessionCount() - 1;
    // With no session chosen this is -1, so both Up and Down land on the first one.
    const int position = m_sessions.positionOf(currentIndex());
    // The viewport is as tall as the whole list, so a page is measured by the window: 600 high
    // with lines of 50 moves 12 sessions. The inner max avoids dividing by zero, and the outer one
    // makes a page move at least one.
    const int page = std::max(1, window()->height() / std::max(1, m_rows->lineHeight()));
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return m_sessions.session(std::max(0, position - 1));
    case MoveDown:
    case MoveNext:
        return m_sessions.session(std::min(last, position + 1));
    case MoveHome:
        return m_sessions.session(0);
    case MoveEnd:
        return m_sessions.session(last);
    case MovePageUp:
        return m_sessions.session(std::max(0, position - page));
    case MovePageDown:
        return m_sessions.session(std::min(last, position + page));
    default:
        return currentIndex();
    }
}

void DeletedList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(restoreAt(event->position().toPoint()));
    QTreeView::mouseMoveEvent(event);
}

// No move event follows once the pointer is outside, so the hover is cleared here.
void DeletedList::leaveEvent(QEvent* event) {
    setHovered(QModelIndex());
    QTreeView::leaveEvent(event);
}

// The press only arms the button and chooses its row; the restore waits for the release. The base
// class isn't called, so a press elsewhere on a row doesn't change the chosen session.
void DeletedList::mousePressEvent(QMouseEvent* event) {
    const QModelIndex session = restoreAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !session.isValid())
        return;
    m_rows->setPressed(session);
    setCurrentIndex(session);
    updateRestore(session);
}

void DeletedList::mouseReleaseEvent(QMouseEvent* event) {
    // Copied before the press is cleared, to compare with the row under the pointer. It is invalid
    // when no button was pressed or when setDays ran in between, and then nothing is restored.
    const QPersistentModelIndex pressed = m_rows->pressed();
    m_rows->setPressed({});
    updateRestore(pressed);
    if (event->button() != Qt::LeftButton || !pressed.isValid())
        return;
    // A press dragged off the button is not a click.
    if (restoreAt(event->position().toPoint()) == pressed)
        Q_EMIT restoreRequested(m_sessions.entry(pressed));
}

void DeletedList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like the first.
    mousePressEvent(event);
}

void DeletedList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_sessions.isSession(currentIndex()))
            Q_EMIT restoreRequested(m_sessions.entry(currentIndex()));
        // Accepted even with no session chosen, so the key doesn't travel on to a parent widget.
        event->accept();
        return;
    default:
        // The base class turns the arrow keys into moveCursor calls, so the new row is known only
        // after it returns.
        QTreeView::keyPressEvent(event);
        showCurrent();
    }
}

// Gaining or losing focus repaints the chosen row's button, so that a look that depends on focus
// is up to date.
void DeletedList::focusInEvent(QFocusEvent* event) {
    updateRestore(currentIndex());
    QTreeView::focusInEvent(event);
}

void DeletedList::focusOutEvent(QFocusEvent* event) {
    updateRestore(currentIndex());
    QTreeView::focusOutEvent(event);
}

} // namespace vok
