// The studio folder: the sync loop, mounts and wakes, membership.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/model/SavedFile.h"

#include "AdministrationRegistry.h"
#include "support/Error.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>

namespace vok {

namespace {

// A pass's outcome as the worker hands it back: the summary, and the address the folder's
// drive mounts again from (worked out there, since it looks at the folder).
struct PassOutcome {
    SharedFolderSync::Summary summary;
    std::optional<QString> remountAddress;
    std::optional<StudioFolderIdentity> identity;
};

// How often the loop passes, and how long a mount or wake silences the ones after it.
constexpr double shareInterval = 60;
constexpr double wakeQuietSeconds = 5;

QString plural(int count, const QString& one, const QString& many) {
    return (count == 1 ? one : many).arg(count);
}

} // namespace

bool AppModel::sharingIsSetUp() const {
    return !m_administration.isLocalOnly() && m_settings->sharedSyncEnabled() &&
           m_settings->sharedFolder();
}

// --- The exchange pass ---

QCoro::Task<> AppModel::shareNow(bool quiet, bool force) {
    if (m_administration.isLocalOnly() || !m_store)
        co_return;
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (!folder || !m_settings->sharedSyncEnabled() || m_isSharing)
        co_return;
    setIsSharing(true);
    const qint64 books = m_openBooks;
    if (!m_sharedFolderSync)
        m_sharedFolderSync = std::make_shared<SharedFolderSync>(
            m_store, *folder, m_settings->machineId(), m_settings->machineName());
    const std::shared_ptr<SharedFolderSync> sync = m_sharedFolderSync;
    const std::function<Volumes()> volumes = m_volumes;
    QPointer<AppModel> self(this);

    auto work = [sync, force, volumes, check = folderCheck(), path = *folder] {
        // Nothing is made in a folder that is not the studio folder it was.
        const std::optional<StudioFolderIdentity> identity = check(path);
        PassOutcome result{sync->sync(force), std::nullopt, identity};
        // The drive's address is a convenience: a mount table that cannot be read leaves the
        // remembered one alone and never fails a good pass.
        try {
            if (const auto volume = volumes().volumeContaining(path))
                result.remountAddress = volume->remountAddress;
        } catch (const std::exception&) {
        }
        return result;
    };
    const std::shared_ptr<SerialQueue> queue = studioQueue(*folder);
    std::optional<PassOutcome> outcome;
    std::optional<QString> failure;
    bool unconfirmed = false;
    try {
        outcome = co_await queue->run(work);
    } catch (const std::exception& error) {
        failure = describe(error);
        unconfirmed = dynamic_cast<const StudioFolderIdentity::Unconfirmed*>(&error) != nullptr;
    }
    if (!self)
        co_return;
    if (m_openBooks != books) {
        setIsSharing(false);
        co_return;
    }
    if (m_settings->sharedFolder() != folder) {
        // Another folder was chosen while this pass looked at the old one: what it found
        // says nothing of the new one, which gets a pass of its own.
        setIsSharing(false);
        co_await shareNow(quiet, force);
        co_return;
    }
    if (failure) {
        m_shareUnconfirmed = unconfirmed;
        setShareError(*failure);
        if (!quiet)
            setStatus(StatusMessage::failure(*failure));
        setIsSharing(false);
        co_return;
    }

    const SharedFolderSync::Summary summary = outcome->summary;
    setShareSummary(summary);
    m_shareUnconfirmed = false;
    setShareError(std::nullopt);
    setLastSharedAt(Clock::now());
    rememberVolumeAddress(outcome->remountAddress);
    rememberFolderIdentity(outcome->identity);
    if (summary.tasksReceived) {
        co_await reloadTaskList();
        if (!self)
            co_return;
    }
    if (summary.projectsReceived > 0) {
        m_tracker->reload();
        if (!quiet)
            setStatus(StatusMessage::success(plural(summary.projectsReceived,
                                                    QStringLiteral("Received %1 project."),
                                                    QStringLiteral("Received %1 projects."))));
    } else if (!quiet) {
        setStatus(StatusMessage::info(
            summary.peersSeen == 0
                ? QStringLiteral("Connected, but no other computers have published yet.")
                : plural(summary.peersSeen, QStringLiteral("Up to date with %1 other computer."),
                         QStringLiteral("Up to date with %1 other computers."))));
    }
    setIsSharing(false);
}

void AppModel::rememberVolumeAddress(const std::optional<QString>& address) {
    // A local disk has no address; the one remembered from a share stays.
    if (address && *address != m_settings->sharedVolumeAddress())
        m_settings->setSharedVolumeAddress(*address);
}

AppModel::FolderCheck AppModel::folderCheck() const {
    const std::optional<QString> folder = m_settings->sharedFolder();
    return {StudioFolderIdentity::decode(m_settings->sharedFolderIdentity()),
            m_settings->sharedVolumeAddress(), m_volumes, m_onSystemDrive,
            folder && m_confirmedStudioFolder == folder};
}

std::optional<StudioFolderIdentity> AppModel::FolderCheck::operator()(const QString& folder) const {
    std::optional<Volumes> table;
    try {
        table = volumes();
    } catch (const std::exception&) {
        // An unreadable mount table leaves the drive unknown; the folder is still checked.
    }
    // A share that is down leaves its bare mount point on this computer's own disk.
    using Empty = StudioFolderIdentity::EmptyLocalFolder;
    const Empty localEmpty =
        !confirmed && onSystemDrive && onSystemDrive(folder) ? Empty::refused : Empty::taken;
    return StudioFolderIdentity::require(folder, remembered, address,
                                         table ? *table : Volumes({}, {}, QString()), localEmpty);
}

void AppModel::rememberFolderIdentity(const std::optional<StudioFolderIdentity>& identity) {
    // Only while the folder the pass looked at is still the chosen one; an unchanged identity
    // is not written again.
    if (!identity || identity->folder != m_settings->sharedFolder())
        return;
    if (StudioFolderIdentity::decode(m_settings->sharedFolderIdentity()) != identity)
        m_settings->setSharedFolderIdentity(identity->encoded());
}

void AppModel::chooseStudioFolder(const QString& path) {
    // Chosen here and now, so an empty folder is meant to become the studio. Confirmed before
    // the path is stored: whatever a change of the path starts (the loop, a hand-in) checks
    // the folder with the choice already counted.
    m_confirmedStudioFolder = AppSettings::sharedFolder(path);
    m_settings->setSharedFolderIdentity(QString());
    m_settings->setSharedVolumeAddress(QString());
    m_settings->setSharedFolderPath(path);
    m_settings->setSharedSyncEnabled(true);
    // What was found in the old folder says nothing of the new one.
    setShareSummary(std::nullopt);
    setShareError(std::nullopt);
    // The exchange object holds the folder it was made with.
    m_sharedFolderSync.reset();
}

QCoro::Task<> AppModel::confirmStudioFolder() {
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (!folder)
        co_return;
    m_confirmedStudioFolder = folder;
    QPointer<AppModel> self(this);
    co_await shareNow(false, false);
    if (!self)
        co_return;
    co_await autoUploadNow();
}

// --- The loop ---

void AppModel::startSharing() {
    m_shareTicker.cancel();
    m_shareTicker = Job();
    if (!sharingIsSetUp()) {
        setShareSummary(std::nullopt);
        setShareError(std::nullopt);
        return;
    }
    m_shareTicker = Job::make();
    letRunOn(shareLoop(m_shareTicker));
}

QCoro::Task<> AppModel::shareLoop(Job job) {
    QPointer<AppModel> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_desktop.sleeper;
    while (self && !job.isCancelled()) {
        co_await self->shareNow(true, false);
        if (!self || job.isCancelled())
            co_return;
        co_await sleeper->sleep(shareInterval, job);
    }
}

// --- Mounts and wakes ---

void AppModel::watchForShare() {
    if (m_watchingShare)
        return;
    m_watchingShare = true;
    // The model is the receiver, so the connections end with it.
    connect(m_desktop.workspace.get(), &Workspace::didMount, this, &AppModel::shareMayHaveAppeared);
    connect(m_desktop.workspace.get(), &Workspace::didWake, this, &AppModel::shareMayHaveAppeared);
}

void AppModel::shareMayHaveAppeared() {
    if (!m_settings->sharedSyncEnabled() || !m_settings->sharedFolder())
        return;
    const Instant now = Clock::now();
    // A burst of mounts and wakes gets one catch-up: the first.
    if (m_lastShareWake && now - *m_lastShareWake < wakeQuietSeconds)
        return;
    m_lastShareWake = now;
    // The hand-in pass that follows also writes the timesheets missing from the folder.
    m_lastReconcileAt = std::nullopt;
    letRunOn(catchUpAfterWake());
}

QCoro::Task<> AppModel::catchUpAfterWake() {
    QPointer<AppModel> self(this);
    co_await shareNow(true, false);
    if (!self)
        co_return;
    co_await autoUploadNow();
}

// --- The studio drive and the diagnosis ---

void AppModel::connectStudioDrive() {
    const QUrl address(m_settings->sharedVolumeAddress(), QUrl::StrictMode);
    if (!address.isValid() || address.isEmpty() ||
        !StudioInvite::networkSchemes().contains(address.scheme().toLower()))
        return;
    m_desktop.workspace->connectDrive(address);
}

QCoro::Task<std::optional<FolderDiagnosis>> AppModel::folderDiagnosis() {
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (connection().kind != Connection::Kind::shareUnreachable || !folder)
        co_return std::nullopt;
    const std::function<Volumes()> volumes = m_volumes;
    auto work = [volumes, path = *folder] {
        // A drive that is not connected shows as a missing entry of the volume folder that
        // holds the studio folder; elsewhere only the folder itself is looked at.
        const QStringList roots = volumes().roots();
        QString root;
        for (const QString& candidate : roots) {
            const QString prefix = candidate.endsWith(u'/') ? candidate : candidate + u'/';
            if (path.startsWith(prefix) && candidate.size() > root.size())
                root = candidate;
        }
        if (root.isEmpty())
            root = roots.value(0, QStringLiteral("/media"));
        return FolderDiagnosis::diagnose(path, root);
    };
    const std::shared_ptr<SerialQueue> queue = studioQueue(*folder);
    co_return co_await queue->run(work);
}

// --- Membership ---

QCoro::Task<> AppModel::disconnectStudioFolder() {
    m_settings->setSharedFolderPath(QString());
    m_settings->setSharedSyncEnabled(false);
    m_sharedFolderSync.reset();
    setShareSummary(std::nullopt);
    setShareError(std::nullopt);
    setLastAutoUploadAt(std::nullopt);
    setAutoUploadError(std::nullopt);
    setStudio(std::nullopt);
    setStudioError(std::nullopt);
    applySettingsChange();
    setStatus(StatusMessage::success(
        QStringLiteral("%1 is on this computer only now.").arg(m_administration.name)));
    co_return;
}

void AppModel::applySettingsChange() {
    m_tracker->setMachineName(m_settings->machineName());
    // The exchange object holds the folder, machine id and name it was made with.
    m_sharedFolderSync.reset();
    startSharing();
    startAutoUpload();
}

QCoro::Task<std::optional<StudioInvite>> AppModel::makeInvite() {
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (m_administration.isLocalOnly() || !folder)
        co_return std::nullopt;
    const std::function<Volumes()> volumes = m_volumes;
    auto work = [volumes, administration = m_administration, path = *folder,
                 uploadsHours = m_settings->autoUploadEnabled(),
                 invitedBy = m_settings->machineName()] {
        return StudioInvite::make(administration, path, uploadsHours, invitedBy, volumes());
    };
    const std::shared_ptr<SerialQueue> queue = studioQueue(*folder);
    co_return co_await queue->run(work);
}

QCoro::Task<std::optional<QString>> AppModel::saveInvite(StudioInvite invite, QString path) {
    auto work = [invite, path]() -> std::optional<QString> {
        try {
            writeFileAtomically(path, invite.encoded());
        } catch (const std::exception& error) {
            return describe(error);
        }
        return std::nullopt;
    };
    co_return co_await onWorker(work);
}

QCoro::Task<> AppModel::join(StudioInvite invite, QString name) {
    // Where the invited folder is mounted here is looked for first: it may touch a share.
    QPointer<AppModel> self(this);
    // Books chosen while the folder is looked for win: the join then opens nothing.
    const qint64 choice = ++m_booksChoices;
    const std::function<Volumes()> volumes = m_volumes;
    auto work = [volumes, invite] { return invite.folderHere(volumes()); };
    const std::shared_ptr<SerialQueue> queue = studioQueue(invite.folderPath);
    const std::optional<QString> folderHere = co_await queue->run(work);
    if (!self)
        co_return;

    const Administration administration{
        .id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        .name = invite.name,
        .numbering = invite.numbering,
        .keepsLocal = false};
    // Listed and saved first: the new settings read from the saved list that the books may
    // share.
    addAdministration(administration);

    AppSettings settings(administration.id, m_defaults);
    const QString machineName = name.trimmed();
    if (!machineName.isEmpty())
        settings.setMachineName(machineName);
    settings.setSharedFolderPath(folderHere.value_or(invite.folderPath));
    settings.setSharedVolumeAddress(invite.volumeAddress.value_or(QString()));
    settings.setSharedSyncEnabled(true);
    settings.setAutoUploadEnabled(invite.uploadsHours);
    AdministrationRegistry::completeSetup(*m_defaults);
    setPendingInvite(std::nullopt);
    setInviteError(std::nullopt);

    const QString overtaken =
        QStringLiteral("Joined %1. %2 stays open, as it was chosen meanwhile.");
    if (m_booksChoices != choice) {
        // Said once those books are open, so that no "Switched to" comes after it.
        co_await switchesEnded();
        if (self)
            setStatus(
                StatusMessage::info(overtaken.arg(administration.name, m_administration.name)));
        co_return;
    }
    // One message for the join: "Joined", never "Switched to" just before it.
    const SwitchOutcome outcome = co_await switchBooks(administration, false);
    if (!self)
        co_return;
    switch (outcome) {
    case SwitchOutcome::opened:
        setStatus(StatusMessage::success(QStringLiteral("Joined %1.").arg(administration.name)));
        break;
    case SwitchOutcome::overtaken:
        setStatus(StatusMessage::info(overtaken.arg(administration.name, m_administration.name)));
        break;
    case SwitchOutcome::refused:
        // The panel keeps the store's reason.
        setStatus(StatusMessage::failure(
            QStringLiteral("Joined %1. %2 stays open, as its session could not be stopped.")
                .arg(administration.name, m_administration.name)));
        break;
    }
}

} // namespace vok
