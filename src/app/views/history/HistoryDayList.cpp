#include "app/views/history/HistoryDayList.h"

#include "app/model/AppModel.h"
#include "app/views/components/ViewJobs.h"
#include "app/views/history/DayHeader.h"
#include "app/views/history/ProjectGroupRow.h"

#include <QScrollBar>

namespace vok {

namespace {

constexpr int sideInset = 16;
constexpr int topInset = 4;
constexpr int itemSpacing = 10;
constexpr int headerSpace = 4;
// Cards and headers kept hidden for reuse.
constexpr qsizetype spareLimit = 1000;

QCoro::Task<> showDayOnItsOwn(AppModel& model, Instant day) {
    model.setHistoryDay(day);
    co_await model.refreshHistory();
}

} // namespace

HistoryDayList::HistoryDayList(AppModel& model, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("dayList"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("dayListContent"));
    m_canvas->setAutoFillBackground(false);
    setWidget(m_canvas);
    m_canvas->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryDayList::pinHeaders);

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
    QScrollArea::showEvent(event);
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

ProjectGroupRow* HistoryDayList::cardFor(const QString& id,
                                         QHash<QString, ProjectGroupRow*>& kept) {
    ProjectGroupRow* card = m_cards.take(id);
    if (!card && !m_spareCards.isEmpty()) {
        card = m_spareCards.takeLast();
        card->setProperty("groupId", id);
        card->show();
    }
    if (!card) {
        card = new ProjectGroupRow(m_canvas);
        connect(card, &ProjectGroupRow::toggleRequested, this,
                [this, card] { toggle(card->property("groupId").toString()); });
        connect(card, &ProjectGroupRow::resumeRequested, this,
                [this, card] { resume(card->group()); });
        connect(card, &ProjectGroupRow::editProjectRequested, this,
                [this, card] { Q_EMIT editProjectRequested(card->group().project); });
        connect(card, &ProjectGroupRow::deleteAllRequested, this,
                [this, card] { letRunOn(m_model.deleteEntries(card->group().entries)); });
        connect(card, &ProjectGroupRow::editEntryRequested, this,
                &HistoryDayList::editEntryRequested);
        connect(card, &ProjectGroupRow::deleteEntryRequested, this,
                [this](const TimeEntry& entry) { letRunOn(m_model.deleteEntries({entry})); });
        card->setProperty("groupId", id);
        card->show();
    }
    kept.insert(id, card);
    return card;
}

DayHeader* HistoryDayList::headerFor(Instant day, QHash<Instant, DayHeader*>& kept) {
    DayHeader* header = m_headers.take(day);
    if (!header && !m_spareHeaders.isEmpty()) {
        header = m_spareHeaders.takeLast();
        header->show();
    }
    if (!header) {
        header = new DayHeader(m_canvas);
        connect(header, &DayHeader::foldRequested, this, &HistoryDayList::fold);
        connect(header, &DayHeader::openDayRequested, this, [this](Instant day) {
            letRunOn(showDayOnItsOwn(m_model, Calendar::current().startOfDay(day)));
        });
        header->show();
    }
    kept.insert(day, header);
    return header;
}

void HistoryDayList::rebuild() {
    m_pending = false;
    const Calendar calendar = Calendar::current();
    const Instant now = m_model.tracker() ? m_model.tracker()->now() : Clock::now();
    const ProjectLookup lookup = [this](const QString& serial) { return listedProject(serial); };

    QList<Item> items;
    QList<QPair<int, int>> sections;
    QHash<QString, ProjectGroupRow*> keptCards;
    QHash<Instant, DayHeader*> keptHeaders;
    bool showsOpen = false;
    const auto addCards = [&](const QList<TimeEntry>& entries, bool canResume, int section) {
        for (const ProjectDay& group : groupByProject(entries, now, lookup)) {
            const QString id = group.id(calendar);
            ProjectGroupRow* card = cardFor(id, keptCards);
            card->setGroup(group, now, canResume, m_expanded.contains(id));
            showsOpen = showsOpen || group.isLive();
            items.append({card, false, section, 0, card->height()});
        }
    };

    if (m_model.historyScope() == HistoryScope::day) {
        addCards(m_model.historyEntries(), m_model.historyDay() == calendar.startOfDay(now), -1);
    } else {
        for (const AppModel::PeriodDay& day : m_model.periodDays()) {
            const int section = int(sections.size());
            const int first = int(items.size());
            const bool folded = m_collapsedDays.contains(day.day);
            DayHeader* header = headerFor(day.day, keptHeaders);
            header->setDay(day.day, day.entries, now, folded);
            items.append({header, true, section, 0, DayHeader::headerHeight});
            if (folded)
                showsOpen = showsOpen || std::any_of(day.entries.begin(), day.entries.end(),
                                                     [](const TimeEntry& e) { return e.isOpen(); });
            else
                addCards(day.entries, calendar.isSameDay(day.day, now), section);
            sections.append({first, int(items.size()) - 1});
        }
    }

    // What is no longer shown waits hidden for the next build, so that going from a day to a
    // month and back does not make hundreds of cards anew; past a limit it goes, once the
    // events that led here are done with it.
    for (ProjectGroupRow* card : std::as_const(m_cards)) {
        card->hide();
        if (m_spareCards.size() < spareLimit)
            m_spareCards.append(card);
        else
            card->deleteLater();
    }
    for (DayHeader* header : std::as_const(m_headers)) {
        header->hide();
        if (m_spareHeaders.size() < spareLimit)
            m_spareHeaders.append(header);
        else
            header->deleteLater();
    }
    m_cards = std::move(keptCards);
    m_headers = std::move(keptHeaders);
    m_items = std::move(items);
    m_sections = std::move(sections);
    m_showsOpenSession = showsOpen;
    layOut();
}

void HistoryDayList::layOut() {
    int y = topInset;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        if (i > 0)
            y += itemSpacing + (item.isHeader ? headerSpace : 0);
        item.y = y;
        y += item.height;
    }
    const int height = m_items.isEmpty() ? 0 : y + sideInset;
    m_canvas->setFixedHeight(height);
    place();
}

