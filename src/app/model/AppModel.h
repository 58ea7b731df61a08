#pragma once

#include "AppSettings.h"
#include "Tracker.h"
#include "app/model/Desktop.h"
#include "app/model/FolderChoice.h"
#include "app/model/Job.h"
#include "app/model/ModelTypes.h"
#include "app/model/SerialQueue.h"
#include "app/model/UploadState.h"
#include "app/model/Wake.h"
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
#include "platform/Volumes.h"
#include "report/StudioHours.h"
#include "store/EntryStore.h"
#include "sync/FolderDiagnosis.h"
#include "sync/SharedFolderSync.h"
#include "sync/StudioFolderIdentity.h"
#include "sync/Timesheet.h"
#include "sync/TimesheetContent.h"
#include "sync/TimesheetPeriod.h"
#include "update/UpdateChecker.h"
#include "update/UpdateServer.h"
#include "update/UpdateSession.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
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
    X(std::optional<TimesheetContent>, uploadedContent, UploadedContent, plain) \
    X(bool, sheetLooked, SheetLooked, plain) \
    X(bool, periodNoted, PeriodNoted, plain) \
    X(QList<Instant>, historyDays, HistoryDays, plain) \
    X(QList<TimeEntry>, historyEntries, HistoryEntries, plain) \
    X(Instant, historyDay, HistoryDay, plain) \
    X(QString, pendingNote, PendingNote, plain) \
    X(TaskList, taskList, TaskList, plain) \
    X(QString, pendingTask, PendingTask, plain) \
    X(std::optional<Project>, armedProject, ArmedProject, plain) \
    X(std::optional<QString>, armedInternal, ArmedInternal, plain) \
    X(std::optional<QString>, startupError, StartupError, plain) \
    X(std::optional<QString>, storeError, StoreError, plain) \
    X(std::optional<StudioInvite>, pendingInvite, PendingInvite, plain) \
    X(std::optional<QString>, inviteError, InviteError, plain) \
    X(std::optional<UnreadFile>, unreadFile, UnreadFile, plain) \
    X(qint64, inviteRequests, InviteRequests, plain) \
    X(std::optional<QString>, helpTopic, HelpTopic, plain) \
    X(bool, wantsInvitation, WantsInvitation, plain) \
    X(std::optional<FileReading>, fileReading, FileReading, plain) \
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
    X(std::optional<QString>, searchError, SearchError, plain) \
    X(bool, isSearchIndexPreparing, IsSearchIndexPreparing, plain) \
    X(QList<Project>, allProjects, AllProjects, plain) \
    X(std::optional<QString>, allProjectsError, AllProjectsError, plain) \
    X(std::optional<StartingSession>, startingSession, StartingSession, plain)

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
    // Ends the current session and says what was written down; a start still waiting for
    // other books to open is called off instead, as too short to keep.
    QCoro::Task<> stop();
    // Cuts the current session at the first midnight it crossed, once per call.
    QCoro::Task<> splitAtMidnightIfNeeded();
    // Replaces the loop that splits at every midnight; its first pass runs at once.
    void watchForMidnight();

    // --- History and period state ---
    // One day of the shown period with its sessions, newest first.
    struct PeriodDay {
        Instant day = 0;
        QList<TimeEntry> entries;
    };
    // One day of the shown period with its tracked seconds.
    struct CalendarDay {
        Instant day = 0;
        double total = 0;
        bool operator==(const CalendarDay&) const = default;
    };
    // Reloads the tracked days, the shown day's sessions and the shown period's sessions.
    QCoro::Task<> refreshHistory();
    // Shows a day, or the week or month holding historyDay().
    QCoro::Task<> showScope(HistoryScope scope);
    // Shows a period, moving historyDay() into it when it lies outside: to today when the
    // period holds today, else to the period's first day.
    QCoro::Task<> showPeriod(TimesheetPeriod period);
    // The days of the shown period that have sessions, newest first.
    QList<PeriodDay> periodDays() const;
    // Every day of the shown period, oldest first; a running session counts up to the
    // tracker's clock on the day it began.
    QList<CalendarDay> calendarDays() const;
    // The shown period holds the session still open (running or paused).
    bool periodHasRunningEntry() const;
    // Moves a finished session to another administration's books and says so.
    QCoro::Task<> moveSession(TimeEntry entry, Administration target);
    // Saves a session corrected in the editor: of `edited`, only what differs from `opened`
    // (the copy the editor began with) goes onto the session as it is stored now, which then
    // moves to `movingTo` when one is given. A session deleted meanwhile stays deleted and
    // nothing is saved. Gives the reason when nothing was saved, as the status says it.
    QCoro::Task<std::optional<QString>>
    saveEditedSession(TimeEntry opened, TimeEntry edited,
                      std::optional<Administration> movingTo = std::nullopt);

    // --- Projects and tasks ---
    // Every project of the open administration, archived ones included, into allProjects().
    // A failed read keeps the list shown and says why, in the status and allProjectsError().
    QCoro::Task<> reloadAllProjects();
    // Loads the task list in force and moves pendingTask() back among its choices.
    QCoro::Task<> reloadTaskList();
    // Saves the edited list, reloads it and hands it to the studio folder.
    QCoro::Task<> saveTaskList(bool isEnabled, QStringList tasks);
    // The task a session started now gets.
    QString taskForNextSession() const;
    // The next number of the administration's scheme; none when numbers are typed by hand or
    // the projects cannot be read (the status says why).
    QCoro::Task<std::optional<QString>> suggestedProjectNumber();
    // The active, numbered projects of any administration, for picking one in the session
    // editor, or why its books could not be read (also said in the status). Opens and reads
    // them on a worker.
    QCoro::Task<ProjectsRead> projects(Administration administration);
    // The other finished sessions a finished draft overlaps in the open books, or in
    // `movingTo`'s when it moves there. Opens and reads them on a worker.
    QCoro::Task<OverlapAnswer> overlaps(TimeEntry draft, std::optional<Administration> movingTo);

    // --- Administrations ---
    // Appends to the list and saves it; opens nothing.
    void addAdministration(const Administration& administration);
    // Replaces the listed one with the same id and saves the list, and the open one when it
    // is that one. An id that is not listed changes and saves nothing.
    void updateAdministration(const Administration& administration);
    // Stops the session, opens the target's books, raises openBooks(), resets what belongs to
    // the old books and runs bootstrap() again. Asked for while another switch runs, it waits
    // for that one and runs only when it is still the last one asked for.
    QCoro::Task<> switchTo(Administration target);
    // Takes it off the list and forgets its settings (its database stays), opening the first
    // remaining one when it was open. Never the built-in one, nor the last one.
    QCoro::Task<> removeAdministration(Administration removed);
    // Erases its sessions, projects and task list on this computer.
    QCoro::Task<> clearAdministration(Administration emptied);
    // The open store for the open administration, else a new connection to the other's
    // database that lives as long as the caller keeps it. Throws what opening throws. Opens
    // on the calling thread: the model's own operations open other books on a worker.
    std::shared_ptr<EntryStore> entryStore(const Administration& administration);
    // Tests only: runs on the worker before a switch's books open, so a test can hold the
    // switch there while it asks for more.
    void setBeforeBooksOpen(std::function<void()> probe) { m_beforeBooksOpen = std::move(probe); }

    // --- Studio-folder exchange and membership ---
    // The queue that every piece of work on this studio folder runs on (sync passes and
    // hand-ins alike), made at first use and kept for the process.
    std::shared_ptr<SerialQueue> studioQueue(const QString& folder);
    // Stops the sync loop and, when sharing is set up, starts one that passes every 60 s.
    void startSharing();
    // Reacts to mounts and wakes with a catch-up pass; registers once for the model's life.
    void watchForShare();
    // One exchange pass when sharing is set up and none runs; `quiet` keeps the outcome out
    // of the status, `force` rereads and rewrites unchanged files.
    QCoro::Task<> shareNow(bool quiet, bool force);
    // Makes the folder the studio folder and turns sharing on. What was remembered of the
    // folder before (its drive's address, its identity) is forgotten: the next pass takes
    // them from the folder as it finds it.
    void chooseStudioFolder(const QString& path);
    // The studio folder is empty and on this computer's own disk, with nothing known of it:
    // no pass writes there until the person confirms it.
    bool studioFolderAwaitsConfirmation() const { return m_shareError && m_shareUnconfirmed; }
    // Takes the empty studio folder as the studio and passes at once.
    QCoro::Task<> confirmStudioFolder();
    // Asks the desktop to mount the remembered network drive of the studio folder.
    void connectStudioDrive();
    // Why the studio folder cannot be reached, while the connection says so. Looks at the
    // folder on its queue, since a hung share must not freeze the caller.
    QCoro::Task<std::optional<FolderDiagnosis>> folderDiagnosis();
    // Leaves the studio: forgets the folder and turns sharing off; the hours stay here.
    QCoro::Task<> disconnectStudioFolder();
    // Brings an edited machine name or studio setting into the tracker and the loops.
    void applySettingsChange();
    // A window that shows the status line (the panel, the main window) came into sight or
    // went: each message set while none was in sight is set again, in turn, when one comes,
    // so that it is seen and heard there once.
    void setStatusLineShown(bool shown);
    // An invitation to the open administration's studio; nothing for local books or without
    // a folder. Reads the mount table beside the folder, off the main thread.
    QCoro::Task<std::optional<StudioInvite>> makeInvite();
    // Makes and sets up a new administration for the invited studio.
    QCoro::Task<> join(StudioInvite invite, QString name);
    // Writes the invitation to a file, whole or not at all, replacing one already there, on a
    // worker (the place may be a slow share). The reason when it could not.
    QCoro::Task<std::optional<QString>> saveInvite(StudioInvite invite, QString path);
    // The mount table the studio operations consult; tests hand in their own.
    void setVolumes(std::function<Volumes()> volumes) { m_volumes = std::move(volumes); }
    // Tells whether a folder is on the root or home file system; tests stand in for it.
    void setSystemDriveTest(std::function<bool(const QString&)> test) {
        m_onSystemDrive = std::move(test);
    }

    // --- Export, import and opened files ---
    // Writes an hours archive of the open books to a file chosen in a save panel.
    QCoro::Task<> exportHours();
    // An open panel for one "vok" file, then receiveInvite() with it.
    void chooseFileToOpen();
    // Takes in a file opened by any route, reading it on a worker: an invitation becomes
    // pendingInvite, an archive pendingArchive (and its plan is made), anything else
    // inviteError. A later file always wins over an earlier one still being read or planned.
    // While the file is read, fileReading says so and how far it got.
    void receiveInvite(const QString& path);
    // Stops reading the opened file, which then never shows: what was read of it goes.
    void stopReadingFile();
    // The window is done with the opened file: stops its read and drops its invitation,
    // archive, plan and error. The memory a review held goes back to the system.
    void forgetOpenedFile();
    // Applies importPlan with importChoices, once at a time. A plan made for other books is
    // not applied; a plan of the open ones takes its place.
    QCoro::Task<> applyImport();
    // "<name> hours <UTC date>.vok", made safe to stand as one file name.
    static QString suggestedArchiveName(const QString& administrationName, Instant now);

    // --- Timesheet hand-in ---
    void startAutoUpload();
    // One automatic pass: writes the sheets whose sessions changed and, when due, the ones
    // missing from the studio folder. Never throws; errors land in autoUploadError().
    QCoro::Task<> autoUploadNow();
    // Hands the shown period in by hand, written even when the file already holds it; says
    // how it went in status().
    QCoro::Task<> uploadTimesheet();
    // How often the loop makes a pass, and how often a pass also looks for missing files.
    static constexpr double autoUploadSeconds = 600;
    static constexpr double reconcileSeconds = 3600;

    // The shown period's hand-in state, from what the last history refresh read and what the
    // last look at its sheet found there (uploadedAt() the file's date, uploadedContent() what
    // it lists; none when it could not be read as a sheet). A sheet that lists other sessions
    // than the books make for its period is behind, whatever the sessions' hand-in marks say.
    // sheetLooked() holds once a look at the shown period's sheet in the chosen studio folder
    // has landed; periodNoted() when that look found the books owe the sheet a write a pass
    // makes by itself (a change noted in the period, or the folder's sheets still to be
    // compared with the books). A sheet behind goes up shortly only when a pass writes it.
    using UploadState = vok::UploadState;
    Timesheet timesheet() const;
    int periodNotUploadedCount() const;
    bool canUpload() const;
    bool periodIsUploadedAutomatically() const;
    UploadState uploadState() const;
    // The shown period's timesheet file (it need not exist); none without a studio folder.
    // Looked up on the studio folder's queue, as is everything below.
    QCoro::Task<std::optional<QString>> timesheetFile();
    // That file's modification date; none when it is missing or cannot be read.
    QCoro::Task<std::optional<Instant>> uploadedFileDate();
    // The shown period's timesheet file while this person's folder is in the studio folder.
    QCoro::Task<std::optional<QString>> personalTimesheetFile();
    QCoro::Task<> revealTimesheet();
    // The person folder, or the hours folder while there is none.
    QCoro::Task<> revealTimesheetFolder();
    // Tests only: runs on the studio worker after a sheet is in place and before its
    // sessions are marked handed in.
    void setAfterTimesheetWritten(std::function<void()> probe);
    // Tests only: runs on the studio worker once a sheet's period's sessions are read from the
    // books, before the ids they know are.
    void setAfterSessionsRead(std::function<void()> probe);

    // --- Update checks, install and relaunch ---
    // Where updates come from and which app folder they replace; tests point it elsewhere.
    struct UpdateSource {
        UpdateServer server = UpdateServer::maker();
        // Unset: the checker's and the installer's own sessions.
        std::optional<UpdateSession> session;
        // Unset: the keys built in.
        std::optional<QList<QByteArray>> trustedKeys;
        // Where the installer works; empty for the system's temporary folder.
        QString temporaryFolder;
        // The installed Vok.app folder; empty for the folder around the running executable.
        QString appFolder;
    };
    void setUpdateSource(UpdateSource source) { m_updateSource = std::move(source); }

    QCoro::Task<> checkForUpdate();
    // Restarts the hourly loop that checks once a day, or stops it when checks are off.
    void startUpdateChecks();
    // Hands the available update's package to the browser.
    void revealUpdate();
    // Installs the available update over the running app and relaunches it.
    QCoro::Task<> installUpdate();
    // The running version: the installed app folder's Info.json, else the build's version.
    QString currentVersion() const;
    // The installed app folder the running executable belongs to, when it is one.
    std::optional<QString> appFolder() const;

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
    // Tests stand a smaller limit in for it.
    void setExportLimit(int limit) { m_exportLimit = limit; }

    // The period the report shows: the one remembered for reportKind(). Writing one remembers
    // it for its own kind and shows that kind.
    TimesheetPeriod reportPeriod() const;
    void setReportPeriod(const TimesheetPeriod& period);
    void showCurrentReportPeriod();
    // Reads everyone's hours for reportPeriod() from the studio folder, unless they were read
    // already (without `force`) or a read runs.
    QCoro::Task<> readStudio(bool force);
    // The shown period's records that match studioQuery(); empty before a read.
    StudioHours::Rows studioRows() const;
    // A folder with the page and the sessions behind it, the sessions alone, the page alone.
    QCoro::Task<> exportStudioPackage();
    QCoro::Task<> exportStudioRows();
    QCoro::Task<> saveStudioReport();

