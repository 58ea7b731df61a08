/*
 * Wires the system services to a model over fake back-ends and checks that changes in the session
 * and the settings reach the right service, and that the services' decisions reach the model. A
 * test calls wire(), which hands the fakes over, then moves the virtual clock and reads what the
 * fakes recorded. The hot key and idle fakes are owned by the services after that, so their
 * pointers serve only while the services live, and freshFakes() has to come before another wire().
 */
#include "app/services/SystemServices.h"
#include "Fixtures.h"
#include "ServiceFakes.h"

#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

constexpr double kMinuteSeconds = 60;
const Project kDesignWork{.serial = QStringLiteral("2024-001"),
                          .name = QStringLiteral("Design"),
                          .clientName = QStringLiteral("Acme")};
const Project kSite{.serial = QStringLiteral("2024-002"), .name = QStringLiteral("Site")};

// The model of one computer with every service wired to it over fake back-ends.
class SystemServicesTest : public ModelTest {
protected:
    SystemServicesTest() { addProjects(*model, {kDesignWork, kSite}); }

    // New fakes for the next wiring.
    void freshFakes() {
        // wire() moves the owned fakes out, so a second wiring without this would hand over null
        // pointers. The notifier is new too, so that earlier reminders are not counted.
        ownedHotKey = std::make_unique<FakeHotKey>();
        hotKey = ownedHotKey.get();
        ownedIdle = std::make_unique<FakeIdleSource>();
        idle = ownedIdle.get();
        notifier = std::make_shared<FakeNotifier>();
    }
    std::unique_ptr<SystemServices> wire() {
        ServiceBackends backends;
        backends.hotKeys.push_back(std::move(ownedHotKey));
        backends.idleSources.push_back(std::move(ownedIdle));
        backends.notifier = notifier;
        backends.autostart = std::make_shared<FakeAutostart>();
        // Without an input the fake source gives no answer, and the monitor would find nothing to
        // poll.
        idle->input();
        return std::make_unique<SystemServices>(*model, std::move(backends));
    }
    void startSession(const Project& project) {
        model->tracker()->start(project, QString(), QString());
        // Starting counts as an input, so time away is measured from the start of the session.
        idle->input();
    }
    // Seconds since the test began.
    std::vector<double> idleReads() const {
        std::vector<double> seconds;
        for (Instant at : idle->reads)
            seconds.push_back(at - kWednesdayMorning);
        return seconds;
    }

    // Each owner is declared before the plain pointer that is initialised from it; members are
    // initialised in this order.
    std::unique_ptr<FakeHotKey> ownedHotKey = std::make_unique<FakeHotKey>();
    FakeHotKey* hotKey = ownedHotKey.get();
    std::unique_ptr<FakeIdleSource> ownedIdle = std::make_unique<FakeIdleSource>();
    FakeIdleSource* idle = ownedIdle.get();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
};

TEST_F(SystemServicesTest, KeysSumUpWhatEachServiceDependsOn) {
    const Tracker& tracker = *model->tracker();
    AppSettings& settings = *model->settings();
    // The fields are the session or "none", running or held, reminders on, first minutes and
    // repeat minutes.
    EXPECT_EQ(SystemServices::reminderKey(tracker, settings),
              QStringLiteral("none|held|true|60|30"));
    // The fields are the session, detection on, idle minutes, whether it pauses, and stop minutes.
    // Running or held is absent, so a pause does not change this key and the poll goes on.
    EXPECT_EQ(SystemServices::idleKey(tracker, settings), QStringLiteral("none|true|10|true|60"));

    startSession(kDesignWork);
    const QString id = tracker.current()->id;
    EXPECT_EQ(SystemServices::reminderKey(tracker, settings),
              id + QStringLiteral("|running|true|60|30"));
    model->tracker()->pause(time->now());
    // Each setting gets a value other than its default, so a field missing from the key or in the
    // wrong place would show.
    settings.setRemindersEnabled(false);
    settings.setFirstReminderMinutes(45);
    settings.setRepeatReminderMinutes(0);
    settings.setIdleDetectionEnabled(false);
    settings.setIdleMinutes(5);
    settings.setIdlePauses(false);
    settings.setIdleStopMinutes(0);
    EXPECT_EQ(SystemServices::reminderKey(tracker, settings),
              id + QStringLiteral("|held|false|45|0"));
    EXPECT_EQ(SystemServices::idleKey(tracker, settings), id + QStringLiteral("|false|5|false|0"));
}

