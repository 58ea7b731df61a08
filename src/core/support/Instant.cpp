/*
 * Clock::now() answers from one process-wide source behind a mutex: the one installed with set(),
 * or the system clock while there is none.
 */
#include "support/Instant.h"

#include <chrono>
#include <mutex>

namespace vok {
namespace {

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

Clock::Source& source() {
    static Clock::Source s;
    return s;
}

} // namespace

Instant Clock::systemNow() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    return duration_cast<duration<double>>(since).count();
}

Instant Clock::now() {
    // The lock is held while the source runs, so a source must not call now(), set() or reset()
    // itself.
    std::lock_guard lock(sourceMutex());
    return source() ? source()() : systemNow();
}

void Clock::set(Source s) {
    std::lock_guard lock(sourceMutex());
    source() = std::move(s);
}

void Clock::reset() {
    set(nullptr);
}

ScopedClock::ScopedClock(Instant fixed) {
    Clock::set([fixed] { return fixed; });
}
ScopedClock::ScopedClock(Clock::Source s) {
    Clock::set(std::move(s));
}
ScopedClock::~ScopedClock() {
    // Restores the system clock, not a source that was set before this scope.
    Clock::reset();
}

} // namespace vok
