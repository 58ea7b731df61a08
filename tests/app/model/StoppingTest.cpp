/*
 * Checks the two ways a running session is closed: by stopping it, and by the split that comes a
 * minute after midnight. A test starts a session or saves an open one, moves the virtual clock,
 * lets the model act, and then compares the message, the store and the history. The store is where
 * a session is kept or dropped, and the history shows it after a refresh, so the tests look at
 * both. The loop that watches for midnight reports through a worker, so its messages are awaited
 * with settle, while its splits can be read from the store at once.
 */
#include "Fixtures.h"
#include "ModelHarness.h"

#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

class StoppingTest : public ModelTest {
protected:
    void soundsOn(bool on) { model->settings()->setSoundsEnabled(on); }
    // Gives empty text when there is no message, so a comparison fails instead of reading an empty
    // optional.
    QString statusText() const { return model->status() ? model->status()->text : QString(); }
};

TEST_F(StoppingTest, StoppingSaysWhatWasWrittenDownAndRefreshesTheHistory) {
    struct Case {
        double seconds;
        bool internal;
        StatusMessage::Kind kind;
        QString text;
        bool kept;
    };
    // Lengths are cut down to whole minutes: 3680 s is 1h 1m 20s and reads "1h 1m", 125 s reads
    // "2m", and 7200 s drops its zero minutes. At 59 s the session is below a minute and is not
    // kept.
    const Case cases[] = {
        {59, false, StatusMessage::Kind::info,
         QStringLiteral("Under a minute, so nothing was recorded."), false},
        {3680, false, StatusMessage::Kind::success, QStringLiteral("Logged 1h 1m to Facade."),
         true},
        {7200, false, StatusMessage::Kind::success, QStringLiteral("Logged 2h to Facade."), true},
        {125, true, StatusMessage::Kind::success, QStringLiteral("Logged 2m to Drawing review."),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<TimeEntry> logged =
            c.internal ? model->tracker()->startInternal(QStringLiteral("Drawing review"), {}, {})
                       : model->tracker()->start(kFacade, {}, {});
        // The case before has stopped its session, so this start ends none and has nothing to give
        // back.
        ASSERT_EQ(logged, std::nullopt);
        // Taken while the session runs, since the tracker no longer has it after the stop.
        const QString id = model->tracker()->current()->id;
        // The open session has to be in the history beforehand. Its being closed or gone
        // afterwards then proves that stop read the rows again.
        run(model->refreshHistory());
        ASSERT_TRUE(std::any_of(model->historyEntries().begin(), model->historyEntries().end(),
                                [&](const TimeEntry& e) { return e.id == id; }));
        time->advance(c.seconds);

        run(model->stop());
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, c.kind);
        EXPECT_EQ(model->status()->text, c.text);
        EXPECT_FALSE(model->tracker()->isTracking());
        EXPECT_EQ(model->store()->storedEntry(id).has_value(), c.kept);
        // The history shows the stored rows again: the ended session, or no trace of it.
        const auto shown =
            std::find_if(model->historyEntries().begin(), model->historyEntries().end(),
                         [&](const TimeEntry& e) { return e.id == id; });
        EXPECT_EQ(shown != model->historyEntries().end(), c.kept);
        if (c.kept) {
            EXPECT_FALSE(shown->isOpen());
        }
    }
}

TEST_F(StoppingTest, ThePauseIsLeftOutAndThePausedSessionEndsAtItsPause) {
    // The session runs for 1800 s and then stands paused for 3600 s. Stop must write 30m and end
    // it at the pause, not 1h 30m ending now.
    model->tracker()->start(kFacade, {}, {});
    time->advance(1800);
    const Instant pausedAt = time->now();
    model->tracker()->pause(pausedAt);
    time->advance(3600);

    run(model->stop());
    EXPECT_EQ(statusText(), QStringLiteral("Logged 30m to Facade."));
    ASSERT_EQ(model->historyEntries().size(), 1);
    EXPECT_EQ(model->historyEntries().first().endedAt, pausedAt);
}

