/*
 * Checks what starting, stopping, pausing, discarding, resuming and editing a session do to the
 * running session, the stored rows, the pending choices, the sounds and the status message. The
 * tests share one fixture with two projects and sounds switched on, and drive the model through
 * its public calls. Time is moved on by hand with time->advance, so the expected ends and
 * durations are exact. A start uses up the pending choices, so a test that needs one afterwards
 * sets it after the start. Table tests stop or discard what is running before the next case,
 * because a start also ends the session before it.
 */
#include "Fixtures.h"
#include "ModelHarness.h"

#include "support/Calendar.h"

#include <gmock/gmock.h>

#include <functional>

using namespace vok;
using namespace vok::testing;

namespace {

const Project kDesign{.serial = QStringLiteral("2024-001"),
                      .name = QStringLiteral("Design"),
                      .clientName = QStringLiteral("Acme")};
const Project kSite{.serial = QStringLiteral("2024-002"), .name = QStringLiteral("Site")};

class SessionsTest : public ModelTest {
protected:
    // Sounds are switched on here so that an empty list from played() means the call itself was
    // silent, not that the setting muted it.
    SessionsTest() {
        addProjects(*model, {kDesign, kSite});
        model->settings()->setSoundsEnabled(true);
    }

    // What the panel would have chosen for the next session.
    void chooseEverything() {
        model->setTaskList(TaskList(true, {QStringLiteral("Drawing")}, kWednesdayMorning));
        model->setPendingTask(QStringLiteral("Drawing"));
        // The blanks around the note are deliberate: a start must save it as "walls", while a call
        // that changes nothing must leave it untrimmed.
        model->setPendingNote(QStringLiteral("  walls  "));
        model->setProjectFilter(QStringLiteral("des"));
        model->arm(*model->project(kDesign.serial));
    }
    // Valid only while the task list is on, because the cleared task is then "General". With the
    // list off the cleared task is an empty string, which the first test checks by itself.
    void expectChoicesCleared() {
        EXPECT_EQ(model->pendingNote(), QString());
        EXPECT_EQ(model->pendingTask(), QStringLiteral("General"));
        EXPECT_EQ(model->projectFilter(), QString());
        EXPECT_EQ(model->armedProject(), std::nullopt);
        EXPECT_EQ(model->armedInternal(), std::nullopt);
    }
    const std::optional<TimeEntry>& current() const { return model->tracker()->current(); }
    std::vector<Sound>& played() { return computer.sounds->played; }
    // Gives an empty string when there is no status, so a test that must tell "no message" from
    // "empty message" looks at model->status() directly.
    QString statusText() const { return model->status() ? model->status()->text : QString(); }
};

TEST_F(SessionsTest, StartingAProjectChimesAndClearsThePendingChoices) {
    chooseEverything();
    run(model->start(kDesign));

    ASSERT_TRUE(current());
    EXPECT_EQ(current()->projectSerial, kDesign.serial);
    EXPECT_EQ(current()->note, QStringLiteral("walls"));
    EXPECT_EQ(current()->task, QStringLiteral("Drawing"));
    EXPECT_EQ(played(), std::vector<Sound>{Sound::tink});
    expectChoicesCleared();

    // With the task list off, the task goes back to nothing.
    model->setTaskList(TaskList());
    // Set while the list is off, so the next start has a pending task it must ignore: both the new
    // session and the pending choice end up with none.
    model->setPendingTask(QStringLiteral("Drawing"));
    run(model->start(kSite));
    EXPECT_EQ(current()->task, QString());
    EXPECT_EQ(model->pendingTask(), QString());
}

TEST_F(SessionsTest, InternalWorkStartsSilentlyUnderItsTrimmedDescription) {
    chooseEverything();
    run(model->startInternal(QStringLiteral("\n Admin  ")));

    ASSERT_TRUE(current());
    EXPECT_TRUE(current()->isInternal);
    EXPECT_EQ(current()->projectName, QStringLiteral("Admin"));
    // Internal work takes the pending task just as a project does. Only the sound differs between
    // the two kinds of start.
    EXPECT_EQ(current()->task, QStringLiteral("Drawing"));
    EXPECT_TRUE(played().empty());
    expectChoicesCleared();
}

TEST_F(SessionsTest, ADescriptionOfBlanksChangesNothingAtAll) {
    chooseEverything();
    // The description is nothing once trimmed, and the call must then give up before it touches
    // the choices. That differs from a start on a project without a serial, which begins nothing
    // but still clears them.
    run(model->startInternal(QStringLiteral(" \n\t ")));

    EXPECT_EQ(current(), std::nullopt);
    EXPECT_EQ(model->pendingNote(), QStringLiteral("  walls  "));
    EXPECT_EQ(model->pendingTask(), QStringLiteral("Drawing"));
    EXPECT_EQ(model->projectFilter(), QStringLiteral("des"));
    ASSERT_TRUE(model->armedProject());
    EXPECT_EQ(model->armedProject()->serial, kDesign.serial);
}

TEST_F(SessionsTest, AStartThatBeginsNothingIsSilentButStillClearsTheChoices) {
    chooseEverything();
    run(model->start(Project{.name = QStringLiteral("No number")}));

    EXPECT_EQ(current(), std::nullopt);
    EXPECT_TRUE(played().empty());
    expectChoicesCleared();
}

// The limit is inclusive: a session of 59 seconds leaves no row in the store, one of exactly 60
// seconds does. This applies to a session ended by the next start; a discarded one keeps its row
// with a deletion time.
TEST_F(SessionsTest, AStartEndsTheCurrentSessionKeepingItFromAMinuteOn) {
    const struct {
        double ran;
        bool kept;
    } cases[] = {{59, false}, {60, true}, {3600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ran);
        run(model->start(kDesign));
        // Copied before the second start, because current() then gives the new session and the
        // first could no longer be looked up.
        const QString first = current()->id;
        time->advance(c.ran);
        run(model->start(kSite));

        EXPECT_EQ(current()->projectSerial, kSite.serial);
        const std::optional<TimeEntry> ended = model->store()->storedEntry(first);
        EXPECT_EQ(ended.has_value(), c.kept);
        if (ended) {
            // The clock does not move between the end of the old session and the start of the new
            // one, so the end must equal the present moment.
            EXPECT_EQ(ended->endedAt, time->now());
        }
        // Without this stop the site session would still run into the next case, whose first start
        // would then have to end it.
        model->tracker()->stop();
    }
}

TEST_F(SessionsTest, StartingWhatIsArmedPrefersInternalWork) {
    model->armInternal(QStringLiteral("Admin"));
    // Both kinds of work are now armed at once, which the assertion below confirms; otherwise the
    // test would not show that internal work goes first.
    model->moveArm(1); // a project armed beside it
    ASSERT_TRUE(model->armedProject());
    run(model->startArmedProject());
    EXPECT_TRUE(current()->isInternal);
    // The start clears both arms, also the project that was passed over, so a second start cannot
    // pick it up by surprise.
    EXPECT_FALSE(model->hasArmedWork());

    model->arm(kSite);
    run(model->startArmedProject());
    EXPECT_EQ(current()->projectSerial, kSite.serial);

    // Nothing armed: nothing starts, nothing is cleared.
    model->setPendingNote(QStringLiteral("kept"));
    const QString running = current()->id;
    run(model->startArmedProject());
    EXPECT_EQ(current()->id, running);
    EXPECT_EQ(model->pendingNote(), QStringLiteral("kept"));
}

TEST_F(SessionsTest, TheHotKeyAsksForAProjectWhenThereIsNothingAnywhere) {
    // A second computer on the same clock, without the fixture's projects, so there is neither a
    // running session nor an earlier project to start again.
    Computer empty{time};
    auto fresh = empty.makeModel();
    fresh->tracker()->reload();
    run(fresh->toggle());

    EXPECT_EQ(fresh->tracker()->current(), std::nullopt);
    ASSERT_TRUE(fresh->status());
    EXPECT_EQ(fresh->status()->kind, StatusMessage::Kind::info);
    EXPECT_EQ(fresh->status()->text, QStringLiteral("Pick a project first."));
    EXPECT_TRUE(empty.sounds->played.empty());
}

TEST_F(SessionsTest, TheHotKeyStopsATickingSession) {
    run(model->start(kDesign));
    model->setPendingNote(QStringLiteral("next"));
    time->advance(1800);
    run(model->toggle());

    EXPECT_EQ(current(), std::nullopt);
    // The tink belongs to the start and the bottle to the stop. The extra parentheses are needed
    // because the macro would otherwise split its arguments at the comma inside the braces.
    EXPECT_EQ(played(), (std::vector<Sound>{Sound::tink, Sound::bottle}));
    EXPECT_EQ(statusText(), QStringLiteral("Logged 30m to Design."));
    // A stop leaves the choices for the next session alone.
    EXPECT_EQ(model->pendingNote(), QStringLiteral("next"));
}

TEST_F(SessionsTest, TheHotKeyEndsAPausedSessionAndStartsTheLastProjectAgain) {
    run(model->start(kDesign));
    const QString paused = current()->id;
    time->advance(600);
    model->tracker()->pause(time->now());
    time->advance(600);
    run(model->toggle());

    ASSERT_TRUE(current());
    EXPECT_NE(current()->id, paused);
    EXPECT_TRUE(current()->isTicking());
    EXPECT_EQ(current()->projectSerial, kDesign.serial);
    const std::optional<TimeEntry> ended = model->store()->storedEntry(paused);
    ASSERT_TRUE(ended);
    // The session started at 0, was paused at 600 and the hot key came at 1200. It ends at 600,
    // when work stopped, so the pause is not counted.
    EXPECT_EQ(ended->endedAt, kWednesdayMorning + 600);
    // Two starts, two tinks: ending the paused session on the way to a new one adds no bottle.
    EXPECT_EQ(played(), (std::vector<Sound>{Sound::tink, Sound::tink}));
}

TEST_F(SessionsTest, TheHotKeyAfterInternalWorkStartsNothingAndStaysSilent) {
    run(model->startInternal(QStringLiteral("Admin")));
    time->advance(600);
    model->tracker()->stop();
    // These two checks fix the starting point: a last project exists, so this is not the "Pick a
    // project first." case, but it has no serial and so cannot be started.
    ASSERT_TRUE(model->tracker()->lastProject());
    ASSERT_TRUE(model->tracker()->lastProject()->serial.isEmpty());
    model->setProjectFilter(QStringLiteral("des"));

    run(model->toggle());
    EXPECT_EQ(current(), std::nullopt);
    EXPECT_TRUE(played().empty());
    // The cleared filter is the trace of the attempted start, the same outcome as starting a
    // project without a serial directly.
    EXPECT_EQ(model->projectFilter(), QString());
}

TEST_F(SessionsTest, DiscardingTheRecordingNamesItAndKeepsItAmongTheDeleted) {
    const Project local = Project::local(QStringLiteral("Sketches"), QString());
    addProjects(*model, {local});
    const struct {
        // Kept as functions so that each session begins inside its own case; calling them while
        // the table is built would start all three at once.
        std::function<QCoro::Task<>()> start;
        // The name the message must use: the serial for a numbered project, the name for a local
        // one and the description for internal work.
        QString label;
    } cases[] = {
        {[&] { return model->start(kDesign); }, kDesign.serial},
        {[&] { return model->start(local); }, QStringLiteral("Sketches")},
        {[&] { return model->startInternal(QStringLiteral("Admin")); }, QStringLiteral("Admin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        run(c.start());
        const QString id = current()->id;
        // Has to come after the start, which would otherwise take the note into the session and
        // clear it.
        model->setPendingNote(QStringLiteral("kept"));
        run(model->cancelRecording());

        EXPECT_EQ(current(), std::nullopt);
        EXPECT_EQ(statusText(), QStringLiteral("Discarded the recording on %1.").arg(c.label));
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::info);
        EXPECT_TRUE(model->status()->undoableDeletions.isEmpty());
        const std::optional<TimeEntry> stored = model->store()->storedEntry(id);
        ASSERT_TRUE(stored);
        // The row is still found but carries a deletion time: discarding marks the session as
        // deleted and does not remove it.
        EXPECT_TRUE(stored->deletedAt);
        EXPECT_EQ(model->pendingNote(), QStringLiteral("kept"));
    }

    // Nothing current: no message.
    model->setStatus(std::nullopt);
    run(model->cancelRecording());
    EXPECT_EQ(model->status(), std::nullopt);
}

// With the scope on a single day, resuming works only if that day is today. With a week or month
// it works whichever day is chosen, even one in a past period.
TEST_F(SessionsTest, TheHistoryResumesOnlyOnTodayOrAWholePeriod) {
    const Instant today = Calendar::current().startOfDay(time->now());
    const Instant yesterday = Calendar::current().addingDays(today, -1);
    const struct {
        HistoryScope scope;
        Instant day;
        bool starts;
    } cases[] = {
        {HistoryScope::day, today, true},
        {HistoryScope::day, yesterday, false},
        {HistoryScope::week, yesterday, true},
        {HistoryScope::month, yesterday, true},
        {HistoryScope::month, today - 40 * 86400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.scope).toStdString() + (c.day == today ? " today" : " earlier"));
        model->setHistoryScope(c.scope);
        model->setHistoryDay(c.day);
        run(model->resume(kDesign));
        EXPECT_EQ(current().has_value(), c.starts);
        // Ends the project session first, so that the next check can only be met by resumeInternal
        // itself.
        model->tracker()->stop();
        run(model->resumeInternal(QStringLiteral("Admin")));
        EXPECT_EQ(current().has_value(), c.starts);
        if (current()) {
            EXPECT_TRUE(current()->isInternal);
        }
        model->tracker()->stop();
    }
}

TEST_F(SessionsTest, TheHistoryStepsForwardUpToToday) {
    const Calendar calendar = Calendar::current();
    const Instant today = calendar.startOfDay(time->now());
    model->setHistoryDay(today);
    // Today is the last day that can be shown, so there is no next one; from ten days back the
    // step leads to nine days back.
    EXPECT_EQ(model->nextDay(), std::nullopt);
    model->setHistoryDay(calendar.addingDays(today, -1));
    EXPECT_EQ(model->nextDay(), today);
    model->setHistoryDay(calendar.addingDays(today, -10));
    EXPECT_EQ(model->nextDay(), calendar.addingDays(today, -9));
}

// What happened to the session while its copy was open in the editor.
enum class Meanwhile { nothing, stopped, paused, resumed, discarded, deleted };

// The model gets both the copy as opened and the copy as edited, while the stored row may have
// moved on. The edited start and note must land on that row without undoing a stop, pause or
// resume, and a deleted session or an end before the start must refuse the whole edit.
TEST_F(SessionsTest, AnEditSavedLaterKeepsWhatHappenedToTheSessionMeanwhile) {
    const QString deletedText =
        QStringLiteral("This session was deleted in the meantime, so nothing was saved.");
    const QString endBeforeStart = QStringLiteral("The end time is before the start.");
    // Times from the moment the session starts: opened at +1200 (a paused one was paused at
    // +600), then at +1800 what happened meanwhile, then Save. The person moves the start to
    // `newStart` and writes a note, which are saved unless Save tells why not.
    const struct {
        const char* what;
        bool pausedWhenOpened;
        Meanwhile meanwhile;
        double newStart;
        // The session as stored afterwards.
        std::optional<double> end;
        std::optional<double> pausedAt;
        // In the resumed case the pause runs from +600 to +1800, which gives 1200 seconds.
        double pausedSeconds;
        // Empty means the edit is saved and Save adds no message of its own.
        std::optional<QString> status;
    } cases[] = {
        {"untouched", false, Meanwhile::nothing, -1800, {}, {}, 0, {}},
        {"stopped", false, Meanwhile::stopped, -1800, 1800, {}, 0, {}},
        {"paused", false, Meanwhile::paused, -1800, {}, 1800, 0, {}},
        {"resumed", true, Meanwhile::resumed, -1800, {}, {}, 1200, {}},
        {"discarded", false, Meanwhile::discarded, -1800, {}, {}, 0, deletedText},
        {"deleted", true, Meanwhile::deleted, -1800, {}, 600, 0, deletedText},
        {"start past the stop", false, Meanwhile::stopped, 2400, 1800, {}, 0, endBeforeStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, since the clock keeps moving on through the loop and all
        // offsets count from this start.
        const Instant t0 = time->now();
        run(model->start(kDesign));
        const QString id = current()->id;
        if (c.pausedWhenOpened) {
            time->advance(600);
            model->tracker()->pause(time->now());
        }
        // Advances by what is left up to +1200: 1200 seconds for a running session, 600 for one
        // that was paused at +600.
        time->advance(t0 + 1200 - time->now());
        const TimeEntry opened = *model->store()->entry(id);
        TimeEntry edited = opened;
        edited.startedAt = t0 + c.newStart;
        edited.note = QStringLiteral("Walls");

        time->advance(600);
        switch (c.meanwhile) {
        case Meanwhile::nothing:
            break;
        case Meanwhile::stopped:
            run(model->stop());
            break;
        case Meanwhile::paused:
            model->tracker()->pause(time->now());
            break;
        case Meanwhile::resumed:
            model->tracker()->resume();
            break;
        case Meanwhile::discarded:
            run(model->cancelRecording());
            break;
        case Meanwhile::deleted:
            run(model->deleteEntries({opened}));
            break;
        }
        // Read after the switch, because stopping or discarding may set a message of its own,
        // which a successful save must leave standing.
        const std::optional<StatusMessage> before = model->status();
        run(model->saveEditedSession(opened, edited));

        // Looks the row up with storedEntry because the deleted cases need it too, to check its
        // deletion time and that its start and note were left alone.
        const TimeEntry stored = *model->store()->storedEntry(id);
        const bool saved = !c.status;
        const bool deleted = c.status == deletedText;
        EXPECT_EQ(stored.startedAt, saved ? t0 + c.newStart : t0);
        EXPECT_EQ(stored.note, saved ? QStringLiteral("Walls") : QString());
        // Turns an offset from the table into a moment, so 1800 becomes t0 + 1800, and keeps an
        // empty one empty.
        const auto at = [&](std::optional<double> offset) {
            return offset ? std::optional<Instant>(t0 + *offset) : std::nullopt;
        };
        EXPECT_EQ(stored.endedAt, at(c.end));
        EXPECT_EQ(stored.pausedAt, at(c.pausedAt));
        EXPECT_EQ(stored.pausedSeconds, c.pausedSeconds);
        EXPECT_EQ(stored.deletedAt.has_value(), deleted);

        // The tracker shows the stored row, the one open row there is.
        if (!c.end && !deleted) {
            ASSERT_TRUE(current());
            EXPECT_EQ(*current(), stored);
            EXPECT_EQ(model->store()->openEntry(), stored);
        } else {
            EXPECT_EQ(current(), std::nullopt);
            EXPECT_EQ(model->store()->openEntry(), std::nullopt);
        }

        if (c.status) {
            EXPECT_EQ(statusText(), *c.status);
            EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
        } else {
            EXPECT_EQ(model->status(), before);
        }
        // The next case starts with nothing running.
        run(model->stop());
        // Leaves room between cases: the next one starts at t0 + 5400, and with its start moved
        // back by 1800 it still begins at t0 + 3600, after this session's end at t0 + 1800 at the
        // latest.
        time->advance(3600);
    }
}

} // namespace
