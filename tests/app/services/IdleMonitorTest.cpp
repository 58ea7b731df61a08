/*
 * Puts the idle monitor on virtual time and checks when it pauses, stops or reports, and how often
 * it reads the idle time. A Desk starts a session, wires the monitor's callbacks to the tracker
 * and notes each decision in minutes since the session's start. Its live() then plays a list of
 * events by moving the clock from one to the next, and the polls on the way do the rest. The last
 * tests build a monitor by hand instead, to give it two sources or no session.
 */
#include "app/services/IdleMonitor.h"
#include "Fixtures.h"
#include "ServiceFakes.h"

#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

constexpr double kMinute = 60;
const Project kDesign{.serial = QStringLiteral("2024-001"), .name = QStringLiteral("Design")};

// Something that happens at a minute of the test, counted from the session's start.
struct Event {
    // The two kinds done by hand count as input too, as a person has to touch the computer for
    // them; the midnight split does not.
    enum Kind { input, pauseByHand, resumeByHand, midnightSplit } kind;
    double minute;
};

struct Figures {
    double beganMinute;
    double seconds;
    // Compares the doubles exactly, which works because the cases use whole minutes and so come
    // out at whole seconds.
    bool operator==(const Figures&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Figures; without it a failure would print raw bytes.
void PrintTo(const Figures& f, std::ostream* os) {
    *os << "{began " << f.beganMinute << " min, " << f.seconds << " s}";
}

// One person at one computer: a session on Design started at minute 0 with an input, and a
// monitor whose callbacks act on the tracker as the model would.
struct Desk : public OneComputer {
    // The order matters: settings are made before the monitor reads them, the session and its
    // first input exist before polling begins, and the callbacks and `entryId` are set before
    // start() can lead to a call.
    explicit Desk(const std::function<void(AppSettings&)>& configure,
                  Instant startAt = kWednesdayMorning)
        : OneComputer(startAt) {
        configure(*model->settings());
        addProjects(*model, {kDesign});
        model->tracker()->start(kDesign, QString(), QString());
        start = time->now();
        source->input();
        monitor.onPause = [this](Instant since) {
            pauses.push_back((since - start) / kMinute);
            // Pauses from the last input, not from the moment the monitor noticed, so the time
            // away does not count as work.
            model->tracker()->pause(since);
        };
        monitor.onStop = [this](Instant since) {
            stops.push_back((since - start) / kMinute);
            model->tracker()->stop();
        };
        monitor.onIdleEnded = [this](const IdleReport& report) {
            // Each report must name the entry that is current, also after a midnight split has
            // changed it.
            EXPECT_EQ(report.entryId, entryId);
            reports.push_back({(report.began - start) / kMinute, report.seconds});
        };
        entryId = model->tracker()->current()->id;
        monitor.start(model->tracker(), *model->settings());
    }

    // Events must be in order of time. Each step goes to a moment counted from `start`, so events
    // at 5 and 35 advance the clock by 300 s and then 1800 s. The last advance gives the polls
    // time to see the final event.
    void live(const std::vector<Event>& events, double untilMinute) {
        for (const Event& e : events) {
            time->advance(start + e.minute * kMinute - time->now());
            switch (e.kind) {
            case Event::input:
                source->input();
                break;
            case Event::pauseByHand:
                source->input();
                model->tracker()->pause(time->now());
                break;
            case Event::resumeByHand:
                source->input();
                model->tracker()->resume();
                break;
            case Event::midnightSplit:
                run(model->splitAtMidnightIfNeeded());
                // Read again, because reports after the split are checked against the entry that
                // is current then.
                entryId = model->tracker()->current()->id;
                break;
            }
        }
        time->advance(start + untilMinute * kMinute - time->now());
    }

    // Owned by the monitor once that is built. It must be declared before `monitor`, whose
    // initialiser puts this pointer into the list of sources.
    FakeIdleSource* source = new FakeIdleSource;
    // Built in a lambda because a braced list would have to copy the unique pointers.
    IdleMonitor monitor{[this] {
                            std::vector<std::unique_ptr<IdleTimeSource>> sources;
                            sources.emplace_back(source);
                            return sources;
                        }(),
                        time};
    Instant start = 0;
    QString entryId;
    std::vector<double> pauses;
    std::vector<double> stops;
    std::vector<Figures> reports;
};

TEST(IdleMonitorTest, ActsOncePerAwayPeriodFromTheLastInput) {
    const auto defaults = [](AppSettings&) {};
    const auto neverStops = [](AppSettings& s) { s.setIdleStopMinutes(0); };
    const auto keepsRunning = [](AppSettings& s) { s.setIdlePauses(false); };
    // The defaults are 10 idle minutes before a pause and 60 before a stop. Left at minute 2 until
    // 90, the session is paused after 10 minutes and stopped after 60, both dated to minute 2.
    // With pausing off, inputs at 20 and 45 close two periods: 0 to 20 is 1200 s, and 20 to 45 is
    // 1500 s.
    const struct {
        const char* what;
        std::function<void(AppSettings&)> settings;
        std::vector<Event> events;
        double until;
        // These are the moments the decisions count from, not those at which they were made.
        std::vector<double> pauses;
        std::vector<double> stops;
        std::vector<Figures> reports;
    } cases[] = {
        {"away 30 min: paused once, from the last input",
         defaults,
         {{Event::input, 2}},
         30,
         {2},
         {},
         {}},
        {"away 90 min: paused, then stopped from the same moment",
         defaults,
         {{Event::input, 2}},
         90,
         {2},
         {2},
         {}},
        {"paused by hand and left: stopped, never paused",
         defaults,
         {{Event::pauseByHand, 1}},
         70,
         {},
         {1},
         {}},
        {"stop minutes 0: never stopped", neverStops, {}, 180, {0}, {}, {}},
        {"back and resumed: the next away period pauses again",
         defaults,
         {{Event::resumeByHand, 20}},
         45,
         {0, 20},
         {},
         {}},
        {"without pausing, away 30 min: the whole period is reported",
         keepsRunning,
         {{Event::input, 5}, {Event::input, 35}},
         40,
         {},
         {},
         {{5, 30 * kMinute}}},
        {"without pausing, back after 20 min and away again: two reports",
         keepsRunning,
         {{Event::input, 20}, {Event::input, 45}},
         50,
         {},
         {},
         {{0, 20 * kMinute}, {20, 25 * kMinute}}},
        {"without pausing, away past the stop time: stopped, not reported",
         keepsRunning,
         {{Event::input, 3}, {Event::input, 80}},
         90,
         {},
         {3},
         {}},
        {"without pausing, back before the threshold: nothing",
         keepsRunning,
         {{Event::input, 9}},
         12,
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk(c.settings);
        desk.live(c.events, c.until);
        EXPECT_EQ(desk.pauses, c.pauses);
        EXPECT_EQ(desk.stops, c.stops);
        EXPECT_EQ(desk.reports, c.reports);
    }
}

TEST(IdleMonitorTest, AnAwayPeriodAcrossTheMidnightSplitIsReportedWhole) {
    // From 23:00, away from 23:30 to 00:15, the split at 00:01.
    Desk desk([](AppSettings& s) { s.setIdlePauses(false); }, localTime(2026, 3, 3, 23));
    // The inputs up to minute 30 are at most 8 minutes apart, under the threshold of 10, so just
    // one away period arises: from 30 to 75, which is 2700 s.
    desk.live({{Event::input, 8},
               {Event::input, 16},
               {Event::input, 24},
               {Event::input, 30},
               {Event::midnightSplit, 61},
               {Event::input, 75}},
              80);
    EXPECT_EQ(desk.reports, (std::vector<Figures>{{30, 45 * kMinute}}));
}

TEST(IdleMonitorTest, PollsEveryFifteenSecondsOnlyWhileDetectionIsOn) {
    const struct {
        const char* what;
        std::function<void(AppSettings&)> settings;
        size_t reads; // in one minute
    } cases[] = {
        {"on", [](AppSettings&) {}, 5}, // the first read finds the source, then four polls
        {"off", [](AppSettings& s) { s.setIdleDetectionEnabled(false); }, 0},
        {"0 minutes", [](AppSettings& s) { s.setIdleMinutes(0); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk(c.settings);
        // One second over the minute, so that the poll due at 60 s is clearly included: reads at
        // 0, 15, 30, 45 and 60.
        desk.live({}, 61.0 / kMinute);
        EXPECT_EQ(desk.source->reads.size(), c.reads);
        EXPECT_EQ(desk.monitor.isPolling(), c.reads > 0);
        EXPECT_TRUE(desk.pauses.empty());
    }
}

TEST(IdleMonitorTest, UsesTheFirstSourceThatAnswersAndSaysWhenNoneDoes) {
    EarlierJobsEnded settled;
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    auto model = computer.makeModel();
    // Never given an input, so it answers with no value, as a desktop without idle times does.
    auto* silent = new FakeIdleSource;
    auto* answering = new FakeIdleSource;
    answering->input();
    std::vector<std::unique_ptr<IdleTimeSource>> sources;
    sources.emplace_back(silent);
    sources.emplace_back(answering);
    IdleMonitor monitor(std::move(sources), time);
    int changes = 0;
    QObject::connect(&monitor, &IdleMonitor::availabilityChanged, [&] { ++changes; });

    run(model->startInternal(QStringLiteral("Admin")));
    monitor.start(model->tracker(), *model->settings());
    time->advance(30);
    EXPECT_TRUE(monitor.isAvailable());
    // Asked once while looking for a source, then left alone; the other is read at 0, 15 and 30 s.
    EXPECT_EQ(silent->reads.size(), 1u);
    EXPECT_EQ(answering->reads.size(), 3u);

    // The answering desktop goes away: the poll ends and the settings can say why.
    answering->lastInput.reset();
    time->advance(15);
    EXPECT_FALSE(monitor.isAvailable());
    EXPECT_FALSE(monitor.isPolling());
    // Counted since before start(), so finding a source at the start gave no signal and only the
    // loss did.
    EXPECT_EQ(changes, 1);
    const size_t reads = silent->reads.size() + answering->reads.size();
    time->advance(60);
    // Neither source is read again, so losing the source does not set off a new search by itself.
    EXPECT_EQ(silent->reads.size() + answering->reads.size(), reads);
}

} // namespace

TEST(IdleMonitorTest, WithoutASessionItOnlyLooksForASourceAndSleeps) {
    EarlierJobsEnded settled;
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    auto model = computer.makeModel();
    auto* source = new FakeIdleSource;
    source->input();
    std::vector<std::unique_ptr<IdleTimeSource>> sources;
    sources.emplace_back(source);
    IdleMonitor monitor(std::move(sources), time);

    monitor.start(model->tracker(), *model->settings());
    time->advance(120);
    EXPECT_TRUE(monitor.isAvailable());
    // The one read that finds the source; polling for these two minutes would have added eight.
    EXPECT_EQ(source->reads.size(), 1u);
    EXPECT_FALSE(monitor.isPolling());
}
