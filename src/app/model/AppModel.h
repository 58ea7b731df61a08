#pragma once

#include "AppSettings.h"
#include "Tracker.h"
#include "app/model/Desktop.h"
#include "app/model/Job.h"
#include "app/model/ModelTypes.h"
#include "app/model/SerialQueue.h"
#include "export/EntryExporter.h"
#include "export/HoursArchive.h"
#include "export/ImportPlan.h"
#include "model/Administration.h"
#include "model/HelpAction.h"
#include "model/Project.h"
#include "model/SearchRange.h"
#include "model/StudioInvite.h"
#include "model/TaskList.h"
#include "model/TimeEntry.h"
#include "platform/Defaults.h"
#include "report/StudioHours.h"
#include "store/EntryStore.h"
#include "sync/SharedFolderSync.h"
#include "sync/TimesheetPeriod.h"
#include "update/UpdateChecker.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The model's observable state, declared once: X(type, name, Name, setter). A `plain` setter
// stores the value and notifies only when it differs; a `custom` one is written by hand in
// AppModel.cpp because the write also acts (a time-out, a cleared error, a new search).
// clang-format off
#define VOK_MODEL_STATE(X) \
    X(QList<Administration>, administrations, Administrations, plain) \
    X(Administration, administration, Administration, plain) \
    X(std::optional<SharedFolderSync::Summary>, shareSummary, ShareSummary, plain) \
    X(std::optional<QString>, shareError, ShareError, plain) \
    X(bool, isSharing, IsSharing, plain) \
    X(std::optional<Instant>, lastSharedAt, LastSharedAt, plain) \
    X(std::optional<UpdateChecker::Available>, availableUpdate, AvailableUpdate, plain) \
    X(std::optional<Instant>, checkedForUpdateAt, CheckedForUpdateAt, plain) \
    X(bool, isCheckingForUpdate, IsCheckingForUpdate, plain) \
    X(std::optional<QString>, updateError, UpdateError, plain) \
    X(bool, isInstallingUpdate, IsInstallingUpdate, plain) \
    X(std::optional<StatusMessage>, status, Status, custom) \
    X(QString, projectFilter, ProjectFilter, plain) \
    X(HistoryScope, historyScope, HistoryScope, plain) \
    X(HistoryLayout, historyLayout, HistoryLayout, plain) \
    X(TimesheetPeriod, period, Period, plain) \
    X(QList<TimeEntry>, periodEntries, PeriodEntries, plain) \
    X(bool, isUploading, IsUploading, plain) \
    X(MainWindowSection, windowSection, WindowSection, plain) \
    X(std::optional<IdleReport>, idleReport, IdleReport, plain) \
    X(std::optional<Instant>, uploadedAt, UploadedAt, plain) \
    X(QList<Instant>, historyDays, HistoryDays, plain) \
    X(QList<TimeEntry>, historyEntries, HistoryEntries, plain) \
    X(Instant, historyDay, HistoryDay, plain) \
    X(QString, pendingNote, PendingNote, plain) \
    X(TaskList, taskList, TaskList, plain) \
    X(QString, pendingTask, PendingTask, plain) \
    X(std::optional<Project>, armedProject, ArmedProject, plain) \
    X(std::optional<QString>, armedInternal, ArmedInternal, plain) \
    X(std::optional<QString>, startupError, StartupError, plain) \
    X(std::optional<StudioInvite>, pendingInvite, PendingInvite, plain) \
    X(std::optional<QString>, inviteError, InviteError, plain) \
    X(qint64, inviteRequests, InviteRequests, plain) \
    X(std::optional<QString>, helpTopic, HelpTopic, plain) \
    X(bool, wantsInvitation, WantsInvitation, plain) \
    X(std::optional<HoursArchive>, pendingArchive, PendingArchive, plain) \
    X(std::optional<ImportPlan>, importPlan, ImportPlan, plain) \
    X(bool, isPlanningImport, IsPlanningImport, plain) \
    X(ImportPlan::Choices, importChoices, ImportChoices, plain) \
    X(std::optional<Instant>, lastAutoUploadAt, LastAutoUploadAt, plain) \
    X(std::optional<QString>, autoUploadError, AutoUploadError, plain) \
    X(std::optional<StudioHours::Snapshot>, studio, Studio, plain) \
    X(std::optional<QString>, studioError, StudioError, plain) \
    X(bool, isReadingStudio, IsReadingStudio, plain) \
    X(QString, studioQuery, StudioQuery, plain) \
    X(TimesheetPeriod::Kind, reportKind, ReportKind, custom) \
    X(std::optional<TimesheetPeriod>, studioPeriod, StudioPeriod, plain) \
    X(QString, searchQuery, SearchQuery, custom) \
    X(SearchRange, searchRange, SearchRange, custom) \
    X(QList<TimeEntry>, searchResults, SearchResults, plain) \
    X(bool, isSearching, IsSearching, plain) \
    X(QList<Project>, allProjects, AllProjects, plain)

