/*
 * Completes the names typed in save panels and fills the gaps in a set of desktop services. The
 * fallbacks answer as a desktop would that refuses: dialogs report a cancel, addresses and
 * relaunches report false. Only the sleeper does real work, since loops that sleep on it need time
 * to pass.
 */
#include "app/model/Desktop.h"

#include "app/model/Wake.h"

#include <QFileInfo>

namespace vok {

QString FileDialogs::withDefaultSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty())
        return path;
    const QString name = QFileInfo(path).fileName();
    // Case is ignored, so "Hours.VOK" stays as it is instead of becoming "Hours.VOK.vok".
    if (name.endsWith(u'.' + suffix, Qt::CaseInsensitive))
        return path;
    // A typed final dot is reused: with "vok", both "hours" and "hours." become "hours.vok".
    return path + (name.endsWith(u'.') ? suffix : u'.' + suffix);
}

QString FileDialogs::vokFilesFilter() {
    return QStringLiteral("Vok files (*.vok)");
}

namespace {

// Time on a plain Qt timer, for models made without a desktop (tools, benchmarks).
class TimerSleeper final : public Sleeper {
public:
    QCoro::Task<> sleep(double seconds, Job job) override {
        // A job emits its cancel signal only once, so one cancelled earlier must return here
        // rather than wait for it.
        if (job.isCancelled())
            co_return;
        Wake wake;
        wake.finishWhenCancelled(job);
        wake.finishAfter(seconds);
        co_await wake.finished();
    }
};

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

Desktop Desktop::completed() const {
    // The copy shares the services already set; only null ones are replaced, and the original
    // keeps its gaps.
    Desktop d = *this;
    if (!d.sleeper)
        d.sleeper = std::make_shared<TimerSleeper>();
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
