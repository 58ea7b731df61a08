/*
 * Checks how sessions are deleted, undone, restored, listed in the bin and cleared for good.
 * Sessions come from track, which writes finished ones straight to the store, or from
 * runForAnHour, which goes through the tracker and leaves one running. The tests then call the
 * model, move a virtual clock and compare three things that must agree: the status message, the
 * stored row and the tracker's current session. Refused writes are provoked with SQLite triggers
 * placed in the store's own file.
 */
#include "Fixtures.h"
#include "ModelHarness.h"

#include "store/SQLiteDatabase.h"
#include "support/Uuid.h"

#include <gmock/gmock.h>

#include <random>

using namespace vok;
using namespace vok::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class DeletionsTest : public ModelTest {
protected:
    static Project harbour() {
        return Project{.serial = QStringLiteral("P-100"),
                       .name = QStringLiteral("Harbour"),
                       .clientName = QStringLiteral("Acme")};
    }

    // A finished session of an hour that began `hoursAgo` hours before now.
    TimeEntry track(double hoursAgo, bool internal = false) {
        // The session always lasts one hour, so track(5) runs from five to four hours ago; a value
        // below 1 would put its end in the future.
        const Instant start = time->now() - hoursAgo * 3600;
        const TimeEntry entry{.id = newUuidString(),
                              .machineName = QStringLiteral("desk"),
                              .startedAt = start,
                              .endedAt = start + 3600,
                              .projectSerial = internal ? QString() : QStringLiteral("P-100"),
                              .projectName =
                                  internal ? QStringLiteral("Admin") : QStringLiteral("Harbour"),
                              .isInternal = internal,
                              .createdAt = start,
                              .updatedAt = start};
        // Saving directly bypasses the tracker, so its current session is left as it was.
        model->store()->save(entry);
        return entry;
    }

    // Starts a session on Harbour now and lets it run for an hour.
    TimeEntry runForAnHour() {
        model->tracker()->start(harbour(), {}, {});
        // The copy is taken before the clock moves and while the session is open, so callers hand
        // deleteEntries a session that has no end yet.
        const TimeEntry started = *model->tracker()->current();
        time->advance(3600);
        return started;
    }

    // Also finds sessions marked as deleted, which is how the tests read deletedAt; it is empty
    // once the row itself is gone.
    std::optional<TimeEntry> stored(const QString& id) const {
        return model->store()->storedEntry(id);
    }

    int openRows() const {
        int open = 0;
        for (const TimeEntry& entry : model->store()->recentEntries(1000))
            open += entry.isOpen();
        return open;
    }

    // Gives an empty text when there is no status, so tests that expect none compare
    // model->status() with nullopt instead.
    QString statusText() const { return model->status() ? model->status()->text : QString(); }

    // Makes the store fail every write that matches `when`, as a full disk would.
    void failUpdates(const QString& when) {
        // A second connection to the same file is enough: the trigger becomes part of the database
        // schema, so it also fires for the model's writes and stays after raw is closed.
        // RAISE(ABORT) undoes the failing statement and hands its text back as the error, which
        // the tests look for in the status. Inserts are unaffected. The condition may refer to the
        // row as OLD and NEW.
        SQLiteDatabase raw(model->store()->filePath());
        raw.execute(QStringLiteral("CREATE TRIGGER fail%1 BEFORE UPDATE ON entries WHEN %2 BEGIN "
                                   "SELECT RAISE(ABORT, 'disk is full'); END;")
                        .arg(QString::number(++m_triggers), when));
    }
    // Numbers the triggers, because one test installs two and SQLite rejects a second trigger of
    // the same name.
    int m_triggers = 0;
};

TEST_F(DeletionsTest, DeletingOffersUndoForTwelveSecondsWithTheIdsInTheGivenOrder) {
    struct Case {
        int count;
        QString text;
    };
    for (const Case& c : {Case{1, QStringLiteral("Deleted 1 session.")},
                          Case{3, QStringLiteral("Deleted 3 sessions.")}}) {
        SCOPED_TRACE(c.text.toStdString());
        QList<TimeEntry> entries;
        QStringList ids;
        // Counting down makes the list run from the oldest start to the newest: for 3 sessions, 6,
        // 4 and 2 hours ago. An offer sorted newest first would therefore fail the comparison of
        // ids.
        for (int i = c.count; i > 0; --i) {
            entries.append(track(i * 2));
            ids.append(entries.last().id);
        }
        run(model->deleteEntries(entries));

        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::info);
        EXPECT_EQ(model->status()->text, c.text);
        EXPECT_EQ(model->status()->undoableDeletions, ids);
        for (const QString& id : ids)
            EXPECT_TRUE(stored(id)->deletedAt);
        // The two steps land at 11.9 and 12.1 seconds, on either side of the limit and clear of
        // rounding.
        time->advance(11.9);
        EXPECT_EQ(statusText(), c.text);
        time->advance(0.2);
        EXPECT_EQ(model->status(), std::nullopt);
    }
}

