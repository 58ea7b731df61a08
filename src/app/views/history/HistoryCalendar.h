#pragma once

#include "model/Project.h"
#include "model/TimeEntry.h"
#include "support/Instant.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QScrollArea;
class QStackedLayout;

namespace vok {

class AppModel;
class CalendarLegend;
class MonthGrid;
class WeekColumns;

// The calendar layout of the History screen: the week's columns or the month's grid, with
// the client legend under it. Choosing a day and deleting a session go to the model; editing
// a session is the screen's, through editRequested().
class HistoryCalendar : public QWidget {
    Q_OBJECT
public:
    explicit HistoryCalendar(AppModel& model, QWidget* parent = nullptr);

    // The project a session's details name: the active project with its number, else one
    // made from the session (so an archived project or internal time still has a name).
    static Project projectFor(const AppModel& model, const TimeEntry& entry);

    WeekColumns* week() const { return m_week; }
    MonthGrid* month() const { return m_month; }
    // The legend under the form in view.
    CalendarLegend* legend() const;
    // True while the week form is in view.
    bool showsWeek() const;

Q_SIGNALS:
    void editRequested(const vok::TimeEntry& entry);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads the period's sessions and days again (a new period, scope or set of sessions).
    void rebuild();
    void scheduleRebuild();
    // A new moment of the tracker: only open sessions change.
    void tick();
    void selectDay(Instant day);
    void deleteEntry(const TimeEntry& entry);

    AppModel& m_model;
    QStackedLayout* m_stack;
    QWidget* m_weekPage;
    WeekColumns* m_week;
    CalendarLegend* m_weekLegend;
    QScrollArea* m_monthPage;
    MonthGrid* m_month;
    CalendarLegend* m_monthLegend;
    // Hidden, the calendar does not follow the model; it catches up when shown.
    bool m_stale = true;
    bool m_rebuildQueued = false;
    // The month's sessions by day, kept between ticks.
    QHash<Instant, QList<TimeEntry>> m_byDay;
};

} // namespace vok
