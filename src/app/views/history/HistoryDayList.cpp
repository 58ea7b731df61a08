#include "app/views/history/HistoryDayList.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/history/DayHeader.h"
#include "app/views/history/HistoryTexts.h"
#include "app/views/history/ProjectGroupRow.h"
#include "app/views/history/RowMenu.h"
#include "app/views/history/SessionLine.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimeZone>
#include <QToolTip>

namespace vok {

namespace {

constexpr int sideInset = 16;
constexpr int topInset = 4;
constexpr int dayItemSpacing = 10;
constexpr int headerSpace = 4;
// Where the session line keeps its hand-in badge.
constexpr int badgeLeft = 6;
constexpr int badgeWidth = 16;

QCoro::Task<> showDayOnItsOwn(AppModel& model, Instant day) {
    model.setHistoryDay(day);
    co_await model.refreshHistory();
}

using Kind = HistoryDayListModel::Kind;

} // namespace

// The rows' heights come from the list, which knows what is unfolded; the list paints them.
class HistoryDayListDelegate : public QStyledItemDelegate {
public:
    explicit HistoryDayListDelegate(HistoryDayList* list)
        : QStyledItemDelegate(list)
        , m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {0, m_list->rowHeight(index)};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        m_list->paintRow(*painter, option.rect, index);
    }

private:
    HistoryDayList* m_list;
};

HistoryDayList::HistoryDayList(AppModel& model, QWidget* parent)
    : QTreeView(parent)
    , m_model(model)
    , m_list(new HistoryDayListModel(this))
    , m_hover(new RowHover(this)) {
    makeAccessible();
    setObjectName(QStringLiteral("dayList"));
    setAccessibleName(QStringLiteral("Sessions"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setUniformRowHeights(false);
    setAllColumnsShowFocus(true);
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new HistoryDayListDelegate(this));
    setModel(m_list);

    // One session line, never on screen, rendered for every session row in view.
    m_stamp = new SessionLine(viewport());
    m_stamp->setGeometry(-10000, -10000, 400, SessionLine::rowHeight);
    m_stamp->show();

    connect(m_hover, &RowHover::changed, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { followExpansion(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { followExpansion(index, false); });
    // Rows move under a pointer that stands still.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (viewport()->underMouse())
            pointAt(viewport()->mapFromGlobal(QCursor::pos()));
    });

    for (auto signal :
         {&AppModel::historyEntriesChanged, &AppModel::periodEntriesChanged,
          &AppModel::historyScopeChanged, &AppModel::historyDayChanged, &AppModel::periodChanged})
        connect(&m_model, signal, this, &HistoryDayList::schedule);
    connect(&m_model, &AppModel::trackerChanged, this, &HistoryDayList::followTracker);
    followTracker();
}

HistoryDayList::~HistoryDayList() = default;

void HistoryDayList::followTracker() {
    for (const QMetaObject::Connection& hook : m_trackerHooks)
        disconnect(hook);
    m_trackerHooks.clear();
    m_projectsStale = true;
    if (Tracker* tracker = m_model.tracker().get()) {
        // Open sessions count up: their cards, days and totals follow the clock.
        m_trackerHooks.append(connect(tracker, &Tracker::nowChanged, this, [this] {
            if (m_showsOpenSession)
                schedule();
        }));
        m_trackerHooks.append(connect(tracker, &Tracker::projectsChanged, this, [this] {
            m_projectsStale = true;
            schedule();
        }));
    }
    schedule();
}

void HistoryDayList::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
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
        m_projectsStale = false;
    }
    const auto found = m_projects.constFind(serial);
    if (found == m_projects.cend())
        return std::nullopt;
    return *found;
}