#define VOK_MODEL_PROPERTY(Type, name, Name, setter) \
    Q_PROPERTY(Type name READ name WRITE set##Name NOTIFY name##Changed)
#define VOK_MODEL_ACCESSORS(Type, name, Name, setter) \
    const Type& name() const { return m_##name; } \
    void set##Name(const Type& value);
#define VOK_MODEL_SIGNAL(Type, name, Name, setter) void name##Changed();
#define VOK_MODEL_MEMBER(Type, name, Name, setter) Type m_##name;
// clang-format on

namespace vok {

// The one application model: the open administration's settings, store and tracker and
// every piece of state the panel, the windows, the shell and the background loops share.
// Lives on the main thread; every property is read and written there, and every await of
// its coroutines resumes there. Work on the studio folder or the network runs on workers.
//
// Operations that await and then write their outcome note openBooks() first and drop the
// outcome when the books were switched meanwhile; each keeps the store, settings and sync
// object it began with, so a switch never frees what a suspended operation still uses.
class AppModel : public QObject {
    Q_OBJECT
    VOK_MODEL_STATE(VOK_MODEL_PROPERTY)

public:
    // Opens the current administration of `defaults`; when its database cannot be opened,
    // tracks into a database in memory and says why in startupError(). Starts no job. The
    // databases live in `dataFolder`, by default ~/.local/share/Vok.
    explicit AppModel(std::shared_ptr<Defaults> defaults, Desktop desktop = {},
                      QString dataFolder = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // Saves the administration list, loads the task list, the history and the tracker, then
    // starts the loops (each replacing a loop of its kind). Without a store it does nothing.
    QCoro::Task<> bootstrap();

    VOK_MODEL_STATE(VOK_MODEL_ACCESSORS)

    // The open books. Replaced together by a switch of administration.
    const std::shared_ptr<AppSettings>& settings() const { return m_settings; }
    const std::shared_ptr<Tracker>& tracker() const { return m_tracker; }
    const std::shared_ptr<EntryStore>& store() const { return m_store; }
    // Raised by one at every real switch of administration.
    qint64 openBooks() const { return m_openBooks; }
    const std::shared_ptr<Defaults>& defaults() const { return m_defaults; }
    const Desktop& desktop() const { return m_desktop; }
    // An administration's database file in the data folder (the folder is made when
    // missing). Throws vok::Error when the id is unusable or the folder cannot be made.
    QString databasePath(const QString& administrationId) const;

    // --- Status messages and the connection ---
    // Worked out anew at each read from the open administration, the settings and the last
    // sync pass.
    Connection connection() const;
    // How long a message stays: longer when it offers Undo.
    static constexpr double statusSeconds = 4;
    static constexpr double undoableStatusSeconds = 12;

    // --- Help actions ---
    void openHelp(const QString& topicId);
    void perform(HelpAction action);

    // --- Stopping and the midnight split ---
    QCoro::Task<> stop();
    void splitAtMidnightIfNeeded();
    void watchForMidnight();

    // --- History and period state ---
    QCoro::Task<> refreshHistory();

    // --- Projects and tasks ---
    QCoro::Task<> reloadTaskList();

    // --- Administrations ---

    // --- Studio-folder exchange and membership ---
    // The queue that every piece of work on this studio folder runs on (sync passes and
    // hand-ins alike), made at first use and kept for the process.
    std::shared_ptr<SerialQueue> studioQueue(const QString& folder);
    void startSharing();
    void watchForShare();
    QCoro::Task<> shareNow(bool quiet, bool force);

    // --- Export, import and opened files ---
    QCoro::Task<> exportHours();
    void chooseFileToOpen();

    // --- Timesheet hand-in ---
    void startAutoUpload();

    // --- Update checks, install and relaunch ---
    QCoro::Task<> checkForUpdate();
    void startUpdateChecks();

    // --- Sessions, search and the studio report (built on the above) ---
    // Cancels the pending search and starts a new one after a short pause.
    void rerunSearch();

    // --- Search, session export and the studio report ---
    // The most sessions one search gives.
    static constexpr int searchLimit = 5000;
    // The pause after a change of the query or range before the search runs.
    static constexpr double searchPauseSeconds = 0.15;
    // Whether the query finds more sessions over all time than the results hold.
    QCoro::Task<bool> hasOlderMatches();
    // A row of the totals per client.
    struct ClientTotal {
        QString name;
        double total = 0;
        int projects = 0; // distinct project numbers among the row's sessions
        bool operator==(const ClientTotal&) const = default;
    };
    struct ResultSpan {
        Instant from = 0; // the earliest start among the results
        Instant to = 0;   // the latest start
        bool operator==(const ResultSpan&) const = default;
    };
    // Worked out anew from searchResults() at each read, running sessions up to the tracker's
    // clock.
    QList<ProjectTotal> searchTotalsByProject() const;
    QList<ClientTotal> searchTotalsByClient() const;
    std::optional<ResultSpan> searchResultSpan() const;

    // Writes the day shown in the history, or every live session, to a file the user places.
    QCoro::Task<> exportSessions(ExportScope scope, EntryExporter::Format format);
    // The most sessions an export of everything takes, the newest.
    static constexpr int exportLimit = 100'000;

    // The period the report shows: the one remembered for reportKind(). Writing one remembers
    // it for its own kind and shows that kind.
    TimesheetPeriod reportPeriod() const;
    void setReportPeriod(const TimesheetPeriod& period);
    void showCurrentReportPeriod();
    // Reads everyone's hours for reportPeriod() from the studio folder, unless they were read
    // already (without `force`) or a read runs.
    QCoro::Task<> readStudio(bool force);
    // The shown period's records that match studioQuery(); empty before a read.
    QList<StudioHours::Record> studioRows() const;
    // A folder with the page and the sessions behind it, the sessions alone, the page alone.
    QCoro::Task<> exportStudioPackage();
    QCoro::Task<> exportStudioRows();
    QCoro::Task<> saveStudioReport();

Q_SIGNALS:
    // A write changed the period shown; a new reportKind() tells only reportKindChanged().
    void reportPeriodChanged();

public:
Q_SIGNALS:
    VOK_MODEL_STATE(VOK_MODEL_SIGNAL)
    void settingsChanged();
    void trackerChanged();
    void storeChanged();

private:
    // Stores the value; notifies only when it differs.
    template <typename T>
    void assign(T& field, const T& value, void (AppModel::*changed)()) {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    }
    // Starts a job that runs one operation of the model to its end; nothing keeps its handle.
    void runDetached(QCoro::Task<> task);
    void openBooksOf(const Administration& administration);
    QCoro::Task<> expireStatus(StatusMessage message, Job job);

    std::shared_ptr<Defaults> m_defaults;
    Desktop m_desktop;
    QString m_dataFolder;

    // The open books.
    std::shared_ptr<AppSettings> m_settings;
    std::shared_ptr<Tracker> m_tracker;
    std::shared_ptr<EntryStore> m_store;

    VOK_MODEL_STATE(VOK_MODEL_MEMBER)

    // Private state of the loops and jobs.
    qint64 m_openBooks = 0;
    Job m_statusTimeout;
    Job m_midnightTask;
    Job m_shareTicker;
    Job m_autoUploadTicker;
    Job m_updateTicker;
    Job m_searchTask;
    std::shared_ptr<SharedFolderSync> m_sharedFolderSync;
    QHash<QString, std::shared_ptr<SerialQueue>> m_studioQueues;
    std::optional<Instant> m_lastUpdateCheck;
    std::optional<Instant> m_lastReconcileAt;
    std::optional<Instant> m_lastShareWake;
    bool m_watchingShare = false;
    TimesheetPeriod m_rememberedWeek;
    TimesheetPeriod m_rememberedMonth;
    TimesheetPeriod m_rememberedYear;

    // Search, session export and the studio report
    QCoro::Task<> searchAfterPause(QString query, SearchRange range, Job job);
    QCoro::Task<> runSearch(QString query, SearchRange range);
    // One search at a time, in the order started, so the last one started lands last.
    std::shared_ptr<SerialQueue> m_searchQueue = std::make_shared<SerialQueue>();
    std::optional<QString> saveLocation(const QString& name, EntryExporter::Format format);
    void rememberReportPeriod(const TimesheetPeriod& period);
    // Where the report package goes: makes the folder, or says why it may not.
    static void prepareReportFolder(const QString& path);
};

} // namespace vok
