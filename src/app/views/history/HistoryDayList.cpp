/*
 * Turns the history held by the model into rows of days, project cards and sessions, and turns
 * clicks and keys on them into actions on the model. Signals from the model and the tracker lead
 * to schedule(), which gathers them into one rebuild(); that builds the contents afresh and hands
 * them to the list model. Which cards are open and which days are folded is kept here, by card id
 * and day, so it outlives the rows and is put back when they are replaced. Hit tests and painting
 * go through the delegate, whose rectangles decide which part of a row a point belongs to. Indexes
 * go stale with a rebuild, so menus, the confirmation and the fold keep an id, a day or a
 * persistent index and look the row up again.
 */
#include "app/views/history/HistoryDayList.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/ShapeCache.h"
#include "app/views/history/DayHeader.h"
#include "app/views/history/HistoryDayListDelegate.h"
#include "app/views/history/HistoryTexts.h"
#include "app/views/history/ProjectGroupRow.h"
#include "app/views/history/RowMenu.h"
#include "app/views/history/SessionLine.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeZone>
#include <QToolTip>

namespace vok {

namespace {

// The day is taken by value because it has to live in the coroutine across the await. It is set
// before the refresh starts, so the refresh runs with the new day in the model.
QCoro::Task<> showDayOnItsOwn(AppModel& model, Instant day) {
    model.setHistoryDay(day);
    co_await model.refreshHistory();
}

using Kind = HistoryDayListModel::Kind;

} // namespace

HistoryDayList::HistoryDayList(AppModel& model, QWidget* parent)
    : QTreeView(parent)
    , m_model(model)
    , m_list(new HistoryDayListModel(this))
    , m_rows(new HistoryDayListDelegate(*this))
    , m_dayFold(
          this, "dayFold",
          [this] {
              // Each step of a fold changes how far the day's rows are open, so the rows need a
              // new layout as well as a new paint.
              scheduleDelayedItemsLayout();
              viewport()->update();
          },
          [this](const QVariant& day) { landDayFold(day.toDouble()); }) {
    makeAccessible();
    setObjectName(QStringLiteral("dayList"));
    setAccessibleName(QStringLiteral("Sessions"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useCachedScrollBarGroove(verticalScrollBar());
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // With no indentation and no root decoration the tree keeps no branch column, which leaves the
    // whole width to the delegate.
    setIndentation(0);
    setItemsExpandable(true);
    // Clicks are handled on release in mouseReleaseEvent(); the tree's own double-click expansion
    // would toggle the same row a further time.
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, move events come only while a button is held, and pointAt() could not
    // follow a hovering pointer.
    setMouseTracking(true);
    setUniformRowHeights(false);
    setAllColumnsShowFocus(true);
    viewport()->setAutoFillBackground(false);
    setItemDelegate(m_rows);
    setModel(m_list);

    // Expansion can come from toggleCard() and toggleDay() or from the tree's own keys. Both ways
    // end in these signals, so the remembered sets stay in step with the tree.
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { followExpansion(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { followExpansion(index, false); });
    // Rows move under a pointer that stands still.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (viewport()->underMouse())
            pointAt(viewport()->mapFromGlobal(QCursor::pos()));
    });

    // One refresh may emit several of these; schedule() folds them into a single rebuild.
    for (auto signal :
         {&AppModel::historyEntriesChanged, &AppModel::periodEntriesChanged,
          &AppModel::historyScopeChanged, &AppModel::historyDayChanged, &AppModel::periodChanged})
        connect(&m_model, signal, this, &HistoryDayList::schedule);
    auto* books = new BooksFollower(m_model, this);
    // Open sessions count up: their cards, days and totals follow the clock.
    books->onTracker(&Tracker::nowChanged, [this] {
        // The flag is set by the last rebuild, so a list without a running session does no work
        // when the clock ticks.
        if (m_showsOpenSession)
            schedule();
    });
    books->onTracker(&Tracker::projectsChanged, [this] {
        // Only marks the lookup as old; listedProject() refills it at the next question, so
        // several changes before a rebuild cost one refill.
        m_projectsStale = true;
        schedule();
    });
    books->afterTrackerSwitch([this] {
        m_projectsStale = true;
        schedule();
    });
    schedule();
}

HistoryDayList::~HistoryDayList() = default;

RowHover& HistoryDayList::hover() const {
    return m_rows->hover();
}

// Asks for a rebuild on a later turn of the event loop; further calls before it do nothing. While
// the list is hidden the queued call leaves m_pending set, so later changes queue nothing more and
// showEvent() does the one rebuild that is due.
void HistoryDayList::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct rebuild() may have run since this was queued; it cleared m_pending, and
            // then there is nothing left to do.
            if (m_pending && isVisible())
                rebuild();
        },
        Qt::QueuedConnection);
}

