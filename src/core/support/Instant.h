#pragma once

#include <functional>

namespace vok {

// A point in time: seconds since 1970-01-01 00:00:00 UTC, with sub-second precision.
// Bit-exact with the database's REAL column, so equal moments compare equal.
using Instant = double;

// The earliest representable moment, 0001-01-01 00:00:00 UTC.
inline constexpr Instant kDistantPast = -62135769600.0;

// The Julian day number of 1970-01-01, the day instants count from.
inline constexpr long long kJulianDayOf1970 = 2440588;

// Seconds between 1970-01-01 and 2001-01-01 (UTC), for values stored relative to 2001.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

// The one seam through which the program reads the current time. Tests pin it.
class Clock {
public:
    using Source = std::function<Instant()>;

    static Instant now();
    static Instant systemNow();

    // Replaces the time source for the whole process until reset() (tests only).
    static void set(Source source);
    static void reset();
};

// Pins the clock for the life of a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(Instant fixed);
    explicit ScopedClock(Clock::Source source);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace vok