TEST_F(DeletionsTest, EmptyListsDoNothing) {
    run(model->deleteEntries({}));
    // The type is spelled out because restore also takes a single TimeEntry, and bare braces could
    // mean either.
    run(model->restore(QList<TimeEntry>{}));
    EXPECT_EQ(model->status(), std::nullopt);
}

TEST_F(DeletionsTest, UndoWithinTheOfferBringsTheRunningSessionBackRunning) {
    const TimeEntry finished = track(5);
    const TimeEntry running = runForAnHour();
    run(model->deleteEntries({finished, running}));
    EXPECT_EQ(model->tracker()->current(), std::nullopt);

    time->advance(11);
    run(model->undoDeletion());

    EXPECT_EQ(statusText(), QStringLiteral("Restored."));
    EXPECT_THAT(model->status()->undoableDeletions, IsEmpty());
    EXPECT_FALSE(stored(finished.id)->deletedAt);
    ASSERT_TRUE(model->tracker()->current());
    // The same id and the same start show that the session itself came back, not a new one on the
    // same project.
    EXPECT_EQ(model->tracker()->current()->id, running.id);
    EXPECT_TRUE(model->tracker()->current()->isTicking());
    EXPECT_EQ(model->tracker()->current()->startedAt, running.startedAt);
}

TEST_F(DeletionsTest, UndoAfterTheOfferTimedOutDoesNothing) {
    const TimeEntry running = runForAnHour();
    run(model->deleteEntries({running}));
    time->advance(12.1);
    run(model->undoDeletion());

    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_TRUE(stored(running.id)->deletedAt);
    EXPECT_EQ(model->tracker()->current(), std::nullopt);
}

TEST_F(DeletionsTest, UndoAfterAnotherSessionStartedEndsTheUndoneOneWhereItWasDeleted) {
    const TimeEntry first = runForAnHour();
    run(model->deleteEntries({first}));
    // Read before the clock moves on, so this is the moment of deletion. The undo comes five
    // seconds later, and the session must end here rather than then.
    const Instant deletedAt = time->now();
    const QStringList offer = model->status()->undoableDeletions;
    time->advance(5);
    model->tracker()->startInternal(QStringLiteral("Admin"), {}, {});
    const QString second = model->tracker()->current()->id;
    // The start said nothing, so the Undo offer still stands.
    ASSERT_EQ(model->status()->undoableDeletions, offer);

    run(model->undoDeletion());

    EXPECT_EQ(statusText(), QStringLiteral("Restored."));
    EXPECT_EQ(stored(first.id)->endedAt, deletedAt);
    EXPECT_FALSE(stored(first.id)->deletedAt);
    EXPECT_EQ(model->tracker()->current()->id, second);
    EXPECT_EQ(openRows(), 1);
}

TEST_F(DeletionsTest, ARestoreFromTheBinDaysLaterEndsAnOpenSessionWhereItWasDeleted) {
    struct Case {
        const char* name;
        bool paused;
        bool asList;
    };
    for (const Case& c :
         {Case{"running, alone", false, false}, Case{"running, in a list", false, true},
          Case{"paused, alone", true, false}}) {
        SCOPED_TRACE(c.name);
        const TimeEntry started = runForAnHour();
        Instant pausedAt = 0;
        if (c.paused) {
            pausedAt = time->now();
            model->tracker()->pause(pausedAt);
            time->advance(600);
        }
        // Deletes through the tracker, so no Undo offer is involved, and it works on a paused
        // session as well as a running one.
        model->tracker()->discardRunning();
        const Instant deletedAt = time->now();
        // If the end were taken from the moment of restoring, the running session would come back
        // with 73 hours instead of one.
        time->advance(3 * 86400);
        const TimeEntry deleted = *stored(started.id);

        if (c.asList)
            run(model->restore(QList<TimeEntry>{deleted}));
        else
            run(model->restore(deleted));

        const TimeEntry back = *stored(started.id);
        EXPECT_FALSE(back.deletedAt);
        EXPECT_FALSE(back.isOpen());
        // A paused session ends at its pause, ten minutes before it was deleted; a running one
        // ends at the deletion. Both therefore last exactly 3600 seconds.
        EXPECT_EQ(back.endedAt, c.paused ? pausedAt : deletedAt);
        EXPECT_EQ(back.duration(time->now()), 3600);
        EXPECT_EQ(model->tracker()->current(), std::nullopt);
        EXPECT_EQ(openRows(), 0);
        EXPECT_EQ(statusText(), c.asList ? QStringLiteral("Restored 1 session.")
                                         : QStringLiteral("Restored P-100."));
    }
}

