#pragma once

#include "app/views/components/Screen.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QString>

#include <optional>

class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace vok {

class AppModel;
class ConnectionBadge;
class GlassButton;
class HandInButton;
class HistoryCalendar;
class HistoryDayList;
class Segments;

// The History screen: one day, week or month of tracked sessions as the model holds them, as
// grouped lists or as a calendar, with the navigation, the hand-in button and the Export menu
// in its toolbar. It keeps no data of its own beyond which cards and days are unfolded.
class HistoryView : public Screen {
    Q_OBJECT
public:
    explicit HistoryView(AppModel& model, QWidget* parent = nullptr);
    ~HistoryView() override;

    HistoryDayList* dayList() const { return m_dayList; }
    // The middle of the screen now: the empty note, the day list or the calendar.
    QWidget* content() const;
    QMenu* exportMenu() const { return m_exportMenu; }
    // The hand-in button's help text as it stands.
    QString uploadHelp() const;

    // Moves the shown day or period back (-1) or on (+1), as Previous and Next do.
    void step(int direction);
    // Shows today, this week or this month.
    void goToNow();
    bool canStepForward() const;
    bool isShowingNow() const;

    // Brings the view up to date with the model now rather than on the next turn.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void schedule();
    void buildToolbar();
    void rebuildExportMenu();
    void refreshSymbols();
    void refreshTimesheetFile();
    void followAdministration();
    void setTimesheetFile(std::optional<QString> file, qint64 generation);
    void showEmptyNote(bool anyTrackedDays);
    void editEntry(const TimeEntry& entry);
    void editProject(const Project& project);
    HistoryCalendar* calendarView();

    AppModel& m_model;
    QStackedWidget* m_content;
    QWidget* m_emptyPage;
    QVBoxLayout* m_emptyColumn;
    std::optional<bool> m_emptyShowsDays;
    HistoryDayList* m_dayList;
    HistoryCalendar* m_calendar = nullptr;

    GlassButton* m_previous = nullptr;
    GlassButton* m_next = nullptr;
    ConnectionBadge* m_connection = nullptr;
    Segments* m_scopePicker = nullptr;
    Segments* m_layoutPicker = nullptr;
    GlassButton* m_presentButton = nullptr;
    HandInButton* m_handIn = nullptr;
    GlassButton* m_exportButton = nullptr;
    QMenu* m_exportMenu = nullptr;
    std::optional<bool> m_menuShowsUploadedFile;

    std::optional<QString> m_timesheetFile;
    qint64 m_timesheetGeneration = 0;
    QString m_refreshedAdministration;
    bool m_pending = false;
    bool m_tracksOpenSession = false;
};

} // namespace vok