Q_SIGNALS:
    // A write changed the period shown; a new reportKind() tells only reportKindChanged().
    void reportPeriodChanged();

public:
    // --- Project operations, deletions and small services ---
    // None of these throws: a store failure becomes a failure status, or is ignored where
    // nothing waits for it.
    // Renames, re-clients or renumbers a project as the store's rules allow.
    QCoro::Task<> updateProject(Project project, QString name, QString clientName, QString number);
    // Adds a project typed in by hand; refuses a number already held here or published on the
    // studio folder. Returns the project added.
    QCoro::Task<std::optional<Project>> quickAddProject(QString number, QString name,
                                                        QString clientName);
    // The project that holds a number: the open books' own, else one another computer
    // published on the studio folder (read on the folder's queue).
    QCoro::Task<std::optional<Project>> projectHolding(QString number);
    // One spelling per client of every project, archived ones included.
    QCoro::Task<QStringList> knownClients();
    // Removes the project's row; its sessions keep their number and name.
    QCoro::Task<> deleteProject(Project project);
    // Archives a project (false) or puts it back in the picker (true).
    QCoro::Task<> setProjectActive(Project project, bool isActive);
    // Sessions, tracked seconds and latest start per project number, internal time left out.
    QCoro::Task<std::optional<QHash<QString, ProjectUsage>>> projectUsage();

    // Soft-deletes the sessions in order and offers Undo for them.
    QCoro::Task<> deleteEntries(QList<TimeEntry> entries);
    // Brings back the sessions of the Undo offer still shown. An open session comes back
    // running only while the offer stands and no other session is open; otherwise it ends
    // where it was deleted, so it never counts the time it spent deleted.
    QCoro::Task<> undoDeletion();
    // Brings back deleted sessions from the bin. One that was open ends at its deletion.
    QCoro::Task<> restore(TimeEntry entry);
    QCoro::Task<> restore(QList<TimeEntry> entries);
    // Removes every deleted session for good.
    QCoro::Task<> purgeDeleted();
    // The `limit` most recently deleted sessions, with the count of all of them and the time
    // tracked by the rest; an empty bin when there is no store, and one that says why (also
    // in the status) when it cannot be read.
    QCoro::Task<DeletedBin> deletedBin(int limit);

    // The live sessions of the open books (the newest 100,000 at most).
    QCoro::Task<PersonalSummary> personalSummary();

    // The administration here that already uses the invited studio folder, mounted here
    // under its own path or not. Looks for the folder on its queue.
    QCoro::Task<std::optional<Administration>> administration(StudioInvite invite);
    // Where the invited studio folder is on this computer now; absent while it is not found.
    // Looks on the folder's queue, as administration() does.
    QCoro::Task<std::optional<QString>> folderHere(StudioInvite invite);
    // Asks the desktop to mount the invitation's network drive; other addresses are ignored.
    void connectDrive(const StudioInvite& invite);
    // Shows the built-in administration's database file in the file manager, once it exists.
    void revealDatabase();

    // --- Sessions, idle answers and the picker ---
    // Each start ends the current session first (through the tracker), then empties the
    // pending note, search text and armed work, sets the task back to the list's default and
    // refreshes the history, also when the tracker started nothing.
    QCoro::Task<> start(Project project);
    // Internal work under the trimmed description; blanks only change nothing at all.
    QCoro::Task<> startInternal(QString description);
    // Armed internal work first, else the armed project, else nothing.
    QCoro::Task<> startArmedProject();
    // The hot key: stops a ticking session, else starts the last project (ending a paused
    // session), else asks for a project.
    QCoro::Task<> toggle();
    // Soft-deletes the current session and names it in the status. Pressed while a start
    // waits for other books to open, it cancels that start instead.
    QCoro::Task<> cancelRecording();
    // The panel's and the reminders' pause and resume of the current session; they say so
    // only when the store refuses. While a start waits for other books, they say whether it
    // starts paused.
    void pauseSession();
    void resumeSession();
    // Starts again from a history row, while the history shows today, a week or a month.
    QCoro::Task<> resume(Project project);
    QCoro::Task<> resumeInternal(QString description);
    // The day after historyDay(); none when that lies after today.
    std::optional<Instant> nextDay() const;

    // Counts a reported away period as a pause of the session it was made for; the report
    // is dropped either way.
    QCoro::Task<> discardIdleTime(IdleReport report);
    // Pauses the ticking session where the user went away.
    QCoro::Task<> pauseForIdle(Instant since);
    // Ends the session as it stood when the user went away.
    QCoro::Task<> stopForIdle(Instant since);

    // The picker lists at most this many matches of a query, or recent projects without one.
    static constexpr qsizetype pickerMatchLimit = 200;
    static constexpr qsizetype pickerRecentLimit = 10;
    // Arms the project, or disarms it when it is the armed one; clears armed internal work.
    void arm(const Project& project);
    // Arms internal work under the trimmed description; blanks only change nothing.
    void armInternal(const QString& description);
    // The Up and Down keys: moves the armed project through the picker's list, wrapping at
    // either end. Armed internal work stays.
    void moveArm(int offset);
    // Arms the first listed match while a query is typed.
    void armFirstMatch();
    // The projects the picker lists: matches of the query, else the recently used ones.
    // Derived anew at each read.
    QList<Project> pickerProjects() const;
    // The list is the recent list and leaves some projects out.
    bool isShowingRecentProjects() const;
    // The matches stopped at pickerMatchLimit.
    bool pickerIsTruncated() const;
    bool hasArmedWork() const;
    // Sessions that started on the day of the tracker's clock.
    int sessionsToday() const;
    // A history refresh is still reading.
    bool isReadingHistory() const { return m_historyReads > 0; }
    // The current session has tracked more than the warning's hours.
    bool runningTooLong() const;
    // The active project with exactly this number.
    std::optional<Project> project(const QString& serial) const;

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
    // Reloads the tracker and the history after the books were changed. False when the model
    // went or other books were opened meanwhile: the caller then leaves everything alone.
    QCoro::Task<bool> reloadAfterChange();
    // Whether History's list (the day's, or the period's) holds the session.
    bool isListedInHistory(const QString& id) const;
    void openBooksOf(const Administration& administration, std::shared_ptr<EntryStore> store);
    QCoro::Task<> expireStatus(StatusMessage message, Job job);
    // A write the store refused: "Could not <what>: <reason>." in the status and in
    // storeError(), which the panel keeps showing until a write succeeds.
    void reportFailure(const QString& what, const QString& reason);
    // The same for a tracker operation that returned false: its reason is in loadError().
    void reportTrackerFailure(const Tracker& tracker, const QString& what);
    // A write the store took ends the shown error, and the failure message that said it,
    // unless the reload after it failed.
    void storeTookWrite();
    // A failed store call of the tracker's own, such as a reload, shows until a write succeeds.
    void followTrackerError(const Tracker* tracker);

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
    int m_statusLinesShown = 0;
    // Messages set while no status line was in sight, oldest first, each with the books it
    // was said of.
    struct UnseenStatus {
        StatusMessage message;
        qint64 books;
    };
    QList<UnseenStatus> m_unseenStatus;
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

    // Timesheet hand-in
    struct WrittenTimesheet {
        double hours = 0;
        std::optional<QString> renamedFrom; // the person folder's earlier name, when it moved
        bool wasWritten = false;            // false when the file already held the text
        bool marked = false;                // sessions were marked handed in
        std::optional<StudioFolderIdentity> identity; // the studio folder as it was found
        TimesheetContent content;                     // what the sheet lists now
        std::optional<Instant> modified;              // and the file's date
        QList<TimesheetPeriod> leftAlone; // the other kind's sheets that could not be read
    };
    QCoro::Task<> autoUploadLoop(Job job);
    // The periods a pass writes, with how far the books' notes of changes went when read.
    struct PeriodsToUpload {
        QList<TimesheetPeriod> periods;
        std::int64_t notedUpTo = 0;
    };
    QCoro::Task<PeriodsToUpload> periodsToUpload();
    QCoro::Task<QList<TimesheetPeriod>> periodsMissingFromShare();
    // Writes into the chosen folder while `choice` stands (see FolderChoice).
    QCoro::Task<WrittenTimesheet> writeTimesheet(TimesheetPeriod period, bool force,
                                                 FolderChoice choice);
    std::function<void()> m_afterTimesheetWritten;
    std::function<void()> m_afterSessionsRead;
    // Turns the books' notes of changes on while hand-in is set up (comparing the sheets
    // written before once) and off otherwise.
    void followTimesheetWatch();
    struct MendedTimesheets {
        std::optional<StudioFolderIdentity> identity;
        int count = 0; // sheets written again
        // Why the comparing is not done: a sheet that cannot be read was left as it is.
        std::optional<QString> leftAlone;
    };
    QCoro::Task<> mendTimesheets();
    std::optional<qint64> m_mendingBooks; // the books whose sheets are being compared
    // The chosen studio folder with sharing on, and the folder it stands for; ended and made
    // anew whenever sharing is turned off, another folder is chosen or other books open.
    FolderChoice m_folderChoice = FolderChoice::made();
    std::optional<QString> m_folderChoiceFor;
    void followFolderChoice(bool booksOpened);
    // What the last mending of the open books in the chosen folder left alone; every pass
    // says it until the comparing is done.
    std::optional<QString> m_mendingLeftAlone;
    // The shown period's sheet as found in the folder.
    struct UploadedSheet {
        std::optional<Instant> modified;
        std::optional<TimesheetContent> content;
        bool noted = false;
    };
    QCoro::Task<UploadedSheet> uploadedSheet();
    // Whether the shown period has nothing to hand in: no finished session, and no sheet that
    // lists any. While its sheet is unread, looks at it first (uploading meanwhile) and keeps
    // what it found for History; none when that look failed, said in status(), or other books
    // were opened meanwhile.
    QCoro::Task<std::optional<bool>> nothingToHandIn();
    // Hand-in marks made for another studio folder say nothing of the chosen one: they are
    // cleared, so its periods without a sheet are handed in again.
    QCoro::Task<> followHandInFolder();

    // Export, import and opened files
    QCoro::Task<> takeInFile(QString path, qint64 take);
    // Raised to stop the read of the file being taken in.
    std::shared_ptr<std::atomic<bool>> m_stopFileRead;
    QCoro::Task<> planImport(HoursArchive archive, qint64 take);
    // Every file taken in gets the next take; importPlan was made for m_planTake against
    // the books of generation m_planBooks.
    qint64 m_fileTake = 0;
    qint64 m_planTake = -1;
    qint64 m_planBooks = -1;
    bool m_isApplyingImport = false;
    // Tests raise m_openBooks through it to stand for a switch of books.
    friend struct FilesTestAccess;

    // Studio-folder exchange and membership
    bool sharingIsSetUp() const;
    QCoro::Task<> shareLoop(Job job);
    void shareMayHaveAppeared();
    QCoro::Task<> catchUpAfterWake();
    void rememberVolumeAddress(const std::optional<QString>& address);
    // What a worker needs to tell the studio folder from a bare mount point or a link put in
    // its place before it writes there: copied at an operation's start.
    struct FolderCheck {
        std::optional<StudioFolderIdentity> remembered;
        QString address;
        std::function<Volumes()> volumes;
        std::function<bool(const QString&)> onSystemDrive;
        bool confirmed = false; // the person chose or confirmed this folder here
        // StudioFolderIdentity::require with a mount table read now; throws NotTheStudio.
        std::optional<StudioFolderIdentity> operator()(const QString& folder) const;
    };
    FolderCheck folderCheck() const;
    // Keeps the identity a pass found, while its folder is the chosen one.
    void rememberFolderIdentity(const std::optional<StudioFolderIdentity>& identity);
    std::function<Volumes()> m_volumes = &Volumes::system;
    std::function<bool(const QString&)> m_onSystemDrive = &StudioFolderIdentity::onSystemDrive;
    // The folder the person chose or confirmed in this run: taken even while it is empty.
    std::optional<QString> m_confirmedStudioFolder;
    // The last pass failed only because an empty local folder waits for confirmation.
    bool m_shareUnconfirmed = false;
    int m_exportLimit = exportLimit;
    friend struct StudioTestHooks;

    // History and period state
    // The tracked days as last read, kept while the books and the time zone stay the same:
    // reading them walks every session.
    struct TrackedDays {
        std::weak_ptr<EntryStore> store;
        EntryStore::Version version;
        QByteArray zone;
        QList<Instant> days;
    };
    std::optional<TrackedDays> m_trackedDays;
    QCoro::Task<QList<Instant>> trackedDays(std::shared_ptr<EntryStore> store, Calendar calendar);
    std::shared_ptr<SerialQueue> m_historyQueue = std::make_shared<SerialQueue>();
    // Tests hold the history's queue to keep a switch under way.
    friend struct HistoryTestHooks;
    // Puts the open session into History's lists as the tracker holds it, and a row shown open
    // that no longer is as it is stored now (ended, split or gone), without waiting for a
    // refresh: the lists never show a pause, a resume or a stop late.
    void followOpenSession();
    // Every refresh takes the next number; one shows its reads only when none taken later
    // showed theirs first.
    qint64 m_historyTake = 0;
    qint64 m_historyShown = 0;
    int m_historyReads = 0;
    // Looks up the shown period's timesheet date in the background.
    void refreshUploadedAt();
    QCoro::Task<> lookUpUploadedAt();
    std::optional<TimesheetPeriod> m_uploadedAtPeriod; // the period uploadedAt() belongs to
    std::optional<QString> m_uploadedAtFolder;         // and the studio folder it was in
    std::optional<qint64> m_uploadedAtLook;            // the books of the look under way
    std::optional<QString> m_uploadedAtLookFolder;     // and the folder it looks in
    bool m_uploadedAtLookAgain = false;                // asked again while it ran

    // Administrations
    struct OpenedStore {
        std::shared_ptr<EntryStore> store;
        // Why the database could not be opened; the store is then one in memory.
        std::optional<QString> failure;
    };
    // Safe on any thread.
    static QString databasePathIn(const QString& dataFolder, const QString& administrationId);
    // The path, with the books made owner-only before they are opened.
    static QString booksToOpenIn(const QString& dataFolder, const QString& administrationId);
    static OpenedStore openStore(const QString& dataFolder, const QString& administrationId);
    // Opening other books may migrate a large file or wait on another program's lock: the
    // returned function opens them (or hands back the open store) where it is called, which
    // for the model's operations is a worker.
    std::function<std::shared_ptr<EntryStore>()>
    booksOpener(const Administration& administration) const;
    void resetBooksState();
    // How a switch ended: its books opened, a later switch went instead (or the model went),
    // or the books being left refused to stop their session and stay open.
    enum class SwitchOutcome { opened, overtaken, refused };
    // A switch asked for; `done` wakes its caller once it ran or a later one replaced it.
    struct SwitchAsk {
        Administration target;
        Wake done;
        SwitchOutcome outcome = SwitchOutcome::overtaken;
        // Whether its opening says "Switched to"; a join says "Joined" instead.
        bool saysSwitched = true;
    };
    // Runs the switch, then the last one asked for meanwhile, until none is wanted.
    QCoro::Task<SwitchOutcome> switchBooks(Administration target, bool saysSwitched = true);
    // One switch: overtaken when the model went or a later one was asked for before the books
    // were shown.
    QCoro::Task<SwitchOutcome> openBooksFor(Administration target, bool saysSwitched);
    // Waits for the switches under way to end. False when the model went or the last switch
    // was refused, so that the books being left are still open: nothing may start in them.
    QCoro::Task<bool> switchesEnded();
    // The books open once the switches under way have ended.
    Administration booksOpenOnceSwitched() const;
    bool m_switching = false;
    bool m_switchRefused = false;
    // Those waiting in switchesEnded().
    QList<std::shared_ptr<Wake>> m_switchWaiters;
    // Raised by every choice of books the person makes (a switch, a join), so that a join
    // that waited for its folder knows whether it was overtaken.
    qint64 m_booksChoices = 0;
    std::optional<Administration> m_switchingTo;
    std::shared_ptr<SwitchAsk> m_wantedSwitch;
    // Asks that ran or were overtaken while the switches went on; their callers hear at the end.
    QList<std::shared_ptr<SwitchAsk>> m_replacedSwitches;
    std::function<void()> m_beforeBooksOpen;

    // Updates
    QCoro::Task<> updateLoop(Job job);
    QCoro::Task<> checkForUpdateIfDue();
    // Starts the installed app again once this process has ended, then quits.
    void relaunch(const QString& app);
    UpdateSource m_updateSource;

    // Search, session export and the studio report
    QCoro::Task<> searchAfterPause(QString query, SearchRange range, qint64 asked, Job job);
    // A quiet search keeps the results shown, without the searching mark, until it lands.
    QCoro::Task<> runSearch(QString query, SearchRange range, qint64 asked, bool quiet = false);
    // Search shows the books as they are: after any change since its last read, it reads
    // them again. History's refreshes and the open session's changes call it.
    void followBooksInSearch();
    // The books and their version the last search read.
    std::weak_ptr<EntryStore> m_searchedStore;
    EntryStore::Version m_searchedVersion;
    // Raised by every change of the query or range; a search shows its results only while
    // it is the last one asked for.
    qint64 m_searchAsked = 0;
    // One search at a time, in the order started, so the last one started lands last.
    std::shared_ptr<SerialQueue> m_searchQueue = std::make_shared<SerialQueue>();
    std::optional<QString> saveLocation(const QString& name, EntryExporter::Format format);
    void rememberReportPeriod(const TimesheetPeriod& period);
    // Where the report package goes: makes the folder, or says why it may not.
    static void prepareReportFolder(const QString& path);

    // Sessions, idle answers and the picker
    // What an ending wrote down.
    struct Written {
        double seconds = 0;
        bool kept = false; // a session was written down, not dropped as under a minute
        void add(const TimeEntry& entry) {
            seconds += entry.duration(Clock::now());
            kept = true;
        }
    };
    // Stops the current session and says what was written down, without refreshing the
    // history; nothing when the store refused or nothing ran.
    std::optional<Written> endSession();
    // The picker's search text trimmed of blanks (line breaks stay).
    QString pickerQuery() const;
    // Every project, the recently started first; stops once `limit` numbered ones are in.
    QList<Project> recentlyUsedProjects(qsizetype limit = -1) const;
    // Empties what was chosen for the next session, then refreshes the history.
    QCoro::Task<> afterStart();
    // Shows the start asked for under a switch until the books it starts in are open; false
    // when it was called off or replaced meanwhile, or those books did not open.
    QCoro::Task<bool> waitToStart(TimeEntry session);
    // Ends the session open in these books, without the panel's meaning of Stop under a
    // switch: the switch's own stop.
    QCoro::Task<> stopOpenSession();
    qint64 m_startAsks = 0;
    // Keeps the armed project in step with a project list read again: it takes its project's
    // new name, follows a renumbering made here, and is disarmed once its project is archived
    // or gone. One armed from a recent session while already unlisted stays as it is.
    void followArmedProject();
    // The project list as last followed.
    QList<Project> m_listedProjects;
    // A renumbering under way (old number, new number), for the list it leads to.
    std::optional<std::pair<QString, QString>> m_renumbering;
};

} // namespace vok