void HistoryDayList::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    if (m_pending)
        rebuild();
}

// Looks a project up by serial in a hash that is refilled when stale. The refill walks the
// projects backwards because insert() replaces an earlier value: with A and then B both under
// serial 7, B goes in first and A overwrites it. The result is a copy, so a later refill does not
// touch it.
std::optional<Project> HistoryDayList::listedProject(const QString& serial) {
    if (m_projectsStale) {
        m_projects.clear();
        if (Tracker* tracker = m_model.tracker().get()) {
            const QList<Project>& projects = tracker->projects();
            m_projects.reserve(projects.size());
            // The first project of a number wins, as the model's own lookup has it.
            for (auto it = projects.crbegin(); it != projects.crend(); ++it)
                m_projects.insert(it->serial, *it);
        }
        // Cleared even without a tracker: the empty hash is then the right answer until a tracker
        // switch marks it stale again.
        m_projectsStale = false;
    }
    const auto found = m_projects.constFind(serial);
    if (found == m_projects.cend())
        return std::nullopt;
    return *found;
}

// Clears m_pending first, so a change signalled while the list is being built schedules another
// pass instead of being lost.
void HistoryDayList::rebuild() {
    m_pending = false;
    const Calendar calendar = Calendar::current();
    // One instant serves the whole pass, so totals, live cards and the test for today agree with
    // each other. Without a tracker the plain clock stands in.
    const Instant now = m_model.tracker() ? m_model.tracker()->now() : Clock::now();
    const ProjectLookup lookup = [this](const QString& serial) { return listedProject(serial); };

    HistoryDayListModel::Contents contents;
    contents.now = now;
    bool showsOpen = false;
    // Appends one card per project to the flat card list and returns how many there were. The row
    // number starts again at 0 for each call, as it counts within a day; day is the index of the
    // owning day, or -1 when the cards stand at the top without a header.
    const auto addCards = [&](const QList<TimeEntry>& entries, bool canResume, int day) {
        int row = 0;
        for (ProjectDay& group : groupByProject(entries, now, lookup)) {
            showsOpen = showsOpen || group.isLive();
            HistoryDayListModel::Card card;
            card.id = group.id(calendar);
            card.total = ProjectGroupRow::totalText(group);
            card.detail = ProjectGroupRow::detailText(group);
            // The group is moved last: the id and both texts above are read from it.
            card.group = std::move(group);
            card.canResume = canResume;
            card.day = day;
            card.row = row++;
            contents.cards.append(std::move(card));
        }
        return row;
    };

    if (m_model.historyScope() == HistoryScope::day) {
        // Cards can be resumed when the shown day is today. The comparison is exact, so it relies
        // on historyDay() being the start of a day, which openDay() sees to.
        addCards(m_model.historyEntries(), m_model.historyDay() == calendar.startOfDay(now), -1);
    } else {
        const QList<AppModel::PeriodDay> days = m_model.periodDays();
        contents.days.reserve(days.size());
        for (const AppModel::PeriodDay& day : days) {
            HistoryDayListModel::Day item;
            item.day = day.day;
            item.look =
                DayHeader::lookOf(day.day, day.entries, now, m_collapsedDays.contains(day.day));
            // Taken before addCards() appends, so it is the index of this day's first card. If the
            // first day has 3 cards and the second 2, they get firstCard 0 and 3, with cardCount 3
            // and 2. The day itself is appended afterwards, so days.size() is already its own
            // index.
            item.firstCard = int(contents.cards.size());
            item.cardCount =
                addCards(day.entries, calendar.isSameDay(day.day, now), int(contents.days.size()));
            contents.days.append(std::move(item));
        }
    }
    m_showsOpenSession = showsOpen;

    // A true result calls for the expansion to be put back from the remembered sets; otherwise the
    // rows stand as they were and a repaint is enough.
    if (m_list->setContents(std::move(contents)))
        restoreExpansion();
    else
        viewport()->update();

    // A confirmation belongs to its card: once the card is gone, nothing of it may be deleted.
    if (m_confirmation) {
        const auto& cards = m_list->contents().cards;
        if (std::none_of(cards.begin(), cards.end(), [this](const HistoryDayListModel::Card& c) {
                return c.id == m_confirmationCard;
            }))
            m_confirmation->reject();
    }
}

