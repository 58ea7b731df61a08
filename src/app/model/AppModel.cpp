#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"

#include "AdministrationRegistry.h"
#include "platform/OwnerOnly.h"
#include "support/Calendar.h"
#include "support/Error.h"

#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace vok {

AppModel::AppModel(std::shared_ptr<Defaults> defaults, Desktop desktop, QString dataFolder,
                   QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
    , m_desktop(desktop.completed())
    , m_dataFolder(std::move(dataFolder))
    , m_isSharing(false)
    , m_isCheckingForUpdate(false)
    , m_isInstallingUpdate(false)
    , m_historyScope(HistoryScope::day)
    , m_historyLayout(HistoryLayout::list)
    , m_period(TimesheetPeriod::current(TimesheetPeriod::Kind::week))
    , m_isUploading(false)
    , m_windowSection(MainWindowSection::history)
    , m_sheetLooked(false)
    , m_periodNoted(false)
    , m_historyDay(Calendar::current().startOfDay(Clock::now()))
    , m_inviteRequests(0)
    , m_wantsInvitation(false)
    , m_isPlanningImport(false)
    , m_importChoices(false, false, true)
    , m_isReadingStudio(false)
    , m_reportKind(TimesheetPeriod::Kind::month)
    , m_searchRange(SearchRange::threeMonths)
    , m_isSearching(false)
    , m_isSearchIndexPreparing(false)
    , m_rememberedWeek(TimesheetPeriod::current(TimesheetPeriod::Kind::week))
    , m_rememberedMonth(TimesheetPeriod::current(TimesheetPeriod::Kind::month))
    , m_rememberedYear(TimesheetPeriod::current(TimesheetPeriod::Kind::year)) {
    m_administrations = AdministrationRegistry::administrations(*m_defaults);
    const Administration current = AdministrationRegistry::currentAdministration(*m_defaults);
    OpenedStore opened = openStore(m_dataFolder, current.id);
    openBooksOf(current, std::move(opened.store));
    m_startupError =
        opened.failure
            ? std::optional<QString>(
                  QStringLiteral("Could not open ~/.local/share/Vok. Tracking to a temporary "
                                 "database that will not survive a quit. (%1)")
                      .arg(*opened.failure))
            : std::nullopt;
}

AppModel::~AppModel() {
    // Loops hold the model weakly: wake them so they see it gone and end.
    for (const Job& job : {m_statusTimeout, m_midnightTask, m_shareTicker, m_autoUploadTicker,
                           m_updateTicker, m_searchTask})
        job.cancel();
    // A switch still waiting for its turn gets none.
    if (m_wantedSwitch)
        m_wantedSwitch->done.finish();
    for (const std::shared_ptr<SwitchAsk>& ask : std::as_const(m_replacedSwitches))
        ask->done.finish();
    for (const std::shared_ptr<Wake>& waiting : std::as_const(m_switchWaiters))
        waiting->finish();
}

QString AppModel::databasePath(const QString& administrationId) const {
    return databasePathIn(m_dataFolder, administrationId);
}

QString AppModel::databasePathIn(const QString& dataFolder, const QString& administrationId) {
    QString path;
    if (dataFolder.isEmpty()) {
        path = EntryStore::url(administrationId);
    } else {
        std::error_code failure;
        if (std::filesystem::create_directories(dataFolder.toStdString(), failure))
            OwnerOnly::tighten(dataFolder);
        if (failure)
            throw FileError(QStringLiteral("Could not make"), dataFolder, failure.value());
        path = EntryStore::url(administrationId, dataFolder);
    }
    return path;
}

QString AppModel::booksToOpenIn(const QString& dataFolder, const QString& administrationId) {
    const QString path = databasePathIn(dataFolder, administrationId);
    // The books are the person's alone: made owner-only before SQLite makes them, as the
    // journals it makes take their mode, and tightened when an older Vok made them wider.
    OwnerOnly::makeFile(path);
    for (const char* journal : {"-wal", "-shm", "-journal"})
        OwnerOnly::tighten(path + QLatin1String(journal));
    return path;
}

AppModel::OpenedStore AppModel::openStore(const QString& dataFolder,
                                          const QString& administrationId) {
    try {
        return {std::make_shared<EntryStore>(booksToOpenIn(dataFolder, administrationId)),
                std::nullopt};
    } catch (const std::exception& error) {
        return {std::make_shared<EntryStore>(QStringLiteral(":memory:")), describe(error)};
    }
}

void AppModel::openBooksOf(const Administration& administration,
                           std::shared_ptr<EntryStore> store) {
    m_administration = administration;
    m_settings = std::make_shared<AppSettings>(administration.id, m_defaults);
    m_store = std::move(store);
    m_tracker = std::make_shared<Tracker>(m_store, m_settings->machineName());
    m_listedProjects.clear();
    // A tracker of books closed since may still reload for an operation that outlives them.
    connect(m_tracker.get(), &Tracker::projectsChanged, this, [this, tracker = m_tracker.get()] {
        if (tracker == m_tracker.get())
            followArmedProject();
    });
    // An operation still running on the old books may hold their tracker on: only the open
    // one speaks for the panel.
    const Tracker* openTracker = m_tracker.get();
    connect(openTracker, &Tracker::loadErrorChanged, this,
            [this, openTracker] { followTrackerError(openTracker); });
    connect(openTracker, &Tracker::currentChanged, this, [this, openTracker] {
        if (openTracker == m_tracker.get())
            followOpenSession();
    });
    // A pass under way writes nothing more once its folder is no longer the one chosen.
    followFolderChoice(true);
    for (auto changed :
         {&AppSettings::sharedFolderPathChanged, &AppSettings::sharedSyncEnabledChanged})
        connect(m_settings.get(), changed, this, [this, settings = m_settings.get()] {
            if (settings == m_settings.get())
                followFolderChoice(false);
        });
    setStoreError(std::nullopt);
}

void AppModel::followFolderChoice(bool booksOpened) {
    const std::optional<QString> chosen =
        m_settings->sharedSyncEnabled() ? m_settings->sharedFolder() : std::nullopt;
    if (!booksOpened && chosen == m_folderChoiceFor)
        return;
    m_folderChoice.end();
    m_folderChoice = FolderChoice::made();
    m_folderChoiceFor = chosen;
}

QCoro::Task<> AppModel::bootstrap() {
    if (!m_store)
        co_return;
    QPointer<AppModel> self(this);
    AdministrationRegistry::saveAdministrations(m_administrations, *m_defaults);
    // The running session first: the tray item may reach the bar while the task list and the
    // history are read, and it must show the clock from its first appearance.
    m_tracker->reload();
    co_await reloadTaskList();
    if (!self)
        co_return;
    co_await refreshHistory();
    if (!self)
        co_return;
    startSharing();
    startAutoUpload();
    watchForShare();
    startUpdateChecks();
    watchForMidnight();
}

std::shared_ptr<SerialQueue> AppModel::studioQueue(const QString& folder) {
    std::shared_ptr<SerialQueue>& queue = m_studioQueues[folder];
    if (!queue)
        queue = std::make_shared<SerialQueue>(true);
    return queue;
}

// --- Failures of the store ---

void AppModel::reportFailure(const QString& what, const QString& reason) {
    const QString text = StatusMessage::couldNot(what, reason);
    setStoreError(text);
    setStatus(StatusMessage::failure(text));
}

void AppModel::reportTrackerFailure(const Tracker& tracker, const QString& what) {
    reportFailure(what, tracker.loadError().value_or(QString()));
}

void AppModel::storeTookWrite() {
    if (m_tracker->loadError())
        return;
    // The refusal still shown is untrue now that a write went through.
    const auto untrue = [this](const StatusMessage& message) {
        return m_storeError && message.kind == StatusMessage::Kind::failure &&
               message.text == *m_storeError;
    };
    if (m_status && untrue(*m_status))
        setStatus(std::nullopt);
    m_unseenStatus.removeIf([&](const UnseenStatus& unseen) { return untrue(unseen.message); });
    setStoreError(std::nullopt);
}

void AppModel::followTrackerError(const Tracker* tracker) {
    // Cleared only by a write that succeeds: a read that works says nothing about writing.
    if (tracker == m_tracker.get() && tracker->loadError())
        setStoreError(StatusMessage::couldNot(QStringLiteral("read or write the books"),
                                              *tracker->loadError()));
}

// --- Setters that act when they are written ---

void AppModel::setStatus(const std::optional<StatusMessage>& value) {
    const bool changed = !(m_status == value);
    m_status = value;
    if (changed)
        Q_EMIT statusChanged();
    if (!value)
        return;
    // Nobody sees or hears it yet: it is set again when a status line comes into sight. The
    // newest few are enough for a reader; the rest are long stale.
    if (m_statusLinesShown == 0) {
        m_unseenStatus.append({*value, m_openBooks});
        constexpr qsizetype kUnseenKept = 8;
        if (m_unseenStatus.size() > kUnseenKept)
            m_unseenStatus.remove(0, m_unseenStatus.size() - kUnseenKept);
    }
    m_statusTimeout.cancel();
    m_statusTimeout = Job::make();
    letRunOn(expireStatus(*value, m_statusTimeout));
}

void AppModel::setStatusLineShown(bool shown) {
    m_statusLinesShown = std::max(0, m_statusLinesShown + (shown ? 1 : -1));
    if (m_statusLinesShown == 0 || m_unseenStatus.isEmpty())
        return;
    // Each in turn, even the one still current: a line says each new message it is told of.
    for (UnseenStatus& unseen : std::exchange(m_unseenStatus, {})) {
        // Other books' sessions are not these books' to bring back.
        if (unseen.books != m_openBooks)
            unseen.message.undoableDeletions.clear();
        m_status = unseen.message;
        Q_EMIT statusChanged();
    }
    m_statusTimeout.cancel();
    m_statusTimeout = Job::make();
    letRunOn(expireStatus(*m_status, m_statusTimeout));
}

QCoro::Task<> AppModel::expireStatus(StatusMessage message, Job job) {
    QPointer<AppModel> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_desktop.sleeper;
    co_await sleeper->sleep(
        message.undoableDeletions.isEmpty() ? statusSeconds : undoableStatusSeconds, job);
    // A cancelled wait ends early: the message was set anew, maybe the same one.
    if (self && !job.isCancelled() && self->m_status && self->m_status->id == message.id)
        self->setStatus(std::nullopt);
}

void AppModel::setReportKind(const TimesheetPeriod::Kind& value) {
    if (value != m_reportKind)
        setStudioError(std::nullopt);
    assign(m_reportKind, value, &AppModel::reportKindChanged);
}

void AppModel::setSearchQuery(const QString& value) {
    assign(m_searchQuery, value, &AppModel::searchQueryChanged);
    rerunSearch();
}

void AppModel::setSearchRange(const SearchRange& value) {
    assign(m_searchRange, value, &AppModel::searchRangeChanged);
    rerunSearch();
}

// clang-format off
#define VOK_MODEL_SETTER_plain(Type, name, Name) \
    void AppModel::set##Name(const Type& value) { assign(m_##name, value, &AppModel::name##Changed); }
#define VOK_MODEL_SETTER_custom(Type, name, Name)
#define VOK_MODEL_SETTER(Type, name, Name, setter) VOK_MODEL_SETTER_##setter(Type, name, Name)
VOK_MODEL_STATE(VOK_MODEL_SETTER)
// clang-format on

// --- The connection ---

Connection AppModel::connection() const {
    if (m_administration.isLocalOnly() || !m_settings->sharedSyncEnabled() ||
        !m_settings->sharedFolder())
        return Connection::localOnly();
    if (m_shareError)
        return Connection::unreachable(*m_shareError);
    // Nothing is claimed before a pass of these books has answered.
    if (!m_shareSummary)
        return Connection::checking();
    return Connection::reachable(m_shareSummary ? m_shareSummary->peersSeen : 0);
}

// --- Help actions ---

void AppModel::openHelp(const QString& topicId) {
    setHelpTopic(topicId);
    setWindowSection(MainWindowSection::help);
}

void AppModel::perform(HelpAction action) {
    switch (HelpAction::Value(action)) {
    case HelpAction::studioSettings:
        setWindowSection(MainWindowSection::studio);
        break;
    case HelpAction::administrations:
        setWindowSection(MainWindowSection::administrations);
        break;
    case HelpAction::saveInvitation:
        setWindowSection(MainWindowSection::studio);
        setWantsInvitation(true);
        break;
    case HelpAction::projects:
        setWindowSection(MainWindowSection::projects);
        break;
    case HelpAction::tasks:
        setWindowSection(MainWindowSection::tasks);
        break;
    case HelpAction::personal:
        setWindowSection(MainWindowSection::personal);
        break;
    case HelpAction::history:
        setWindowSection(MainWindowSection::history);
        break;
    case HelpAction::checkForUpdate:
        setWindowSection(MainWindowSection::general);
        letRunOn(checkForUpdate());
        break;
    case HelpAction::shareNow:
        letRunOn(shareNow(false, true));
        break;
    case HelpAction::exportForAnotherMac:
        letRunOn(exportHours());
        break;
    case HelpAction::importFile:
        chooseFileToOpen();
        break;
    }
}

} // namespace vok
