// Update checks, install and relaunch.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"

#include "support/Error.h"
#include "update/UpdateInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace vok {

namespace {

// The loop wakes hourly but checks only once a day has passed, so a failed or skipped check is
// tried again about an hour later, not the next day.
constexpr double kLoopSeconds = 3600;
constexpr double kCheckEverySeconds = 86400;

// The installed app folder's Info.json; absent when it cannot be read as an object.
std::optional<QJsonObject> bundleInfo(const QString& app) {
    QFile file(app + QStringLiteral("/Info.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 64 KiB is read. A file cut off there no longer parses as an object, so it counts as
    // absent.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(64 * 1024));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<UpdateChecker::Available> check(const AppModel::UpdateSource& source,
                                              const QString& version) {
    return UpdateChecker(source.session, source.server).check(version);
}

} // namespace

std::optional<QString> AppModel::appFolder() const {
    // A folder named in the update source is taken as it is, without looking for Info.json.
    if (!m_updateSource.appFolder.isEmpty())
        return m_updateSource.appFolder;
    // Installed, the executable is Vok.app/bin/vok; run from a build tree it is no app.
    const QString folder =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    if (!QFileInfo::exists(folder + QStringLiteral("/Info.json")))
        return std::nullopt;
    return folder;
}

// Read from disk on each call, so it tells what lies in the app folder, which after an install may
// be newer than the running process. An app folder without a readable version string gives "0",
// not the built-in version.
QString AppModel::currentVersion() const {
    const std::optional<QString> app = appFolder();
    if (!app)
        return QStringLiteral(VOK_VERSION);
    const std::optional<QJsonObject> info = bundleInfo(*app);
    const QJsonValue version =
        info ? info->value(QStringLiteral("CFBundleShortVersionString")) : QJsonValue();
    return version.isString() ? version.toString() : QStringLiteral("0");
}

// Unlike checkForUpdateIfDue, this clears the earlier result first and shows a failure. It leaves
// m_lastUpdateCheck alone, so it does not put off the loop's next check.
QCoro::Task<> AppModel::checkForUpdate() {
    if (m_isCheckingForUpdate)
        co_return;
    QPointer<AppModel> self(this);
    setIsCheckingForUpdate(true);
    setAvailableUpdate(std::nullopt);
    setUpdateError(std::nullopt);
    setCheckedForUpdateAt(std::nullopt);

    // The worker gets copies, since the model may be destroyed while it runs.
    const UpdateSource source = m_updateSource;
    const QString version = currentVersion();
    std::optional<UpdateChecker::Available> found;
    std::optional<QString> failure;
    try {
        auto checkingWork = [source, version] { return check(source, version); };
        auto checking = onWorker(checkingWork);
        found = co_await checking;
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    if (failure) {
        setUpdateError(failure);
    } else {
        setAvailableUpdate(found);
        setCheckedForUpdateAt(Clock::now());
    }
    // Reached on success and failure alike: a flag left set would block this check and the loop's.
    setIsCheckingForUpdate(false);
}

// May be called again: the old loop is cancelled before a new one starts. m_lastUpdateCheck stays,
// so a restart brings no check forward.
void AppModel::startUpdateChecks() {
    m_updateTicker.cancel();
    m_updateTicker = Job();
    if (!m_settings->checksForUpdates())
        return;
    m_updateTicker = Job::make();
    letRunOn(updateLoop(m_updateTicker));
}

QCoro::Task<> AppModel::updateLoop(Job job) {
    // Holds the model weakly: the loop never keeps it alive.
    QPointer<AppModel> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_desktop.sleeper;
    while (self && !job.isCancelled()) {
        co_await self->checkForUpdateIfDue();
        // The model or the job may have ended during the check, so both are tested again before
        // sleeping.
        if (!self || job.isCancelled())
            co_return;
        co_await sleeper->sleep(kLoopSeconds, job);
    }
}

QCoro::Task<> AppModel::checkForUpdateIfDue() {
    const Instant now = Clock::now();
    // A clock set back makes the time since negative: still not due.
    if (m_lastUpdateCheck && now - *m_lastUpdateCheck < kCheckEverySeconds)
        co_return;
    // Tested before the time is noted: a wake skipped here does not count as a check.
    if (m_isCheckingForUpdate || m_isInstallingUpdate)
        co_return;
    QPointer<AppModel> self(this);
    // Noted before the wait, so a second call during the check finds nothing due;
    // m_isCheckingForUpdate is not set on this path.
    m_lastUpdateCheck = now;

    const UpdateSource source = m_updateSource;
    const QString version = currentVersion();
    std::optional<UpdateChecker::Available> found;
    bool failed = false;
    try {
        auto checkingWork = [source, version] { return check(source, version); };
        auto checking = onWorker(checkingWork);
        found = co_await checking;
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // Shown nowhere; the next wake tries again.
        m_lastUpdateCheck.reset();
        co_return;
    }
    setAvailableUpdate(found);
    setCheckedForUpdateAt(Clock::now());
}

void AppModel::revealUpdate() {
    if (m_availableUpdate)
        m_desktop.workspace->openUrl(m_availableUpdate->package);
}

QCoro::Task<> AppModel::installUpdate() {
    if (!m_availableUpdate || m_isInstallingUpdate)
        co_return;
    QPointer<AppModel> self(this);
    setIsInstallingUpdate(true);
    setUpdateError(std::nullopt);

    const std::optional<QString> app = appFolder();
    const UpdateSource source = m_updateSource;
    // Copied, because a check running meanwhile may clear or replace m_availableUpdate.
    const UpdateChecker::Available update = *m_availableUpdate;
    std::optional<QString> failure;
    if (!app) {
        failure = UpdateInstaller::InstallError::cannotReplace(
                      QStringLiteral("Vok is not running from an installed Vok.app folder, so it "
                                     "cannot replace itself."))
                      .description();
    } else {
        try {
            auto installingWork = [source, update, app] {
                UpdateInstaller installer(source.session);
                installer.setServer(source.server);
                if (source.trustedKeys)
                    installer.setTrustedKeys(*source.trustedKeys);
                installer.setTemporaryFolder(source.temporaryFolder);
                installer.install(update, *app);
            };
            auto installing = onWorker(installingWork);
            co_await installing;
        } catch (const std::exception& error) {
            failure = describe(error);
        }
    }
    if (!self)
        co_return;
    // Without an app folder a failure is always set, so app holds a value when relaunch is
    // reached.
    if (failure)
        setUpdateError(failure);
    else
        relaunch(*app);
    setIsInstallingUpdate(false);
}

// Info.json is read again after the install, so the executable is the one the new files name.
void AppModel::relaunch(const QString& app) {
    const std::optional<QJsonObject> info = bundleInfo(app);
    const QJsonValue executable =
        info ? info->value(QStringLiteral("CFBundleExecutable")) : QJsonValue();
    // Only a path inside the app folder is started.
    QString relative = executable.isString() ? QDir::cleanPath(executable.toString()) : QString();
    // The path was cleaned first, so "bin/../../x" has become "../x" and is caught by its leading
    // dot. Rejected, missing or empty names fall back to bin/vok.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(u'.'))
        relative = QStringLiteral("bin/vok");
    // Quits only once the relaunch is arranged; otherwise the app stays open and the message below
    // asks for a restart by hand.
    if (m_desktop.relauncher->relaunchAfterExit(QDir(app).filePath(relative))) {
        m_desktop.relauncher->quit();
        return;
    }
    setUpdateError(
        QStringLiteral("Installed. Quit Vok and open it again to start the new version."));
}

} // namespace vok