// Days are open unless remembered as folded, cards closed unless remembered as open, so a day or
// card seen for the first time needs no entry. The m_restoring flag makes followExpansion() ignore
// the signals expand() emits here; without it each day would start another rebuild from inside
// this one.
void HistoryDayList::restoreExpansion() {
    m_restoring = true;
    const HistoryDayListModel::Contents& contents = m_list->contents();
    for (int day = 0; day < contents.days.size(); ++day)
        if (!m_collapsedDays.contains(contents.days[day].day))
            expand(m_list->indexOfDay(day));
    for (int card = 0; card < contents.cards.size(); ++card)
        if (m_expanded.contains(contents.cards[card].id))
            expand(m_list->indexOfCard(card));
    m_restoring = false;
}

void HistoryDayList::followExpansion(const QModelIndex& index, bool expanded) {
    if (m_restoring)
        return;
    if (m_list->kindOf(index) == Kind::card) {
        // Remembered by id rather than by index, since rows shift when sessions are added or
        // deleted.
        const QString& id = m_list->cardAt(index).id;
        if (expanded)
            m_expanded.insert(id);
        else
            m_expanded.remove(id);
    } else if (m_list->kindOf(index) == Kind::day) {
        const Instant day = m_list->dayAt(index).day;
        if (expanded)
            m_collapsedDays.remove(day);
        else
            m_collapsedDays.insert(day);
        // The header says how many projects a folded day holds.
        rebuild();
    }
    // A card's summary part changes height with it.
    scheduleDelayedItemsLayout();
}

void HistoryDayList::toggleCard(const QModelIndex& card) {
    setExpanded(card, !isExpanded(card));
    // Lays out at once instead of on the next turn, so rectangles asked for right after the call
    // already fit the new heights.
    executeDelayedItemsLayout();
}