TEST_F(DeletionsTest, RestoringNamesTheNumberOrTheDescriptionAndCountsWhatWasPassed) {
    const TimeEntry project = track(2);
    // An internal session has an empty project number, so the message falls back on its
    // description, Admin.
    const TimeEntry internal = track(4, true);
    run(model->deleteEntries({project, internal}));

    run(model->restore(*stored(internal.id)));
    EXPECT_EQ(statusText(), QStringLiteral("Restored Admin."));
    run(model->restore(*stored(project.id)));
    EXPECT_EQ(statusText(), QStringLiteral("Restored P-100."));

    // This session was never saved, yet the message below says 2: the count is that of the list
    // passed in, not of the rows changed.
    const TimeEntry gone{.id = newUuidString(), .projectName = QStringLiteral("Gone")};
    run(model->deleteEntries({project}));
    run(model->restore(QList<TimeEntry>{*stored(project.id), gone}));
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(statusText(), QStringLiteral("Restored 2 sessions."));
    EXPECT_FALSE(stored(project.id)->deletedAt);
}

TEST_F(DeletionsTest, ARestoreTheStoreRefusesSaysWhyAfterTryingEverySession) {
    const TimeEntry refused = track(2);
    const TimeEntry other = track(4);
    run(model->deleteEntries({refused, other}));
    failUpdates(QStringLiteral("OLD.id = '%1'").arg(refused.id));

    // The refused session comes first on purpose: the other one can only be restored if the loop
    // goes on after a failure.
    run(model->restore(QList<TimeEntry>{*stored(refused.id), *stored(other.id)}));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_THAT(statusText().toStdString(), ::testing::HasSubstr("disk is full"));
    EXPECT_TRUE(stored(refused.id)->deletedAt);
    EXPECT_FALSE(stored(other.id)->deletedAt);

    run(model->restore(*stored(refused.id)));
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_THAT(statusText().toStdString(), ::testing::HasSubstr("disk is full"));
}

TEST_F(DeletionsTest, ADeleteOrUndoTheStoreRefusesStopsThereAndOffersNoUndo) {
    const TimeEntry first = track(2);
    const TimeEntry refused = track(4);
    failUpdates(QStringLiteral("OLD.id = '%1'").arg(refused.id));
    run(model->deleteEntries({first, refused}));
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_THAT(model->status()->undoableDeletions, IsEmpty());
    // The deletion made before the refusal stands, even though the status reports a failure and
    // offers no way to undo it.
    EXPECT_TRUE(stored(first.id)->deletedAt);

    const TimeEntry later = track(6);
    run(model->deleteEntries({later}));
    // Matches updates that leave deleted_at empty, so it is the undo that this trigger refuses.
    failUpdates(QStringLiteral("NEW.deleted_at IS NULL AND OLD.id = '%1'").arg(later.id));
    run(model->undoDeletion());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_THAT(model->status()->undoableDeletions, IsEmpty());
    EXPECT_TRUE(stored(later.id)->deletedAt);
}

TEST_F(DeletionsTest, TheBinListsTheLatestDeletionsAndCountsAndTimesTheRest) {
    // The oldest deletion is a session deleted while paused: its hour stops at the pause.
    const TimeEntry paused = runForAnHour();
    model->tracker()->pause(time->now());
    time->advance(600);
    model->tracker()->discardRunning();
    QStringList newestFirst{paused.id};
    for (int i = 0; i < 3; ++i) {
        time->advance(60);
        // Each later deletion gets an earlier start, 10, 11 and then 12 hours back, and the paused
        // session started last of all. Order by start is thus the exact reverse of order by
        // deletion, so a bin sorted by the wrong one fails.
        const TimeEntry entry = track(10 + i);
        run(model->deleteEntries({entry}));
        newestFirst.prepend(entry.id);
    }
    // The paused session never got an end, so a day's wait shows whether its time wrongly keeps
    // growing.
    time->advance(86400);

    struct Case {
        int limit;
        double unlistedTotal;
    };
    // Four sessions of an hour each: a limit of 1 leaves 3 * 3600 seconds unlisted. A limit of 3
    // leaves just the paused one, which must count 3600 and not the 4200 that passed until its
    // deletion.
    for (const Case& c :
         {Case{0, 4 * 3600}, Case{1, 3 * 3600}, Case{3, 3600}, Case{4, 0}, Case{100, 0}}) {
        SCOPED_TRACE(c.limit);
        const DeletedBin bin = run(model->deletedBin(c.limit));
        QStringList listed;
        for (const TimeEntry& entry : bin.listed)
            listed.append(entry.id);
        // QList::first needs a count no larger than the list, hence the cap at 4 for the limit of
        // 100.
        EXPECT_EQ(listed, newestFirst.first(std::min<qsizetype>(c.limit, 4)));
        EXPECT_EQ(bin.count, 4);
        EXPECT_EQ(bin.unlistedTotal, c.unlistedTotal);
    }
}

