#include "model/IdleRule.h"

namespace vok {

IdleRule::Action IdleRule::action(double idleSeconds, bool isRunning, bool isPaused,
                                  Instant now) const {
    if (!isRunning && !isPaused)
        return Action::nothing();
    // Stopping is tested first: it applies to a paused session too.
    if (stopAfter && *stopAfter > 0 && idleSeconds >= *stopAfter)
        return Action::stop(now - idleSeconds);
    if (isRunning && pauses && awayAfter > 0 && idleSeconds >= awayAfter)
        return Action::pause(now - idleSeconds);
    return Action::nothing();
}

} // namespace vok