// Folds or unfolds a day, with motion when the viewport can show it. A fold that runs can be
// turned round midway by a second call.
void HistoryDayList::toggleDay(const QModelIndex& day) {
    const Instant which = m_list->dayAt(day).day;
    // Another day's fold lands at once; this day's goes on from where it is.
    if (!m_dayFold.isFolding(which))
        m_dayFold.land();
    // The remembered set decides, not isExpanded(): while a day folds away its row is still
    // expanded in the tree, and a click then has to open it again.
    const bool opens = m_collapsedDays.contains(which);
    const bool moves = movesOnScreen(viewport());
    if (!moves && !m_dayFold.isRunning()) {
        // Here the tree changes directly, and followExpansion() updates the set and rebuilds the
        // header.
        setExpanded(day, opens);
        executeDelayedItemsLayout();
        return;
    }
    // Begun before the set changes, because dayOpening() answers from the set for a day that is
    // not folding, and the rows would jump straight to 0 or 1.
    m_dayFold.begin(which, opens);
    // The header turns at once; the rows stay in the tree until they folded away.
    if (opens) {
        // A day caught midway through closing is still expanded, so expand() would emit nothing
        // and the header has to be rebuilt here. Otherwise expand() leads through
        // followExpansion() to the same rebuild.
        m_collapsedDays.remove(which);
        if (isExpanded(day))
            rebuild();
        else
            expand(day);
    } else {
        m_collapsedDays.insert(which);
        rebuild();
    }
    m_dayFold.run(moves ? Motion::easeOut(0.15) : Motion::none());
}

double HistoryDayList::dayOpening(Instant day) const {
    if (m_dayFold.isFolding(day))
        return m_dayFold.opening();
    return m_collapsedDays.contains(day) ? 0.0 : 1.0;
}

// Brings the tree in line with the remembered state at the end of a fold. After closing, the day
// is in the set but its row is still expanded, so it is collapsed now; after opening the two agree
// already. The row is looked up by day because rebuilds may have moved it or dropped it while the
// fold ran.
void HistoryDayList::landDayFold(Instant which) {
    const QModelIndex day = dayIndex(which);
    const bool open = !m_collapsedDays.contains(which);
    if (day.isValid() && isExpanded(day) != open)
        setExpanded(day, open);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

// Gives an invalid index for a day that is not listed, which includes every day while the list
// shows a single day's cards, as there are no day rows then.
QModelIndex HistoryDayList::dayIndex(Instant day) const {
    const auto& days = m_list->contents().days;
    for (int i = 0; i < days.size(); ++i)
        if (days[i].day == day)
            return m_list->indexOfDay(i);
    return {};
}

void HistoryDayList::openDay(const QModelIndex& day) {
    // Reduced to the start of the day, the form rebuild() compares with when it decides whether
    // the shown day is today.
    letRunOn(showDayOnItsOwn(m_model, Calendar::current().startOfDay(m_list->dayAt(day).day)));
}

// The first entry decides for the whole group: internal work is resumed by its project name,
// everything else by the project itself.
void HistoryDayList::resume(const ProjectDay& group) {
    if (!group.entries.isEmpty() && group.entries.first().isInternal)
        letRunOn(m_model.resumeInternal(group.project.name));
    else
        letRunOn(m_model.resume(group.project));
}

// The actions may run long after this returns, with the list rebuilt or gone. They therefore hold
// copies of the group, id or entry, and a guard that turns null with the list, since the menu may
// belong to another parent.
QMenu* HistoryDayList::makeMenu(const QModelIndex& index, bool withSymbols, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QPointer<HistoryDayList> guard(this);
    if (m_list->kindOf(index) == Kind::card) {
        const HistoryDayListModel::Card& card = m_list->cardAt(index);
        const ProjectDay group = card.group;
        const QString id = card.id;
        ProjectGroupRow::Actions actions{
            .resume =
                [guard, group] {
                    if (guard)
                        guard->resume(group);
                },
            .editProject =
                [guard, group] {
                    if (guard)
                        Q_EMIT guard->editProjectRequested(group.project);
                },
            .editEntry =
                [guard](const TimeEntry& entry) {
                    if (guard)
                        Q_EMIT guard->editEntryRequested(entry);
                },
            .deleteAll =
                [guard, id] {
                    if (!guard)
                        return;
                    // Finds the card again by id, as its index may have changed while the menu was
                    // open. If it has gone, nothing is asked and nothing is deleted.
                    const auto& cards = guard->m_list->contents().cards;
                    for (int i = 0; i < cards.size(); ++i)
                        if (cards[i].id == id)
                            guard->confirmDeleteAll(guard->m_list->indexOfCard(i));
                },
        };
        ProjectGroupRow::fillMenu(*menu, group, card.canResume, withSymbols, actions);
    } else if (m_list->kindOf(index) == Kind::session) {
        const TimeEntry entry = m_list->sessionAt(index);
        SessionLine::fillMenu(
            *menu, withSymbols,
            [guard, entry] {
                if (guard)
                    Q_EMIT guard->editEntryRequested(entry);
            },
            [guard, entry] {
                if (guard)
                    letRunOn(guard->m_model.deleteEntries({entry}));
            });
    }
    // For a day row the menu comes back empty; contextMenuEvent() builds that one itself.
    return menu;
}

// Does nothing while another confirmation is open, because m_confirmationCard can name one card at
// a time.
void HistoryDayList::confirmDeleteAll(const QModelIndex& index) {
    if (m_confirmation || m_list->kindOf(index) != Kind::card)
        return;
    const HistoryDayListModel::Card& card = m_list->cardAt(index);
    auto* box = new QMessageBox(QMessageBox::Warning, card.group.deleteTitle(),
                                card.group.deleteTitle(), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(card.group.deleteMessage());
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDeleteButton"));
    QPushButton* keep = box->addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepButton"));
    // Both Enter on the untouched box and Escape end in Keep, so deleting takes a deliberate
    // choice.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself on closing, which also empties m_confirmation and lets the next
    // question be asked.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button != remove)
            return;
        // The card's sessions as they stand now.
        for (const HistoryDayListModel::Card& card : m_list->contents().cards)
            if (card.id == m_confirmationCard)
                letRunOn(m_model.deleteEntries(card.group.entries));
    });
    m_confirmation = box;
    m_confirmationCard = card.id;
    // Returns at once, and the answer arrives through buttonClicked. Rebuilds go on meanwhile,
    // which is why the card is remembered by id and rebuild() checks that it still exists.
    box->open();
}