// Whatever a session was doing when it was deleted, the bin counts it as long as a restore
// brings it back, now and any time later: a recording discarded while it ran stops there.
TEST_F(DeletionsTest, EveryDeletedSessionCountsAsLongAsRestoreBringsItBack) {
    // The fixed seed repeats the same steps on each run, though another standard library may draw
    // different numbers from it.
    std::mt19937 random(20260304);
    const auto seconds = [&](int most) {
        return double(std::uniform_int_distribution<int>(1, most)(random));
    };
    for (int step = 0; step < 60; ++step) {
        Tracker& tracker = *model->tracker();
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
            if (!tracker.isTracking())
                tracker.start(harbour(), {}, {});
            break;
        case 1:
            if (tracker.isRunning())
                tracker.pause(time->now());
            else if (tracker.isPaused())
                tracker.resume();
            break;
        case 2:
            // Called in whatever state the tracker is in, so also when there is nothing to
            // discard.
            tracker.discardRunning();
            break;
        case 3:
            if (tracker.isTracking()) {
                // Copied before stop, after which the tracker has no current session to read.
                // deleteEntries thus receives the session as it was while still open.
                const TimeEntry current = *tracker.current();
                tracker.stop();
                run(model->deleteEntries({current}));
            }
            break;
        default:
            break;
        }
        time->advance(seconds(5000));
    }
    const QList<TimeEntry> all = model->store()->deletedEntries(1000);
    // Guards against a run that deleted too little to prove anything, and keeps every page size
    // below within the list.
    ASSERT_GE(all.size(), 5);

    // What the bin counts past each page, now and a day later.
    const std::vector<int> pages{0, 1, 3, int(all.size()) - 1};
    const auto unlisted = [&] {
        std::vector<double> totals;
        for (const int page : pages)
            totals.push_back(run(model->deletedBin(page)).unlistedTotal);
        return totals;
    };
    // Compared exactly with the totals a day later: a session still counted up to the present
    // would have grown by 86400 seconds.
    const std::vector<double> counted = unlisted();
    time->advance(86400);
    EXPECT_EQ(unlisted(), counted);

    // What Restore brings back of each, in the bin's order.
    run(model->restore(all));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        double restored = 0;
        // The list was read before the restore, so it still has the bin's order: for a page of 1
        // the sum skips the first session and takes the rest. The duration comes from the restored
        // row, not from the deleted copy.
        for (qsizetype at = pages[i]; at < all.size(); ++at)
            restored += model->store()->entry(all[at].id)->duration(time->now());
        EXPECT_DOUBLE_EQ(counted[i], restored) << "past " << pages[i];
    }
}

TEST_F(DeletionsTest, ClearingRemovesEveryDeletedSessionHoweverRecent) {
    const TimeEntry kept = track(1);
    const TimeEntry old = track(30);
    run(model->deleteEntries({old}));
    time->advance(86400);
    const TimeEntry recent = track(2);
    run(model->deleteEntries({recent}));

    run(model->purgeDeleted());

    EXPECT_EQ(statusText(), QStringLiteral("Cleared deleted sessions."));
    EXPECT_THAT(model->store()->deletedEntries(100), IsEmpty());
    // An empty result means that the row itself is gone; a session merely marked as deleted would
    // still be found.
    EXPECT_FALSE(stored(old.id));
    EXPECT_FALSE(stored(recent.id));
    EXPECT_TRUE(stored(kept.id));
}

TEST_F(DeletionsTest, AClearingTheStoreRefusesSaysWhyAndKeepsTheBin) {
    const TimeEntry deleted = track(1);
    run(model->deleteEntries({deleted}));
    // failUpdates would not do here, since clearing removes rows and fires no update trigger.
    SQLiteDatabase raw(model->store()->filePath());
    raw.execute(QStringLiteral("CREATE TRIGGER fail BEFORE DELETE ON entries BEGIN "
                               "SELECT RAISE(ABORT, 'disk is full'); END;"));

    run(model->purgeDeleted());

    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_THAT(statusText().toStdString(), ::testing::HasSubstr("disk is full"));
    EXPECT_TRUE(stored(deleted.id));
}

} // namespace
