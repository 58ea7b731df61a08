#include "app/model/Desktop.h"

#include "app/model/Wake.h"
#include "support/Fd.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>

#include <sys/timerfd.h>

#include <cmath>

namespace vok {

QCoro::Task<> BootClockSleeper::sleep(double seconds, Job job) {
    if (job.isCancelled())
        co_return;
    Wake wake;
    wake.finishWhenCancelled(job);
    Fd timer(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    std::unique_ptr<QSocketNotifier> notifier;
    if (timer.get() >= 0) {
        const double wait = std::isfinite(seconds) ? std::max(seconds, 0.001) : 0.001;
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(wait);
        when.it_value.tv_nsec = static_cast<long>((wait - std::floor(wait)) * 1e9);
        ::timerfd_settime(timer.get(), 0, &when, nullptr);
        notifier = std::make_unique<QSocketNotifier>(timer.get(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &wake, &Wake::finish);
    } else {
        wake.finishAfter(seconds);
    }
    co_await wake.finished();
}

QString FileDialogs::withDefaultSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty())
        return path;
    const QString name = QFileInfo(path).fileName();
    if (name.endsWith(u'.' + suffix, Qt::CaseInsensitive))
        return path;
    return path + (name.endsWith(u'.') ? suffix : u'.' + suffix);
}

QString FileDialogs::vokFilesFilter() {
    return QStringLiteral("Vok files (*.vok)");
}

namespace {

class SilentSounds final : public Sounds {
public:
    void play(Sound) override {}
};

class NoDialogs final : public FileDialogs {
public:
    std::optional<QString> chooseSaveFile(const Request&) override { return std::nullopt; }
    std::optional<QString> chooseOpenFile(const Request&) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const Request&) override { return std::nullopt; }
};

// Cannot relaunch; the model then asks the user to start the new version.
class NoRelauncher final : public Relauncher {
public:
    bool relaunchAfterExit(const QString&) override { return false; }
    void quit() override {}
};

class QuietWorkspace final : public Workspace {
public:
    void reveal(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }
    void connectDrive(const QUrl&) override {}
};

} // namespace

ShellRelauncher::ShellRelauncher(qint64 processId)
    : m_processId(processId > 0 ? processId : QCoreApplication::applicationPid()) {}

bool ShellRelauncher::relaunchAfterExit(const QString& executable) {
    // The executable's path reaches the script as $0, never as script text.
    const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do /bin/sleep 0.2; "
                                          "done; exec \"$0\"")
                               .arg(m_processId);
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), script, executable});
}

void ShellRelauncher::quit() {
    QCoreApplication::quit();
}

Desktop Desktop::completed() const {
    Desktop d = *this;
    if (!d.sleeper)
        d.sleeper = std::make_shared<BootClockSleeper>();
    if (!d.sounds)
        d.sounds = std::make_shared<SilentSounds>();
    if (!d.dialogs)
        d.dialogs = std::make_shared<NoDialogs>();
    if (!d.workspace)
        d.workspace = std::make_shared<QuietWorkspace>();
    if (!d.relauncher)
        d.relauncher = std::make_shared<NoRelauncher>();
    return d;
}

} // namespace vok
