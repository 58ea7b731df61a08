#pragma once

// One computer tracking on virtual time, restarted at will, and the sentences it says when a
// session ends or time away comes off: what the tests of whole sessions share.

#include "Fixtures.h"
#include "ModelHarness.h"

#include "model/DurationText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace vok::testing {

// Spans of time worked.
struct Span {
    Instant from = 0;
    Instant to = 0;
};
inline double lengthOf(const std::vector<Span>& spans, Instant from = -1e18, Instant to = 1e18) {
    double total = 0;
    for (const Span& span : spans)
        total += std::max(0.0, std::min(span.to, to) - std::max(span.from, from));
    return total;
}

// One computer whose program may be restarted: a restart makes the model anew on the same
// books and does what a start-up does for the session, a reload and the midnight pass.
struct Desk {
    explicit Desk(Instant start)
        : time(std::make_shared<VirtualTime>(start)) {
        addProjects(*model, {kFacade});
    }
    void to(Instant moment) { time->advance(moment - time->now()); }
    void restart(bool quick = false) { restartAfter({}, quick); }
    // A restart with a change to the books' file while the program is closed.
    void restartAfter(const std::function<void(const QString& books)>& change, bool quick = false) {
        const QString books = model->store()->filePath();
        model.reset();
        if (change)
            change(books);
        model = computer.makeModel();
        model->tracker()->reload();
        if (quick)
            quickPass();
        else
            pass();
    }
    void pass() { run(model->splitAtMidnightIfNeeded()); }
    // The tracker's own split, without the history the model reads after it.
    void quickPass() { model->tracker()->splitAtMidnight(time->now()); }
    QString said() const { return model->status() ? model->status()->text : QString(); }

    // Seconds written down by the sessions that started in [from, to), up to now.
    double written(Instant from = -1e18, Instant to = 1e18) const {
        double total = 0;
        for (const TimeEntry& entry : model->store()->recentEntries(10000))
            if (entry.startedAt >= from && entry.startedAt < to)
                total += entry.duration(time->now());
        return total;
    }
    // Every finished session lies within one day.
    bool eachDayOnItsDay() const {
        const Calendar calendar = Calendar::current();
        for (const TimeEntry& entry : model->store()->recentEntries(10000)) {
            const std::optional<Instant> midnight = calendar.nextMidnight(entry.startedAt);
            if (entry.endedAt && midnight && *entry.endedAt > *midnight)
                return false;
        }
        return true;
    }

    EarlierJobsEnded earlierJobsEnded;
    std::shared_ptr<VirtualTime> time;
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();
};

inline QString logged(double seconds) {
    return QStringLiteral("Logged %1 to Facade.").arg(coarseString(seconds));
}
inline QString stoppedAway(double seconds) {
    return QStringLiteral("Stopped: away too long. %1 was written down.")
        .arg(coarseString(seconds));
}
inline QString pausedAway(double seconds) {
    return QStringLiteral("Paused: nothing touched for %1. Press resume when you are back.")
        .arg(coarseString(seconds));
}
inline QString tookOff(double seconds) {
    return QStringLiteral("Took %1 of idle time off the timer.").arg(coarseString(seconds));
}
inline const QString kNothingRecorded = QStringLiteral("Under a minute, so nothing was recorded.");

enum class Answer { stop, idleStop, idlePause, takeOff };

inline void answer(Desk& desk, Answer how, Instant awaySince) {
    AppModel& model = *desk.model;
    switch (how) {
    case Answer::stop:
        run(model.stop());
        break;
    case Answer::idleStop:
        run(model.stopForIdle(awaySince));
        break;
    case Answer::idlePause:
        run(model.pauseForIdle(awaySince));
        break;
    case Answer::takeOff: {
        const IdleReport report{.began = awaySince,
                                .seconds = desk.time->now() - awaySince,
                                .entryId = model.tracker()->current()->id};
        run(model.discardIdleTime(report));
        break;
    }
    }
}

} // namespace vok::testing