void HistoryDayList::popUpMenu(const QModelIndex& index, const QPoint& globalPos,
                               bool withSymbols) {
    QMenu* menu = makeMenu(index, withSymbols, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

// Geometry, as the delegate lays the rows out.

QRect HistoryDayList::itemRect(const QModelIndex& index) const {
    return m_rows->itemRect(index);
}

QRect HistoryDayList::expandButtonRect(const QModelIndex& card) const {
    return m_rows->expandButtonRect(card);
}

QRect HistoryDayList::foldButtonRect(const QModelIndex& day) const {
    return m_rows->foldButtonRect(day);
}

QRect HistoryDayList::openDayRect(const QModelIndex& day) const {
    return m_rows->openDayRect(day);
}

QRect HistoryDayList::menuRect(const QModelIndex& index) const {
    return m_rows->menuRect(index);
}

double HistoryDayList::menuOpacity(const QModelIndex& index) const {
    return m_rows->menuOpacity(index);
}

QModelIndex HistoryDayList::indexAt(const QPoint& point) const {
    // The pinned header is painted over the rows, so a point inside it belongs to its day and not
    // to the row scrolled beneath.
    if (const auto pinned = m_rows->pinnedHeader(); pinned && pinned->rect.contains(point))
        return pinned->day;
    return QTreeView::indexAt(point);
}

// Stricter than indexAt(): a point in the gap around what a row draws gives no row. menuKey is
// left untouched unless the point is on a menu button, so callers start with an empty string; day
// rows have no such button.
QModelIndex HistoryDayList::rowAt(const QPoint& point, QString* menuKey) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || !itemRect(index).contains(point))
        return {};
    if (menuKey && m_list->kindOf(index) != Kind::day && menuRect(index).contains(point))
        *menuKey = m_list->keyOf(index);
    return index;
}

// Painting, by the delegate.

