#pragma once

#include "app/model/Desktop.h"

namespace vok {

// Time on a timerfd of CLOCK_BOOTTIME watched by the event loop: it keeps counting while the
// computer sleeps.
class BootClockSleeper final : public Sleeper {
public:
    QCoro::Task<> sleep(double seconds, Job job) override;
};

} // namespace vok