void HistoryDayList::rebuild() {
    m_pending = false;
    const Calendar calendar = Calendar::current();
    const Instant now = m_model.tracker() ? m_model.tracker()->now() : Clock::now();
    const ProjectLookup lookup = [this](const QString& serial) { return listedProject(serial); };

    HistoryDayListModel::Contents contents;
    contents.now = now;
    bool showsOpen = false;
    const auto addCards = [&](const QList<TimeEntry>& entries, bool canResume, int day) {
        int row = 0;
        for (ProjectDay& group : groupByProject(entries, now, lookup)) {
            showsOpen = showsOpen || group.isLive();
            HistoryDayListModel::Card card;
            card.id = group.id(calendar);
            card.total = ProjectGroupRow::totalText(group);
            card.detail = ProjectGroupRow::detailText(group);
            card.group = std::move(group);
            card.canResume = canResume;
            card.day = day;
            card.row = row++;
            contents.cards.append(std::move(card));
        }
        return row;
    };

    if (m_model.historyScope() == HistoryScope::day) {
        addCards(m_model.historyEntries(), m_model.historyDay() == calendar.startOfDay(now), -1);
    } else {
        const QList<AppModel::PeriodDay> days = m_model.periodDays();
        contents.days.reserve(days.size());
        for (const AppModel::PeriodDay& day : days) {
            HistoryDayListModel::Day item;
            item.day = day.day;
            item.look =
                DayHeader::lookOf(day.day, day.entries, now, m_collapsedDays.contains(day.day));
            item.firstCard = int(contents.cards.size());
            item.cardCount =
                addCards(day.entries, calendar.isSameDay(day.day, now), int(contents.days.size()));
            contents.days.append(std::move(item));
        }
    }
    m_showsOpenSession = showsOpen;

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
    executeDelayedItemsLayout();
}

void HistoryDayList::toggleDay(const QModelIndex& day) {
    const Instant which = m_list->dayAt(day).day;
    // Another day's fold lands at once; this day's goes on from where it is.
    if (m_dayFold && m_dayFold->day != which)
        landDayFold();
    const bool opens = m_collapsedDays.contains(which);
    const bool moves = movesOnScreen(viewport());
    if (!moves && !m_dayFold) {
        setExpanded(day, opens);
        executeDelayedItemsLayout();
        return;
    }
    const double from = m_dayFold ? m_dayFold->opening : (opens ? 0.0 : 1.0);
    const double to = opens ? 1.0 : 0.0;
    m_dayFold = DayFold{which, from};
    // The header turns at once; the rows stay in the tree until they folded away.
    if (opens) {
        m_collapsedDays.remove(which);
        if (isExpanded(day))
            rebuild();
        else
            expand(day);
    } else {
        m_collapsedDays.insert(which);
        rebuild();
    }
    animate(this, "dayFold", from, to, moves ? Motion::easeOut(0.15) : Motion::none(),
            [this, to](const QVariant& at) { stepDayFold(at.toDouble(), at.toDouble() == to); });
}

double HistoryDayList::dayOpening(Instant day) const {
    if (m_dayFold && m_dayFold->day == day)
        return m_dayFold->opening;
    return m_collapsedDays.contains(day) ? 0.0 : 1.0;
}

void HistoryDayList::stepDayFold(double opening, bool done) {
    if (!m_dayFold)
        return;
    m_dayFold->opening = opening;
    if (done) {
        landDayFold();
        return;
    }
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void HistoryDayList::landDayFold() {
    if (!m_dayFold)
        return;
    const Instant which = m_dayFold->day;
    m_dayFold.reset();
    // Stops a run still under way.
    animate(this, "dayFold", 0.0, 0.0, Motion::none(), [](const QVariant&) {});
    const QModelIndex day = dayIndex(which);
    const bool open = !m_collapsedDays.contains(which);
    if (day.isValid() && isExpanded(day) != open)
        setExpanded(day, open);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QModelIndex HistoryDayList::dayIndex(Instant day) const {
    const auto& days = m_list->contents().days;
    for (int i = 0; i < days.size(); ++i)
        if (days[i].day == day)
            return m_list->indexOfDay(i);
    return {};
}

void HistoryDayList::openDay(const QModelIndex& day) {
    letRunOn(showDayOnItsOwn(m_model, Calendar::current().startOfDay(m_list->dayAt(day).day)));
}

void HistoryDayList::resume(const ProjectDay& group) {
    if (!group.entries.isEmpty() && group.entries.first().isInternal)
        letRunOn(m_model.resumeInternal(group.project.name));
    else
        letRunOn(m_model.resume(group.project));
}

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
    return menu;
}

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
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    box->setWindowModality(Qt::WindowModal);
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
    box->open();
}

