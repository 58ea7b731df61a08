#pragma once

#include "app/views/components/Accessibility.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QWidget>

#include <optional>

namespace vok {

class AppModel;
class NumberAndTitle;
class PanelState;
class PanelText;
class PlainButton;
class ProjectBadge;
class SymbolView;
class WorkStatusArt;

// The task, project name and note of the running session: an ellipsis whose tooltip sums them
// up, or a card with all three while the pointer is over the readout. Takes no room when there
// is nothing to sum up.
class SessionDetails : public QWidget {
    Q_OBJECT
public:
    explicit SessionDetails(PanelState& state, QWidget* parent = nullptr);

    void setDetails(const QString& task, const QString& project, const QString& note);
    // The non-empty lines of the three, in the order project, quoted note, task.
    static QString summary(const QString& task, const QString& project, const QString& note);

private:
    void refresh();

    PanelState& m_state;
    QString m_summary;
    SymbolView* m_ellipsis;
    QWidget* m_card;
    PanelText* m_project;
    PanelText* m_note;
    QWidget* m_taskRow;
    PanelText* m_task;
};

// The running session: its clock, its project's badge and title, and its details. The details
// card unfolds once the pointer rests on the readout, and stays until the pointer leaves the
// panel: nothing below moves while a hand is on its way to the buttons.
class RunningReadout : public QWidget {
    Q_OBJECT
public:
    explicit RunningReadout(PanelState& state, QWidget* parent = nullptr);

    void setSession(const TimeEntry& entry, const Project& project, bool isPaused);
    void setElapsed(double seconds, bool isPaused, bool isTooLong);
    // The line under the title while a start waits for its books ("Starting Facade in
    // Studio…"); none without one.
    void setStarting(const QString& text);

    // How long the pointer rests on the readout before its details unfold, and how far (in
    // pixels, either way) it may drift meanwhile and still count as resting.
    static constexpr double dwellSeconds = 0.5;
    static constexpr int restRadius = 3;

protected:
    bool event(QEvent* event) override;

private:
    void pointerAt(QPointF at);

    PanelState& m_state;
    // Where the pointer came to rest, while it waits there.
    std::optional<QPointF> m_restingAt;
    PanelText* m_clock;
    ProjectBadge* m_badge;
    NumberAndTitle* m_numberAndTitle;
    PanelText* m_starting;
    SessionDetails* m_details;
    QString m_entryId;
    ClockAnnouncement m_announcement;
};

// The day at a glance while nothing runs: the work-status picture (only while nothing is
// armed), the day's total and a line about the day.
class IdleReadout : public QWidget {
    Q_OBJECT
public:
    explicit IdleReadout(QWidget* parent = nullptr);

    void setDay(double todayTotal, int sessionsToday, bool hasArmedWork);
    // "· 1 session" or "· <n> sessions".
    static QString sessionCount(int sessions);

private:
    WorkStatusArt* m_art;
    PanelText* m_total;
    QWidget* m_statusRow;
    PanelText* m_phrase;
    PanelText* m_count;
    PanelText* m_trackedToday;
};

// The project armed for the next start: its badge, client and name.
class ArmedReadout : public QWidget {
    Q_OBJECT
public:
    explicit ArmedReadout(QWidget* parent = nullptr);
    void setProject(const Project& project);

private:
    ProjectBadge* m_badge;
    NumberAndTitle* m_numberAndTitle;
    PanelText* m_name;
};

// Internal work armed for the next start, with a way to clear the choice.
class ArmedInternalReadout : public QWidget {
    Q_OBJECT
public:
    explicit ArmedInternalReadout(AppModel& model, QWidget* parent = nullptr);
    void setDescription(const QString& description);

private:
    ProjectBadge* m_badge;
    NumberAndTitle* m_numberAndTitle;
};

} // namespace vok
