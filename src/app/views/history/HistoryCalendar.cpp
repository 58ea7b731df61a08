/*
 * Shows the model's current period as either week columns or a month grid, two pages of one stack,
 * each with its own legend. Model signals lead to a queued rebuild that reads days and sessions
 * afresh and picks the page by scope, while tracker ticks only refresh the figures of the page
 * already in front. Both paths do nothing but mark the calendar stale while it is hidden, and the
 * next show event makes up for it. Clicks go the other way, to the model or out through a signal,
 * and the views change only once the model reports back.
 */
#include "app/views/history/HistoryCalendar.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/ShapeCache.h"
#include "app/views/history/CalendarLayout.h"
#include "app/views/history/CalendarLegend.h"
#include "app/views/history/MonthGrid.h"
#include "app/views/history/WeekColumns.h"
#include "support/Calendar.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vok {

HistoryCalendar::HistoryCalendar(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_stack(new QStackedLayout(this))
    , m_weekPage(new QWidget)
    , m_week(new WeekColumns)
    , m_weekLegend(new CalendarLegend)
    , m_monthPage(new QScrollArea)
    , m_month(new MonthGrid)
    , m_monthLegend(new CalendarLegend) {
    setObjectName(QStringLiteral("historyCalendar"));

    // Week: the columns fit themselves to the height and scroll by themselves.
    auto* weekColumn = new QVBoxLayout(m_weekPage);
    weekColumn->setContentsMargins(0, 0, 0, 0);
    weekColumn->setSpacing(0);
    weekColumn->addWidget(m_week, 1);
    weekColumn->addWidget(m_weekLegend);
    m_stack->addWidget(m_weekPage);

    // Month: the grid and its legend scroll together.
    auto* monthContent = new QWidget;
    monthContent->setObjectName(QStringLiteral("monthContent"));
    auto* monthColumn = new QVBoxLayout(monthContent);
    monthColumn->setContentsMargins(0, 0, 0, 0);
    monthColumn->setSpacing(0);
    monthColumn->addWidget(m_month);
    monthColumn->addWidget(m_monthLegend);
    monthColumn->addStretch(1);
    m_monthPage->setObjectName(QStringLiteral("monthScroll"));
    m_monthPage->setFrameShape(QFrame::NoFrame);
    m_monthPage->setWidgetResizable(true);
    m_monthPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useCachedScrollBarGroove(m_monthPage->verticalScrollBar());
    m_monthPage->viewport()->setAutoFillBackground(false);
    monthContent->setAutoFillBackground(false);
    m_monthPage->setWidget(monthContent);
    m_stack->addWidget(m_monthPage);

    m_week->setOnSelectDay([this](Instant day) { selectDay(day); });
    m_month->setOnSelectDay([this](Instant day) { selectDay(day); });
    m_week->setOnSelectEntry([this](const TimeEntry& entry) { Q_EMIT editRequested(entry); });
    m_week->setOnDeleteEntry([this](const TimeEntry& entry) { deleteEntry(entry); });
    m_week->setProjectFor([this](const TimeEntry& entry) { return projectFor(m_model, entry); });

    connect(&model, &AppModel::historyScopeChanged, this, &HistoryCalendar::scheduleRebuild);
    connect(&model, &AppModel::periodChanged, this, &HistoryCalendar::scheduleRebuild);
    connect(&model, &AppModel::periodEntriesChanged, this, &HistoryCalendar::scheduleRebuild);
    auto* books = new BooksFollower(model, this);
    books->onTracker(&Tracker::nowChanged, [this] { tick(); });
    books->afterTrackerSwitch([this] { scheduleRebuild(); });
    // The widget is not visible yet during construction, so this only leaves it marked stale; the
    // first show event fills the views.
    rebuild();
}

Project HistoryCalendar::projectFor(const AppModel& model, const TimeEntry& entry) {
    if (std::optional<Project> project = model.project(entry.projectSerial))
        return *project;
    return entry.project(Clock::now());
}

CalendarLegend* HistoryCalendar::legend() const {
    return showsWeek() ? m_weekLegend : m_monthLegend;
}

// Goes by the page in front, not by the model's scope: between a scope change and the queued
// rebuild the two differ, and the old page is still the one on screen.
bool HistoryCalendar::showsWeek() const {
    return m_stack->currentWidget() == m_weekPage;
}

void HistoryCalendar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt marks a widget visible before it delivers the show event, so the visibility check in
    // rebuild() passes here.
    if (m_stale)
        rebuild();
}

void HistoryCalendar::scheduleRebuild() {
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    // A new period arrives as a new scope, a new period and then its sessions: one rebuild
    // after the last of them, never a frame of the new days with the old sessions.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a change announced from here on queues a new rebuild. If
            // the calendar was hidden in the meantime, rebuild() marks it stale instead.
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void HistoryCalendar::rebuild() {
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    const Calendar calendar = Calendar::current();
    // One moment serves the views and the legend alike, so open sessions have the same length in
    // both; without a tracker the clock stands in.
    const Instant now = m_model.tracker() ? m_model.tracker()->now() : Clock::now();
    const QList<TimeEntry>& entries = m_model.periodEntries();
    if (m_model.historyScope() == HistoryScope::week) {
        // Only the month form uses the sessions by day, so the week form keeps none.
        m_byDay.clear();
        m_week->setDays(CalendarLayout::weekDays(entries, m_model.calendarDays(), calendar), now);
        m_weekLegend->setEntries(entries, now);
        m_stack->setCurrentWidget(m_weekPage);
    } else {
        m_byDay = CalendarLayout::entriesByDay(entries, calendar);
        m_month->setDays(m_model.calendarDays(), m_byDay, now);
        m_monthLegend->setEntries(entries, now);
        m_stack->setCurrentWidget(m_monthPage);
    }
}

void HistoryCalendar::tick() {
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    // Only open sessions grow: a period without one looks the same at every moment.
    if (m_stale || !m_model.periodHasRunningEntry())
        return;
    const Instant now = m_model.tracker()->now();
    const QList<TimeEntry>& entries = m_model.periodEntries();
    if (showsWeek()) {
        m_week->setNow(now);
    } else {
        // Works on a copy of the grid's days and replaces only their totals; the grouping by day
        // from the last rebuild still holds, as time passing moves no session to another day. A
        // day without sessions is missing from the hash and gets the total of an empty list.
        QList<AppModel::CalendarDay> days = m_month->days();
        for (AppModel::CalendarDay& day : days)
            day.total = CalendarLayout::total(m_byDay.value(day.day), now);
        m_month->setDays(std::move(days), m_byDay, now);
    }
    legend()->setEntries(entries, now);
}

void HistoryCalendar::selectDay(Instant day) {
    // The model is given the start of the day, so a moment such as 14:30 selects the same day as
    // 00:00 does.
    m_model.setHistoryDay(Calendar::current().startOfDay(day));
    letRunOn(m_model.refreshHistory());
}

void HistoryCalendar::deleteEntry(const TimeEntry& entry) {
    // The session stays on screen until the model announces changed period entries; nothing is
    // taken out of the views here.
    letRunOn(m_model.deleteEntries({entry}));
}

} // namespace vok