void HistoryDayList::popUpMenu(const QModelIndex& index, const QPoint& globalPos,
                               bool withSymbols) {
    QMenu* menu = makeMenu(index, withSymbols, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

// Geometry. Every row carries the space above it, so rows tile the list without gaps.

int HistoryDayList::gapAbove(const QModelIndex& index) const {
    switch (m_list->kindOf(index)) {
    case Kind::day:
        return index.row() == 0 ? topInset : dayItemSpacing + headerSpace;
    case Kind::card:
        return !index.parent().isValid() && index.row() == 0 ? topInset : dayItemSpacing;
    case Kind::session:
        break;
    }
    return 0;
}

int HistoryDayList::rowHeight(const QModelIndex& index) const {
    // The list's inset under its last row.
    const int top = m_list->rowCount();
    const int inset = top > 0 && lastVisibleIn(m_list->index(top - 1, 0)) == index ? sideInset : 0;
    if (m_dayFold && index.parent().isValid()) {
        QModelIndex day = index.parent();
        while (day.parent().isValid())
            day = day.parent();
        if (m_list->kindOf(day) == Kind::day && m_list->dayAt(day).day == m_dayFold->day)
            return foldedHeight(day, index) + inset;
    }
    return ownHeight(index) + inset;
}

int HistoryDayList::foldedHeight(const QModelIndex& day, const QModelIndex& row) const {
    // The day's rows keep their own heights from the top down, as far as the fold has
    // opened: what is cut off is cut, not squeezed.
    int above = 0;
    int total = 0;
    const auto count = [&](const QModelIndex& index) {
        if (index == row)
            above = total;
        total += ownHeight(index);
    };
    for (int card = 0; card < m_list->rowCount(day); ++card) {
        const QModelIndex index = m_list->index(card, 0, day);
        count(index);
        if (isExpanded(index))
            for (int session = 0; session < m_list->rowCount(index); ++session)
                count(m_list->index(session, 0, index));
    }
    const int open = qRound(total * m_dayFold->opening);
    return qBound(0, open - above, ownHeight(row));
}

int HistoryDayList::ownHeight(const QModelIndex& index) const {
    switch (m_list->kindOf(index)) {
    case Kind::day:
        return gapAbove(index) + DayHeader::headerHeight;
    case Kind::card:
        return gapAbove(index) + ProjectGroupRow::summaryPartHeight(isExpanded(index));
    case Kind::session: {
        const bool last = index.row() == m_list->rowCount(index.parent()) - 1;
        return SessionLine::rowHeight +
               (last ? ProjectGroupRow::padding : ProjectGroupRow::rowSpacing);
    }
    }
    return 0;
}

QRect HistoryDayList::cardRect(const QModelIndex& card) const {
    const QRect row = visualRect(card);
    const int width = qMax(0, viewport()->width() - 2 * sideInset);
    return {sideInset, row.top() + gapAbove(card), width,
            ProjectGroupRow::heightFor(m_list->rowCount(card), isExpanded(card))};
}

QRect HistoryDayList::itemRect(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    const int width = qMax(0, viewport()->width() - 2 * sideInset);
    switch (m_list->kindOf(index)) {
    case Kind::day: {
        if (const std::optional<Pinned> pinned = pinnedHeader(); pinned && pinned->day == index)
            return pinned->rect;
        const QRect row = visualRect(index);
        return {sideInset, row.top() + gapAbove(index), width, DayHeader::headerHeight};
    }
    case Kind::card:
        return cardRect(index);
    case Kind::session:
        return ProjectGroupRow::sessionRect(cardRect(index.parent()), index.row(),
                                            SessionLine::rowHeight);
    }
    return {};
}

QRect HistoryDayList::expandButtonRect(const QModelIndex& card) const {
    return ProjectGroupRow::expandButtonRect(cardRect(card), m_list->cardAt(card).group);
}

QRect HistoryDayList::foldButtonRect(const QModelIndex& day) const {
    return DayHeader::foldButtonRect(itemRect(day), m_list->dayAt(day).look);
}

QRect HistoryDayList::openDayRect(const QModelIndex& day) const {
    return DayHeader::openDayRect(itemRect(day), m_list->dayAt(day).look);
}

QRect HistoryDayList::menuRect(const QModelIndex& index) const {
    if (m_list->kindOf(index) == Kind::card)
        return ProjectGroupRow::menuRect(cardRect(index));
    if (m_list->kindOf(index) == Kind::session) {
        const QRect line = itemRect(index);
        return SessionLine::menuRect(line.width()).translated(line.topLeft());
    }
    return {};
}

double HistoryDayList::menuOpacity(const QModelIndex& index) const {
    return RowMenu::opacityAt(m_hover->level(m_list->keyOf(index)));
}

QModelIndex HistoryDayList::lastVisibleIn(const QModelIndex& index) const {
    QModelIndex last = index;
    while (isExpanded(last) && m_list->rowCount(last) > 0)
        last = m_list->index(m_list->rowCount(last) - 1, 0, last);
    return last;
}

std::optional<HistoryDayList::Pinned> HistoryDayList::pinnedHeader() const {
    if (m_list->contents().days.isEmpty())
        return std::nullopt;
    QModelIndex day = QTreeView::indexAt(QPoint(sideInset, 0));
    while (day.parent().isValid())
        day = day.parent();
    if (!day.isValid() || m_list->kindOf(day) != Kind::day)
        return std::nullopt;
    const int top = visualRect(day).top() + gapAbove(day);
    const int end = visualRect(lastVisibleIn(day)).bottom() + 1;
    const int y = qBound(top, 0, qMax(top, end - DayHeader::headerHeight));
    if (y == top)
        return std::nullopt;
    return Pinned{day, QRect(sideInset, y, qMax(0, viewport()->width() - 2 * sideInset),
                             DayHeader::headerHeight)};
}

QModelIndex HistoryDayList::indexAt(const QPoint& point) const {
    if (const std::optional<Pinned> pinned = pinnedHeader(); pinned && pinned->rect.contains(point))
        return pinned->day;
    return QTreeView::indexAt(point);
}

QModelIndex HistoryDayList::rowAt(const QPoint& point, QString* menuKey) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || !itemRect(index).contains(point))
        return {};
    if (menuKey && m_list->kindOf(index) != Kind::day && menuRect(index).contains(point))
        *menuKey = m_list->keyOf(index);
    return index;
}