TEST_F(SystemServicesTest, EachChangeRestartsTheServicesThatDependOnIt) {
    auto services = wire();
    model->settings()->setFirstReminderMinutes(1);
    model->settings()->setRepeatReminderMinutes(10);
    startSession(kDesignWork);
    // Drops the reads made while the services were set up, leaving only the polls of the session.
    idle->reads.clear();

    // Polls every 15 s from the session's start; reminded after a minute of running time.
    time->advance(1.5 * kMinuteSeconds);
    EXPECT_THAT(idleReads(), ::testing::ElementsAre(15, 30, 45, 60, 75, 90));
    EXPECT_THAT(notifier->remindedAt(), ::testing::ElementsAre(60));

    // A pause ends the reminders and leaves the poll alone.
    time->advance(5);
    model->tracker()->pause(time->now());
    time->advance(15);
    EXPECT_EQ(idleReads().back(), 105); // not 110: the poll kept its beat
    // A resumed session that has run its first minute is reminded at once.
    model->tracker()->resume();
    // Moves no time; it only lets work that is already due run. The session has run 95 s by now,
    // as the 15 s of pause do not count, so the reminder due at 60 s comes at once.
    time->advance(0);
    EXPECT_THAT(notifier->remindedAt(), ::testing::ElementsAre(60, 95));

    // A reminder setting restarts the reminders only: at once again, the poll keeps its beat.
    model->settings()->setRepeatReminderMinutes(20);
    time->advance(0);
    EXPECT_EQ(notifier->posted.size(), 3u);
    idle->reads.clear();
    // An idle setting restarts the poll only.
    time->advance(5);
    model->settings()->setIdleMinutes(9);
    time->advance(15);
    EXPECT_EQ(notifier->posted.size(), 3u);
    // The setting changed at 115 s, so the new beat falls on 130. There is no read at 115 either,
    // as the source is already known.
    EXPECT_THAT(idleReads(), ::testing::ElementsAre(130)); // not 120: the poll started over

    // A new session restarts both.
    idle->reads.clear();
    startSession(kSite);
    const Instant started = time->now();
    time->advance(kMinuteSeconds);
    EXPECT_EQ(idle->reads.front(), started + 15);
    EXPECT_EQ(notifier->posted.size(), 4u);
    // The new session's running time begins at zero, so its first reminder comes a full minute
    // after its start.
    EXPECT_EQ(notifier->posted.back().at, started + kMinuteSeconds);
}

