#include "app/model/Desktop.h"

#include "app/model/Wake.h"
#include "support/Fd.h"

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

class QuietWorkspace final : public Workspace {
public:
    void reveal(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }
    void connectDrive(const QUrl&) override {}
};

} // namespace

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
    return d;
}

} // namespace vok