// Painting.

void HistoryDayList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QRect row = option.rect;
    row.setLeft(0);
    row.setRight(viewport()->width() - 1);
    paintRow(*painter, row, index);
}

void HistoryDayList::paintRow(QPainter& painter, const QRect& row, const QModelIndex& index) const {
    const qreal dpr = devicePixelRatioF();
    painter.save();
    switch (m_list->kindOf(index)) {
    case Kind::day: {
        const HistoryDayListModel::Day& day = m_list->dayAt(index);
        const QRect header(sideInset, row.top() + gapAbove(index),
                           qMax(0, row.width() - 2 * sideInset), DayHeader::headerHeight);
        DayHeader::paint(painter, header, day.look, palette(), m_pressedOpenDay == day.day, dpr);
        break;
    }
    case Kind::card: {
        const HistoryDayListModel::Card& card = m_list->cardAt(index);
        const QRect rect = cardRect(index);
        const bool expanded = isExpanded(index);
        painter.setClipRect(row.adjusted(0, gapAbove(index), 0, 0));
        ProjectGroupRow::paintSurface(painter, rect, expanded);
        const QString key = m_list->keyOf(index);
        const ProjectGroupRow::Look look{
            .isExpanded = expanded,
            .menuOpacity = RowMenu::opacityAt(m_hover->level(key)),
            .menuPointed = m_pointedMenu == key,
            .menuPressed = m_pressedMenu == key && m_pointedMenu == key,
        };
        ProjectGroupRow::paintSummary(painter, rect, card.group, look, dpr);
        break;
    }
    case Kind::session: {
        const QRect card = cardRect(index.parent());
        painter.setClipRect(row);
        ProjectGroupRow::paintSurface(painter, card, true);
        const QRect line = ProjectGroupRow::sessionRect(card, index.row(), SessionLine::rowHeight);
        const QString key = m_list->keyOf(index);
        const double level = m_hover->level(key);
        m_stamp->setEntry(m_list->sessionAt(index), m_list->contents().now);
        m_stamp->setHover(level, RowMenu::opacityAt(level), m_pointedMenu == key,
                          m_pressedMenu == key && m_pointedMenu == key);
        m_stamp->resize(line.size());
        m_stamp->layout()->activate();
        painter.translate(line.topLeft());
        m_stamp->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        break;
    }
    }
    painter.restore();
    paintFocus(painter, index);
}