// With the defaults, 60 minutes and then every 30, reminders fall at 3600, 5400 and 7200 s. Paused
// from 50 to 70, the session reaches 60 running minutes at minute 80. Paused from 70 to 90, it has
// run 4200 s when it resumes, is reminded then, and again at 6000 s, which is minute 120.
TEST_F(SystemServicesTest, RemindsAtTheFirstAndRepeatMinutesOfRunningTime) {
    const struct {
        const char* what;
        qint64 repeat;
        std::vector<Instant> pauses; // from and to, in minutes since the start
        double until;
        std::vector<qint64> remindedAt; // running seconds
    } cases[] = {
        {"defaults", 30, {}, 130, {3600, 5400, 7200}},
        {"repeat 0: once", 0, {}, 200, {3600}},
        {"paused at 50, resumed at 70", 30, {50, 70}, 85, {3600}},
        {"paused at 70, resumed at 90: at once, then 30 min later",
         30,
         {70, 90},
         125,
         {3600, 4200, 6000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A computer and model of its own for each case, so that settings and entries do not carry
        // over.
        Computer fresh{time};
        model = fresh.makeModel();
        addProjects(*model, {kDesignWork});
        freshFakes();
        auto services = wire();
        model->settings()->setIdleDetectionEnabled(false);
        model->settings()->setRepeatReminderMinutes(c.repeat);
        startSession(kDesignWork);
        const Instant start = time->now();
        // Takes the list in pairs of pause and resume; an empty list skips the loop.
        for (size_t i = 0; i + 1 < c.pauses.size(); i += 2) {
            time->advance(start + c.pauses[i] * kMinuteSeconds - time->now());
            model->tracker()->pause(time->now());
            time->advance(start + c.pauses[i + 1] * kMinuteSeconds - time->now());
            model->tracker()->resume();
        }
        time->advance(start + c.until * kMinuteSeconds - time->now());
        EXPECT_EQ(notifier->remindedAt(), c.remindedAt);
        ASSERT_FALSE(notifier->posted.empty());
        const Notifier::Notification& first = notifier->posted.front().notification;
        const QString id = model->tracker()->current()->id;
        // The id ends in the running seconds, and remindedAt() reads them from behind the last
        // dash.
        EXPECT_EQ(first.requestId, QStringLiteral("still-tracking-%1-3600").arg(id));
        EXPECT_EQ(first.title, QStringLiteral("Still tracking Design"));
        EXPECT_EQ(first.body, QStringLiteral("1h so far on Acme."));
        ASSERT_EQ(first.actions.size(), 2);
        EXPECT_EQ(first.actions[0].id, QStringLiteral("PAUSE"));
        EXPECT_EQ(first.actions[1].title, QStringLiteral("Stop"));
        model.reset();
        VirtualTime::drain();
    }
}

TEST_F(SystemServicesTest, NoRemindersWhenTheyAreOffOrNoServerTakesThem) {
    const struct {
        const char* what;
        bool enabled;
        qint64 first;
        bool allowed;
        int asked;
    } cases[] = {
        {"off", false, 60, true, 0},
        {"first minutes 0", true, 0, true, 0},
        {"no notification server", true, 60, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshFakes();
        notifier->allowed = c.allowed;
        auto services = wire();
        model->settings()->setIdleDetectionEnabled(false);
        model->settings()->setRemindersEnabled(c.enabled);
        model->settings()->setFirstReminderMinutes(c.first);
        startSession(kDesignWork);
        // Three hours, well past the first reminder at 60 minutes, so silence here is not just a
        // matter of waiting too briefly.
        time->advance(3 * 60 * kMinuteSeconds);
        EXPECT_TRUE(notifier->posted.empty());
        // Switched off, the service does not even ask whether it may notify; refused, it asks once
        // and not again at later reminder times.
        EXPECT_EQ(notifier->asked, c.asked);
        // The cases share one model, so the session has to end before the next one starts its own.
        run(model->stop());
    }
}

TEST_F(SystemServicesTest, ReminderButtonsPauseAndStopTheSession) {
    auto services = wire();
    model->settings()->setIdleDetectionEnabled(false);
    notifier->press(QStringLiteral("PAUSE")); // nothing tracked: nothing happens
    EXPECT_FALSE(model->tracker()->current());

    startSession(kDesignWork);
    time->advance(61 * kMinuteSeconds);
    ASSERT_EQ(notifier->posted.size(), 1u);
    // An action other than PAUSE or STOP leaves the session as it is.
    notifier->press(QStringLiteral("default"));
    EXPECT_TRUE(model->tracker()->isRunning());
    notifier->press(QStringLiteral("PAUSE"));
    VirtualTime::drain();
    EXPECT_TRUE(model->tracker()->isPaused());
    // Paused as of the press at 61 minutes, not as of the reminder at 60; hence also the "1h 1m"
    // logged below.
    EXPECT_EQ(model->tracker()->current()->pausedAt, time->now());
    notifier->press(QStringLiteral("STOP"));
    VirtualTime::drain();
    EXPECT_FALSE(model->tracker()->current());
    ASSERT_TRUE(model->status());
    EXPECT_THAT(model->status()->text.toStdString(), ::testing::StartsWith("Logged 1h 1m"));
}

TEST_F(SystemServicesTest, TheHotKeyTogglesWhileItsSettingIsOn) {
    auto services = wire();
    EXPECT_TRUE(hotKey->held);
    model->tracker()->start(kDesignWork, QString(), QString());
    time->advance(2 * kMinuteSeconds);
    // Leaves a finished session behind, so that the hot key has a last project to start again.
    run(model->stop());

    hotKey->press();
    VirtualTime::drain();
    ASSERT_TRUE(model->tracker()->isRunning()); // the last project again
    EXPECT_EQ(model->tracker()->current()->projectSerial, kDesignWork.serial);
    time->advance(2 * kMinuteSeconds);
    hotKey->press();
    VirtualTime::drain();
    EXPECT_FALSE(model->tracker()->current());

    model->settings()->setHotKeyEnabled(false);
    EXPECT_FALSE(hotKey->held);
    // The fake still emits this press, so the test shows that a released key has no effect, not
    // merely that it is free.
    hotKey->press();
    VirtualTime::drain();
    EXPECT_FALSE(model->tracker()->current());
    model->settings()->setHotKeyEnabled(true);
    EXPECT_TRUE(hotKey->held);
    // One grab at wiring and one when the setting came back on.
    EXPECT_EQ(hotKey->grabs, 2);
}

TEST_F(SystemServicesTest, IdleDecisionsReachTheModel) {
    // With 10 minutes to a pause and 60 to a stop, 15 minutes away only pauses and 70 also stops.
    // With pausing off, 30 minutes away is reported as 1800 s.
    const struct {
        const char* what;
        bool pauses;
        double awayMinutes;
        bool paused;
        bool stopped;
        std::optional<double> reportedSeconds;
    } cases[] = {
        {"pausing", true, 15, true, false, std::nullopt},
        {"stopping", true, 70, false, true, std::nullopt},
        {"reporting", false, 30, false, false, 30 * kMinuteSeconds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Computer fresh{time};
        model = fresh.makeModel();
        addProjects(*model, {kDesignWork});
        freshFakes();
        auto services = wire();
        model->settings()->setIdlePauses(c.pauses);
        startSession(kDesignWork);
        time->advance(c.awayMinutes * kMinuteSeconds);
        idle->input();
        // The monitor sees the return only at a poll, and these come every 15 s; a minute is
        // enough for the report to reach the model. A return does not resume a paused session.
        time->advance(kMinuteSeconds);
        EXPECT_EQ(model->tracker()->isPaused(), c.paused);
        EXPECT_EQ(!model->tracker()->current(), c.stopped);
        EXPECT_EQ(model->idleReport() ? std::optional(model->idleReport()->seconds) : std::nullopt,
                  c.reportedSeconds);
        model.reset();
        VirtualTime::drain();
    }
}

} // namespace