void HistoryDayList::place() {
    const int width = qMax(0, m_canvas->width() - 2 * sideInset);
    for (const Item& item : std::as_const(m_items))
        item.widget->setGeometry(sideInset, item.y, width, item.height);
    pinHeaders();
}

bool HistoryDayList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_canvas && event->type() == QEvent::Resize)
        place();
    return QScrollArea::eventFilter(watched, event);
}

void HistoryDayList::pinHeaders() {
    const int top = verticalScrollBar()->value();
    for (const auto& [first, last] : std::as_const(m_sections)) {
        const Item& header = m_items[first];
        const int sectionEnd = m_items[last].y + m_items[last].height;
        const int y = qBound(header.y, top, qMax(header.y, sectionEnd - header.height));
        header.widget->move(sideInset, y);
        header.widget->raise();
    }
}

QList<ProjectGroupRow*> HistoryDayList::cards() const {
    QList<ProjectGroupRow*> result;
    for (const Item& item : m_items)
        if (!item.isHeader)
            result.append(static_cast<ProjectGroupRow*>(item.widget));
    return result;
}

QList<DayHeader*> HistoryDayList::headers() const {
    QList<DayHeader*> result;
    for (const Item& item : m_items)
        if (item.isHeader)
            result.append(static_cast<DayHeader*>(item.widget));
    return result;
}

void HistoryDayList::toggle(const QString& id) {
    if (!m_expanded.remove(id))
        m_expanded.insert(id);
    rebuild();
}

void HistoryDayList::fold(Instant day) {
    if (!m_collapsedDays.remove(day))
        m_collapsedDays.insert(day);
    rebuild();
}

void HistoryDayList::resume(const ProjectDay& group) {
    if (!group.entries.isEmpty() && group.entries.first().isInternal)
        letRunOn(m_model.resumeInternal(group.project.name));
    else
        letRunOn(m_model.resume(group.project));
}

} // namespace vok
