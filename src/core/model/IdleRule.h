#pragma once

#include "support/Instant.h"

#include <optional>

namespace vok {

// What to do with a session when the keyboard and mouse have been left alone.
struct IdleRule {
    // What the rule asks for; pause and stop carry the moment the idle period began.
    struct Action {
        enum class Kind { pause, stop, nothing };

        Kind kind = Kind::nothing;
        Instant since = 0;

        static Action pause(Instant since) { return {Kind::pause, since}; }
        static Action stop(Instant since) { return {Kind::stop, since}; }
        static Action nothing() { return {}; }

        // The moment only counts for pause and stop.
        bool operator==(const Action& other) const {
            return kind == other.kind && (kind == Kind::nothing || since == other.since);
        }
    };

    double awayAfter = 0; // seconds; 0 or less switches pausing off
    bool pauses = false;
    std::optional<double> stopAfter; // seconds; absent, 0 or less switches stopping off

    IdleRule() = default;
    IdleRule(double awayAfter, bool pauses, std::optional<double> stopAfter = std::nullopt)
        : awayAfter(awayAfter)
        , pauses(pauses)
        , stopAfter(stopAfter) {}

    Action action(double idleSeconds, bool isRunning, bool isPaused, Instant now) const;

    bool operator==(const IdleRule& other) const = default;
};

} // namespace vok