void HistoryDayList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem row = option;
    // The row is stretched over the whole viewport whatever the column's geometry. QRect's right
    // edge is inclusive, so a width of 800 gives 0 to 799.
    row.rect.setLeft(0);
    row.rect.setRight(viewport()->width() - 1);
    m_rows->paint(painter, row, index);
}

void HistoryDayList::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // Painted after the rows, so that it covers those scrolling under it.
    if (const auto pinned = m_rows->pinnedHeader()) {
        QPainter painter(viewport());
        m_rows->paintPinned(painter, *pinned);
    }
}

void HistoryDayList::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    // The pinned header stays where it is while the rows move: paint anew rather than shift.
    viewport()->update();
}

// The pointer and the keyboard.

void HistoryDayList::pointAt(const QPoint& position) {
    QString menu;
    const QModelIndex index =
        viewport()->rect().contains(position) ? rowAt(position, &menu) : QModelIndex();
    QString card;
    QString session;
    if (index.isValid() && m_list->kindOf(index) == Kind::card) {
        card = m_list->keyOf(index);
    } else if (index.isValid() && m_list->kindOf(index) == Kind::session) {
        session = m_list->keyOf(index);
        // A session lies within its card, so the card stays hovered along with it.
        card = m_list->keyOf(index.parent());
    } else if (!index.isValid() && !m_rows->pinnedHeader()) {
        // Between a card's session rows and its edge the pointer is still over the card.
        const QModelIndex row = QTreeView::indexAt(position);
        if (row.isValid() && m_list->kindOf(row) == Kind::session &&
            m_rows->cardRect(row.parent()).contains(position))
            card = m_list->keyOf(row.parent());
    }
    // The hover is told only of changes, the old key off before the new one on. An empty key
    // stands for no card.
    if (card != m_hoveredCard) {
        hover().set(m_hoveredCard, false);
        hover().set(card, true);
        m_hoveredCard = card;
    }
    if (session != m_hoveredSession) {
        hover().set(m_hoveredSession, false);
        hover().set(session, true);
        m_hoveredSession = session;
    }
    m_rows->setPointedMenu(menu);
}

bool HistoryDayList::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
    case QEvent::HoverLeave:
        pointAt(QPoint(-1, -1));
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        QString menu;
        const QModelIndex index = rowAt(help->pos(), &menu);
        QString tip;
        QRect area;
        if (!menu.isEmpty()) {
            tip = QStringLiteral("Actions");
            area = menuRect(index);
        } else if (index.isValid() && m_list->kindOf(index) == Kind::day) {
            const bool folded = m_list->dayAt(index).look.isFolded;
            if (foldButtonRect(index).contains(help->pos()))
                tip = DayHeader::foldHelp(folded), area = foldButtonRect(index);
            else if (openDayRect(index).contains(help->pos()))
                tip = DayHeader::openDayHelp(), area = openDayRect(index);
        } else if (index.isValid() && m_list->kindOf(index) == Kind::session) {
            const QRect badge = m_rows->badgeRect(index);
            if (badge.contains(help->pos())) {
                tip = HistoryTexts::syncLook(m_list->sessionAt(index), QTimeZone::systemTimeZone(),
                                             QLocale())
                          .tooltip;
                area = badge;
            }
        }
        // The area passed along makes the tip disappear once the pointer leaves that button or
        // badge, even within the same row.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), area);
        // Handled here in full, so the tree does not go on to ask the model for a tip of its own.
        return true;
    }
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void HistoryDayList::mouseMoveEvent(QMouseEvent* event) {
    pointAt(event->position().toPoint());
    QTreeView::mouseMoveEvent(event);
}

void HistoryDayList::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Whatever an earlier press left is dropped first, for every mouse button. What is pressed now
    // is remembered for mouseReleaseEvent(), which needs it to match.
    m_rows->setPressedMenu({});
    m_rows->setPressedOpenDay(std::nullopt);
    m_rows->setShowsKeyboardFocus(false);
    if (event->button() == Qt::LeftButton) {
        QString menu;
        const QModelIndex index = rowAt(point, &menu);
        m_rows->setPressedMenu(menu);
        if (index.isValid() && m_list->kindOf(index) == Kind::day &&
            openDayRect(index).contains(point))
            m_rows->setPressedOpenDay(m_list->dayAt(index).day);
        viewport()->update();
    }
    QTreeView::mousePressEvent(event);
}