TEST_F(StoppingTest, TheBottlePlaysFirstAndOnlyWithSoundsOn) {
    struct Case {
        bool sounds;
        bool session;
    };
    // The four combinations show that the setting alone decides: with sounds on, the bottle plays
    // even when there is no session to stop.
    for (const Case c :
         {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << "sounds " << c.sounds << ", session " << c.session);
        // The computer is shared by the cases, so what the last one played has to go first.
        computer.sounds->played.clear();
        soundsOn(c.sounds);
        if (c.session) {
            model->tracker()->start(kFacade, {}, {});
            time->advance(600);
        }
        run(model->stop());
        EXPECT_EQ(computer.sounds->played,
                  c.sounds ? std::vector<Sound>{Sound::bottle} : std::vector<Sound>{});
    }
}

TEST_F(StoppingTest, WithNothingRunningNothingIsSaidOrRefreshed) {
    soundsOn(true);
    // A session the history has not loaded yet: a refresh would show it.
    model->store()->save(sessionAt(time->now() - 3600, time->now() - 1800));

    run(model->stop());
    EXPECT_EQ(computer.sounds->played, std::vector<Sound>{Sound::bottle});
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_TRUE(model->historyEntries().isEmpty());
}

TEST_F(StoppingTest, AStoreFailureKeepsTheSessionRunningAndSaysWhy) {
    model->tracker()->start(kFacade, {}, {});
    time->advance(600);
    // Broken after the start, which needs the table itself; the stop is then the write that fails.
    breakTable(*model->store(), QStringLiteral("entries"));

    run(model->stop());
    // The session must go on running, or its time would be lost without a stored end.
    EXPECT_TRUE(model->tracker()->isRunning());
    ASSERT_TRUE(model->tracker()->loadError());
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    // The sentence carries the tracker's own error, so the expected text is built from it.
    EXPECT_EQ(
        model->status()->text,
        QStringLiteral("Could not stop the session: %1.").arg(*model->tracker()->loadError()));
}

// Begins ten seconds before midnight, so an advance of 70 s from the start reaches 00:01:00, when
// the split is due.
class MidnightTest : public ModelTest {
protected:
    // Tuesday 3 March 2026, 23:59:50 in Amsterdam.
    MidnightTest()
        : ModelTest(localTime(2026, 3, 3, 23, 59, 50)) {}

    QStringList messages;

    void SetUp() override {
        // The model is both sender and context, so the connection ends with it, also in the test
        // that destroys the model early.
        QObject::connect(model.get(), &AppModel::statusChanged, model.get(), [this] {
            if (model->status())
                messages.append(model->status()->text);
        });
    }

    // Saves an open session and makes it current, as a start-up after a quit would.
    TimeEntry runningSince(Instant start) {
        TimeEntry entry = sessionAt(start, std::nullopt);
        model->store()->save(entry);
        // The row was saved behind the tracker's back; reloading makes it take up the open
        // session.
        model->tracker()->reload();
        return entry;
    }

    // Ends of the sessions in the store, oldest first; none for the open one.
    std::vector<std::optional<Instant>> ends() {
        std::vector<std::optional<Instant>> result;
        const QList<TimeEntry> entries = model->store()->recentEntries(1000);
        // The store lists the newest first, so the walk goes backwards.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            result.push_back(it->endedAt);
        return result;
    }
};

