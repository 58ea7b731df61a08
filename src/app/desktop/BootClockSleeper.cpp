/*
 * Suspends the calling coroutine on a Wake that the kernel timer or the job's cancellation
 * finishes.
 */
#include "app/desktop/BootClockSleeper.h"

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
        // A zero it_value would disarm the timer and leave the wait without an end, so zero,
        // negative and non-finite times become 1 ms. A wait of 2.5 gives tv_sec 2 and tv_nsec
        // 500000000.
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

} // namespace vok