void HistoryDayList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Copied before the pressed state is cleared below, as the comparisons further down still need
    // them.
    const QString pressedMenu = m_rows->pressedMenu();
    const std::optional<Instant> pressedOpenDay = m_rows->pressedOpenDay();
    m_rows->setPressedMenu({});
    m_rows->setPressedOpenDay(std::nullopt);
    viewport()->update();
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QString menu;
    const QModelIndex index = rowAt(point, &menu);
    if (!index.isValid())
        return;
    if (!menu.isEmpty()) {
        // A press on one row's button released on another's opens nothing, and the return below
        // keeps it from counting as a click on the row.
        if (menu == pressedMenu) {
            const QRect button = menuRect(index);
            // bottomLeft() is still inside the button, so one pixel more puts the menu just below
            // it: a button from y 10 with height 20 ends at 29, and the menu starts at 30.
            popUpMenu(index, viewport()->mapToGlobal(button.bottomLeft() + QPoint(0, 1)), true);
        }
        return;
    }
    switch (m_list->kindOf(index)) {
    case Kind::day:
        if (foldButtonRect(index).contains(point))
            toggleDay(index);
        else if (openDayRect(index).contains(point) && pressedOpenDay == m_list->dayAt(index).day)
            openDay(index);
        break;
    case Kind::card:
        if (expandButtonRect(index).contains(point))
            toggleCard(index);
        break;
    case Kind::session:
        break;
    }
}

void HistoryDayList::keyPressEvent(QKeyEvent* event) {
    // Any key brings the focus mark back, and the next mouse press hides it again.
    if (!m_rows->showsKeyboardFocus()) {
        m_rows->setShowsKeyboardFocus(true);
        viewport()->update();
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                              event->key() == Qt::Key_Space)) {
        if (m_list->kindOf(current) == Kind::card)
            toggleCard(current);
        else if (m_list->kindOf(current) == Kind::day)
            toggleDay(current);
        else
            popUpMenu(current, viewport()->mapToGlobal(menuRect(current).bottomLeft()), true);
        event->accept();
        return;
    }
    // Other keys, such as the arrows, are left to the tree; if they expand or collapse a row,
    // followExpansion() hears of it through the signals.
    QTreeView::keyPressEvent(event);
}

void HistoryDayList::contextMenuEvent(QContextMenuEvent* event) {
    QModelIndex index;
    QPoint globalPos = event->globalPos();
    // A menu asked for by key belongs to the current row, wherever the pointer is, and opens at
    // that row's centre.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        index = currentIndex();
        if (index.isValid())
            globalPos = viewport()->mapToGlobal(itemRect(index).center());
    } else {
        index = rowAt(event->pos());
        // The summary line carries the card's menu; the session rows carry their own.
        if (index.isValid() && m_list->kindOf(index) == Kind::card &&
            !m_rows->isOnSummary(index, event->pos()))
            index = {};
    }
    if (!index.isValid())
        return;
    if (m_list->kindOf(index) == Kind::day) {
        // The day's own button, for the keyboard and the Menu key too.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("dayMenu"));
        // The list may be rebuilt while the menu is open. A persistent index follows its row or
        // turns invalid, and then the action does nothing.
        const QPersistentModelIndex day(index);
        connect(menu->addAction(DayHeader::openDayHelp()), &QAction::triggered, this, [this, day] {
            if (day.isValid())
                openDay(day);
        });
        menu->popup(globalPos);
        return;
    }
    popUpMenu(index, globalPos, false);
}

} // namespace vok