void HistoryDayList::paintFocus(QPainter& painter, const QModelIndex& index) const {
    // Only for the keyboard: a click shows where it went without a ring.
    if (!m_keyboardFocus || !hasFocus() || index != currentIndex())
        return;
    const Kind kind = m_list->kindOf(index);
    const double radius = kind == Kind::card ? 16 : kind == Kind::day ? 10 : 8;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::action(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(itemRect(index)).adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void HistoryDayList::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (const std::optional<Pinned> pinned = pinnedHeader()) {
        QPainter painter(viewport());
        const HistoryDayListModel::Day& day = m_list->dayAt(pinned->day);
        DayHeader::paint(painter, pinned->rect, day.look, palette(), m_pressedOpenDay == day.day,
                         devicePixelRatioF());
        paintFocus(painter, pinned->day);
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
        card = m_list->keyOf(index.parent());
    } else if (!index.isValid() && !pinnedHeader()) {
        // Between a card's session rows and its edge the pointer is still over the card.
        const QModelIndex row = QTreeView::indexAt(position);
        if (row.isValid() && m_list->kindOf(row) == Kind::session &&
            cardRect(row.parent()).contains(position))
            card = m_list->keyOf(row.parent());
    }
    if (card != m_hoveredCard) {
        m_hover->set(m_hoveredCard, false);
        m_hover->set(card, true);
        m_hoveredCard = card;
    }
    if (session != m_hoveredSession) {
        m_hover->set(m_hoveredSession, false);
        m_hover->set(session, true);
        m_hoveredSession = session;
    }
    if (menu != m_pointedMenu) {
        m_pointedMenu = menu;
        viewport()->update();
    }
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
            const QRect line = itemRect(index);
            const QRect badge(line.left() + badgeLeft, line.top(), badgeWidth, line.height());
            if (badge.contains(help->pos())) {
                tip = HistoryTexts::syncLook(m_list->sessionAt(index), QTimeZone::systemTimeZone(),
                                             QLocale())
                          .tooltip;
                area = badge;
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), area);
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
    m_pressedMenu.clear();
    m_pressedOpenDay.reset();
    m_keyboardFocus = false;
    if (event->button() == Qt::LeftButton) {
        QString menu;
        const QModelIndex index = rowAt(point, &menu);
        m_pressedMenu = menu;
        if (index.isValid() && m_list->kindOf(index) == Kind::day &&
            openDayRect(index).contains(point))
            m_pressedOpenDay = m_list->dayAt(index).day;
        viewport()->update();
    }
    QTreeView::mousePressEvent(event);
}

void HistoryDayList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QString pressedMenu = std::exchange(m_pressedMenu, QString());
    const std::optional<Instant> pressedOpenDay = std::exchange(m_pressedOpenDay, std::nullopt);
    viewport()->update();
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QString menu;
    const QModelIndex index = rowAt(point, &menu);
    if (!index.isValid())
        return;
    if (!menu.isEmpty()) {
        if (menu == pressedMenu) {
            const QRect button = menuRect(index);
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
    if (!m_keyboardFocus) {
        m_keyboardFocus = true;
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
    QTreeView::keyPressEvent(event);
}

void HistoryDayList::contextMenuEvent(QContextMenuEvent* event) {
    QModelIndex index;
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        index = currentIndex();
        if (index.isValid())
            globalPos = viewport()->mapToGlobal(itemRect(index).center());
    } else {
        index = rowAt(event->pos());
        // The summary line carries the card's menu; the session rows carry their own.
        if (index.isValid() && m_list->kindOf(index) == Kind::card &&
            event->pos().y() >= cardRect(index).top() + ProjectGroupRow::padding +
                                    ProjectGroupRow::summaryHeight + ProjectGroupRow::padding / 2)
            index = {};
    }
    if (!index.isValid())
        return;
    if (m_list->kindOf(index) == Kind::day) {
        // The day's own button, for the keyboard and the Menu key too.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("dayMenu"));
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
