#pragma once

#include "app/views/history/CalendarLayout.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QScrollArea;

namespace vok {

class WeekCanvas;

// The week calendar: one column per day beside a gutter of hours, each session a block on
// the hour grid, overlapping sessions in lanes. A click on a block shows its details in a
// popover, its context menu shows, edits or deletes it, a click on a header chooses that
// day. Changes nothing itself: every action goes to the host's callbacks.
class WeekColumns : public QWidget {
    Q_OBJECT
public:
    using DayAction = std::function<void(Instant)>;
    using EntryAction = std::function<void(const TimeEntry&)>;
    using ProjectFor = std::function<Project(const TimeEntry&)>;

    explicit WeekColumns(QWidget* parent = nullptr);
    ~WeekColumns() override;

    void setOnSelectDay(DayAction action) { m_onSelectDay = std::move(action); }
    void setOnSelectEntry(EntryAction action) { m_onSelectEntry = std::move(action); }
    void setOnDeleteEntry(EntryAction action) { m_onDeleteEntry = std::move(action); }
    void setProjectFor(ProjectFor projectFor) { m_projectFor = std::move(projectFor); }

    // The columns in display order and the present moment; `now` ends every open session.
    void setDays(QList<CalendarColumn> days, Instant now);
    void setNow(Instant now);

    const QList<CalendarColumn>& days() const { return m_days; }
    CalendarLayout::HourRange hourRange() const { return m_range; }
    CalendarLayout::HourFit hourFit() const { return m_fit; }
    // The session whose details are open.
    std::optional<QString> inspecting() const { return m_inspecting; }
    // The open details popover, if any.
    QWidget* detailsPopover() const { return m_popover; }

    // Where things are drawn, in the coordinates of the painted canvas (for tests and
    // hit-testing): a column's header, a session's block.
    QWidget* canvas() const;
    QRectF headerRect(int column) const;
    std::optional<QRectF> blockRect(const QString& entryId) const;

    // What the block's actions do, also reached from its context menu.
    void showDetails(const TimeEntry& entry);
    void closeDetails();
    QMenu* makeBlockMenu(const TimeEntry& entry, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class WeekCanvas;
    void relayout();

    QScrollArea* m_scroll;
    WeekCanvas* m_canvas;
    QList<CalendarColumn> m_days;
    Instant m_now = 0;
    CalendarLayout::HourRange m_range;
    CalendarLayout::HourFit m_fit;
    std::optional<QString> m_inspecting;
    QPointer<QWidget> m_popover;

    DayAction m_onSelectDay;
    EntryAction m_onSelectEntry;
    EntryAction m_onDeleteEntry;
    ProjectFor m_projectFor;
};

} // namespace vok