TEST_F(MidnightTest, ASplitClosesTheDayAndSaysSoAfterTheHistoryIsRefreshed) {
    struct Case {
        Instant started;
        QString message;
    };
    const Instant midnight = localTime(2026, 3, 4);
    // From 22:00 to midnight is 2h. From 23:59:30 it is 30 s, which reads "0m" and is still kept,
    // unlike a stop below a minute.
    const Case cases[] = {
        {localTime(2026, 3, 3, 22),
         QStringLiteral(
             "It is a new day. 2h was written down for Mar 3, 2026, and the timer carries on.")},
        // The closed part stays, however short.
        {localTime(2026, 3, 3, 23, 59, 30),
         QStringLiteral(
             "It is a new day. 0m was written down for Mar 3, 2026, and the timer carries on.")},
    };
    time->advance(70); // 00:01:00
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Clears the parts written by the case before, which would otherwise show up among the
        // days of the history.
        model->store()->eraseEverything();
        const TimeEntry entry = runningSince(c.started);
        model->setStatus(std::nullopt);
        QList<Instant> daysWhenSaid;
        // Takes the history's days at the moment the message is announced. Finding both days there
        // proves that the refresh came before the message.
        auto said = QObject::connect(model.get(), &AppModel::statusChanged, model.get(),
                                     [&] { daysWhenSaid = model->historyDays(); });

        run(model->splitAtMidnightIfNeeded());
        // The slot writes to a list that ends with this round of the loop, so it must not outlive
        // it.
        QObject::disconnect(said);
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::info);
        EXPECT_EQ(model->status()->text, c.message);
        // The closed part keeps the session's id, and the timer goes on in a session that starts
        // at the same midnight, so no second is lost or counted twice.
        EXPECT_EQ(model->store()->entry(entry.id)->endedAt, midnight);
        ASSERT_TRUE(model->tracker()->current());
        EXPECT_EQ(model->tracker()->current()->startedAt, midnight);
        EXPECT_TRUE(model->tracker()->isRunning());
        EXPECT_EQ(daysWhenSaid, (QList<Instant>{midnight, localTime(2026, 3, 3)}));

        // The second call finds nothing left to split.
        model->setStatus(std::nullopt);
        run(model->splitAtMidnightIfNeeded());
        EXPECT_EQ(model->status(), std::nullopt);
    }
}

TEST_F(MidnightTest, TheLoopSplitsAMinuteAfterEachMidnight) {
    runningSince(localTime(2026, 3, 3, 22));
    model->watchForMidnight();
    EXPECT_EQ(ends(), (std::vector<std::optional<Instant>>{std::nullopt}));

    // 69 s after 23:59:50 is 00:00:59, one second before the pass, so midnight itself must not
    // split anything.
    time->advance(69); // 00:00:59
    EXPECT_EQ(ends().size(), 1u);
    time->advance(1); // 00:01:00
    EXPECT_EQ(ends(), (std::vector<std::optional<Instant>>{localTime(2026, 3, 4), std::nullopt}));
    // Said once the tracked days are read again, on a worker.
    EXPECT_TRUE(settle([&] { return messages.size() == 1; }));

    // The next pass comes a minute after the following midnight.
    time->advance(24 * 3600 - 1);
    // The clock stands at 00:00:59 on 5 March: a second midnight has gone by, but its pass is
    // still a second away.
    EXPECT_EQ(ends().size(), 2u);
    time->advance(1);
    EXPECT_EQ(ends(), (std::vector<std::optional<Instant>>{localTime(2026, 3, 4),
                                                           localTime(2026, 3, 5), std::nullopt}));
}

TEST_F(MidnightTest, ASessionOverSeveralMidnightsIsSplitOncePerPass) {
    // Two days and ten seconds after Tuesday 23:59:50. The session saved next began on Tuesday at
    // 22:00 and so already spans three midnights.
    time->advance(2 * 86400 + 10); // Friday 00:00:00
    runningSince(localTime(2026, 3, 3, 22));
    time->advance(60);

    // It is 00:01:00 on Friday, so the loop makes a pass at once. That pass splits at the first
    // midnight, 4 March, and leaves the later two inside the open session.
    model->watchForMidnight();
    EXPECT_EQ(ends(), (std::vector<std::optional<Instant>>{localTime(2026, 3, 4), std::nullopt}));
    ASSERT_TRUE(settle([&] { return messages.size() == 1; }));
    EXPECT_THAT(messages.first().toStdString(), ::testing::HasSubstr("2h was written down"));

    // The rest waits for the pass a minute after the next midnight.
    time->advance(86400 - 1);
    EXPECT_EQ(ends().size(), 2u);
    time->advance(1);
    EXPECT_EQ(ends().size(), 3u);
}

TEST_F(MidnightTest, WatchingAgainReplacesTheLoop) {
    model->watchForMidnight();
    model->watchForMidnight();
    // Two loops would leave two sleeps pending and could both split at the same midnight.
    EXPECT_EQ(time->pendingSleeps(), 1);
}

TEST_F(MidnightTest, TheLoopEndsWithTheModel) {
    runningSince(localTime(2026, 3, 3, 22));
    model->watchForMidnight();
    model.reset();
    // The pending sleep must go with the model. The day that passes next would otherwise wake a
    // loop whose model no longer exists.
    EXPECT_EQ(time->pendingSleeps(), 0);
    time->advance(86400);
}

} // namespace
