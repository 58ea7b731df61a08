/*
 * Checks EntryStore session by session: saving, soft deletion, purging, hand-in marks, day lists,
 * overlaps, search and batch inserts. The fixture's clock reads the variable now, so a test moves
 * now, calls the store and then looks for that moment in updatedAt or deletedAt. Tests that need a
 * trigger, a second connection or several threads open a file in a temporary directory instead of
 * the fixture's in-memory store. The larger tests work out the expected answer the slow way, by
 * walking recentEntries() or deletedEntries() with the session's own matches() and duration(), and
 * ask the store's quicker query to agree with it.
 */
#include "StoreTestSupport.h"

#include "model/SearchRange.h"
#include "store/EntryStore.h"
#include "support/Calendar.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <gmock/gmock.h>

#include <algorithm>
#include <limits>
#include <random>
#include <thread>

using namespace vok;
using namespace vok::test;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

const Instant kSessionsNow = 1'710'000'000; // 2024-03-09 16:00 UTC

// Short ids for readable expectations: uuid(n) -> "n".
QStringList nums(const QList<TimeEntry>& entries) {
    // The last twelve characters are read as a decimal number, so leading zeros fall away. toInt()
    // gives 0 for text that is no number, so this reads well only for ids made by uuid().
    QStringList result;
    for (const TimeEntry& e : entries)
        result.append(QString::number(e.id.right(12).toInt()));
    return result;
}

class EntryStoreSessions : public testing::Test {
protected:
    // The lambda reads now at each call, so a test changes the time by assigning to now. Members
    // are built in the order declared: the store comes last, when both the clock and now are
    // ready, and it is destroyed first, while the clock still stands.
    ScopedClock clock{[this] { return now; }};
    Instant now = kSessionsNow;
    std::unique_ptr<EntryStore> store = EntryStore::inMemory();
};

} // namespace

TEST_F(EntryStoreSessions, SavingStampsTheSaveTimeAndKeepsTheFirstCreationTime) {
    TimeEntry e = session(1, kSessionsNow - 7200, kSessionsNow - 3600);
    e.createdAt = kSessionsNow - 7200;
    // An old stamp is handed in on purpose: save() must replace it with the clock's time instead
    // of storing what the caller passed.
    e.updatedAt = kSessionsNow - 7 * 86400; // a week old
    store->save(e);
    EXPECT_EQ(store->entry(e.id)->updatedAt, kSessionsNow);

    // The clock moves before the second save, so the new updatedAt can be told from the first one
    // and from the createdAt that must stay.
    now = kSessionsNow + 10;
    TimeEntry edited = e;
    edited.note = QStringLiteral("edited");
    edited.createdAt = kSessionsNow; // the row keeps its own
    store->save(edited);
    const auto stored = store->entry(e.id);
    EXPECT_EQ(stored->createdAt, kSessionsNow - 7200);
    EXPECT_EQ(stored->updatedAt, kSessionsNow + 10);
    EXPECT_EQ(stored->note, QStringLiteral("edited"));
}

TEST_F(EntryStoreSessions, EveryFieldSurvivesASaveIncludingTheDistantPast) {
    // The fractions are eighths, quarters and halves, which binary floating point holds exactly,
    // so the values read back can be compared with plain equality.
    TimeEntry e{.id = uuid(7),
                .machineName = QStringLiteral("Mac \u00E9"),
                .startedAt = kDistantPast,
                .endedAt = kSessionsNow - 60.125,
                .pausedAt = kSessionsNow - 90.5,
                .pausedSeconds = 12.75,
                .projectSerial = QStringLiteral("P-7"),
                .projectName = QStringLiteral("Name"),
                .isInternal = true,
                .clientName = QStringLiteral("Client"),
                .note = QStringLiteral("a\nnote"),
                .task = QStringLiteral("Design"),
                .uploadedAt = kSessionsNow - 30,
                .createdAt = kDistantPast,
                .updatedAt = kSessionsNow};
    store->save(e);
    TimeEntry expected = e;
    expected.updatedAt = kSessionsNow;
    EXPECT_EQ(store->entry(e.id), expected);

    // The second save goes over the same row. It must write a deletion time set by hand and also
    // empty the upload mark, so a field without a value has to overwrite the stored one. The
    // result is read with deletedEntries(), since entry() does not return deleted sessions.
    e.deletedAt = kSessionsNow - 1;
    e.uploadedAt.reset();
    store->save(e);
    expected = e;
    expected.updatedAt = kSessionsNow;
    EXPECT_EQ(store->deletedEntries(5), QList<TimeEntry>{expected});
}

TEST_F(EntryStoreSessions, SavingSeveralIsAllOrNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore fileStore(path);
    {
        // The store is opened first because the trigger needs the entries table to exist. The
        // trigger refuses only rows whose note is 'refuse', which lets a test make one chosen row
        // of a batch fail.
        SQLiteDatabase db(path);
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.note = "
                                  "'refuse' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    TimeEntry open = session(1, kSessionsNow - 7200, std::nullopt);
    fileStore.save(open);

    TimeEntry closed = open;
    closed.endedAt = kSessionsNow - 3600;
    TimeEntry next = session(2, kSessionsNow - 3600, std::nullopt);
    next.note = QStringLiteral("refuse");
    // The closed session is acceptable by itself and the second one is refused. Without one
    // transaction around both, session 1 would be left closed with no open session after it.
    EXPECT_THROW(fileStore.saveAll({closed, next}), SQLiteDatabase::Error);
    EXPECT_EQ(fileStore.openEntry()->id, open.id); // the first part was rolled back
    EXPECT_FALSE(fileStore.openEntry()->endedAt);

    // Only the note changes, so the same pair now passes the trigger; this shows that the failed
    // attempt left nothing behind that blocks a retry.
    next.note.clear();
    fileStore.saveAll({closed, next});
    EXPECT_EQ(fileStore.entry(open.id)->endedAt, kSessionsNow - 3600);
    EXPECT_EQ(fileStore.openEntry()->id, next.id);
    EXPECT_EQ(fileStore.entry(next.id)->updatedAt, kSessionsNow);
}

TEST_F(EntryStoreSessions, DeletionIsSoftAndRestoreBringsTheSessionBack) {
    store->save(session(1, kSessionsNow - 7200, kSessionsNow - 3600));
    now = kSessionsNow + 5;
    store->deleteEntry(uuid(1));
    EXPECT_FALSE(store->entry(uuid(1)));
    ASSERT_EQ(store->deletedEntries(10).size(), 1);
    // Deleting is also a change of the row: deletedAt and updatedAt both take the clock's time, so
    // lists that go by updatedAt notice it.
    EXPECT_EQ(store->deletedEntries(10)[0].deletedAt, kSessionsNow + 5);
    EXPECT_EQ(store->deletedEntries(10)[0].updatedAt, kSessionsNow + 5);

    now = kSessionsNow + 9;
    store->deleteEntry(uuid(1)); // stamped anew
    EXPECT_EQ(store->deletedEntries(10)[0].deletedAt, kSessionsNow + 9);

    now = kSessionsNow + 20;
    // Restoring empties deletedAt and stamps updatedAt again, so the return of a session counts as
    // a change too.
    store->restore(uuid(1));
    const auto restored = store->entry(uuid(1));
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->deletedAt);
    EXPECT_EQ(restored->updatedAt, kSessionsNow + 20);

    // Unknown ids change nothing and are no error.
    EXPECT_NO_THROW(store->deleteEntry(uuid(99)));
    EXPECT_NO_THROW(store->restore(uuid(99)));
    EXPECT_NO_THROW(store->purge(uuid(99)));
}

TEST_F(EntryStoreSessions, PurgingRemovesRowsForGood) {
    for (int n = 1; n <= 3; ++n)
        store->save(session(n, kSessionsNow - 10000 * n, kSessionsNow - 10000 * n + 3600));
    now = kSessionsNow + 1;
    store->deleteEntry(uuid(1));
    now = kSessionsNow + 2;
    store->deleteEntry(uuid(2));
    EXPECT_THAT(nums(store->deletedEntries(10)), ElementsAre("2", "1")); // latest deletion first
    EXPECT_THAT(nums(store->deletedEntries(1)), ElementsAre("2"));

    // Session 1 was deleted at +1 and goes. Session 2 was deleted at exactly +2, the moment given,
    // and stays.
    store->purgeDeleted(kSessionsNow + 2); // strictly before
    EXPECT_THAT(nums(store->deletedEntries(10)), ElementsAre("2"));
    // Session 3 was never deleted: purge() removes a live row as well, with no soft deletion
    // needed first.
    store->purge(uuid(3));
    EXPECT_THAT(store->recentEntries(10), IsEmpty());
}

namespace {

// How a session ended and paused, for the tallies that must add up as its duration does.
struct PauseShape {
    // No value means that the session was still open.
    std::optional<Instant> end;
    // The start of a pause that was not resumed; a pause that was resumed leaves no value here and
    // is counted in pausedSeconds.
    std::optional<Instant> pausedAt;
    // Seconds of the pauses already finished. They may exceed the time the session ran, as the
    // 99999 in the tables below does.
    double pausedSeconds;
};

} // namespace

// The tally of what lies past a page of deleted sessions must be what reading them all and
// adding up their durations gives, pauses included, in the order the page lists them.
TEST_F(EntryStoreSessions, TheTallyPastAPageOfDeletedSessionsMatchesReadingThemAll) {
    // The starts used below lie between 9007.125 and 9171 seconds before kSessionsNow, so a
    // session ending at -6000 spans at most 3171 seconds and a pause of 99999 is longer than any
    // of them.
    const PauseShape shapes[] = {
        {kSessionsNow - 6000, std::nullopt, 0},
        {kSessionsNow - 6000, std::nullopt, 612.25},      // paused and resumed
        {kSessionsNow - 6000, kSessionsNow - 6500.5, 30}, // ended while paused
        {std::nullopt, std::nullopt, 45.5},               // running when deleted
        {std::nullopt, kSessionsNow - 1200.75, 100},      // still open, paused
        {kSessionsNow - 6000, std::nullopt, 99999},       // paused longer than it ran
        {kSessionsNow - 6000, kSessionsNow - 5000, 0},    // a pause stamped after the end
        {std::nullopt, kSessionsNow + 50, 10},            // a pause stamped after the deletion
    };
    int n = 0;
    for (int round = 0; round < 3; ++round) {
        for (const PauseShape& shape : shapes) {
            ++n;
            TimeEntry e = session(n, kSessionsNow - 9000 - n * 7.125, shape.end);
            e.pausedAt = shape.pausedAt;
            e.pausedSeconds = shape.pausedSeconds;
            // The 24 sessions share four deletion moments, six to each. Pages of 1 and 5 therefore
            // end inside the six deleted last, and the tally must skip the very sessions that the
            // page lists, not just as many of the same moment.
            e.deletedAt = kSessionsNow - 100 + n % 4; // deleted at the same moments: ties
            store->save(e);
        }
    }
    // A live session belongs neither to the page nor to the tally; n does not count it, so the
    // size check below would catch it.
    store->save(session(99, kSessionsNow - 3000, kSessionsNow - 2000)); // live
    // The clock now stands 597 to 600 seconds after the deletions. A tally that let a session
    // running when deleted go on until now would come out that much too long.
    now = kSessionsNow + 500;

    const QList<TimeEntry> all = store->deletedEntries(std::numeric_limits<int>::max());
    ASSERT_EQ(all.size(), n);
    for (const int skipped : {0, 1, 5, n - 1, n, n + 3}) {
        SCOPED_TRACE(skipped);
        // A page larger than the list, such as 27 for 24 sessions, lists them all and must leave a
        // tally of zero sessions and zero seconds.
        const qsizetype listed = std::min(skipped, n);
        EXPECT_EQ(store->deletedEntries(skipped), all.first(listed));
        // As long as a restore brings each back: an open one no longer runs on.
        double rest = 0;
        // The sum starts where the page stops, in the same order, so page and tally together cover
        // each deleted session once.
        for (qsizetype i = listed; i < all.size(); ++i)
            rest += all[i].restored().duration(now);
        const EntryStore::DeletedTally tally = store->deletedTally(skipped);
        EXPECT_EQ(tally.count, n - listed);
        EXPECT_DOUBLE_EQ(tally.duration, rest);
    }
}

TEST_F(EntryStoreSessions, ProjectTalliesMatchAddingUpTheRecentSessions) {
    // The table has no running shape here; one running session is saved separately below, so that
    // exactly one total depends on the moment asked for.
    const PauseShape shapes[] = {
        {kSessionsNow - 6000, std::nullopt, 0},
        {kSessionsNow - 6000, std::nullopt, 612.25},      // paused and resumed
        {kSessionsNow - 6000, kSessionsNow - 6500.5, 30}, // ended while paused
        {std::nullopt, kSessionsNow - 1200.75, 100},      // still open, paused
        {kSessionsNow - 6000, std::nullopt, 99999},       // paused longer than it ran
    };
    // Numbers that differ only in case or by a blank are other projects.
    const QString numbers[] = {"P-1", "p-1", "P-1 ", "", "Ü-7"};
    int n = 0;
    for (int round = 0; round < 4; ++round) {
        for (const PauseShape& shape : shapes) {
            ++n;
            // Every third start repeats the one before: ties in the order.
            TimeEntry e = session(n, kSessionsNow - 9000 - (n - n % 3) * 7.125, shape.end);
            e.pausedAt = shape.pausedAt;
            e.pausedSeconds = shape.pausedSeconds;
            e.projectSerial = numbers[n % 5];
            e.isInternal = n % 7 == 0;
            if (n % 11 == 0)
                e.deletedAt = kSessionsNow - 50;
            store->save(e);
        }
    }
    // It starts after the others and so comes first in the recent list. With a limit of 1 it is
    // the only session tallied.
    store->save(session(99, kSessionsNow - 100, std::nullopt)); // running
    now = kSessionsNow + 500;

    // Starts repeat in groups: 3, 4 and 5 share one, then 6, 7 and 8. After the running session, a
    // limit of 6 ends exactly between two groups and 7 cuts into the next, where the tally must
    // take the session the list takes. Session 11 is deleted, which leaves 20 live ones, so n
    // takes in the whole list and n + 10 asks for more than there is.
    for (const int limit : {0, 1, 6, 7, 15, n, n + 10}) {
        SCOPED_TRACE(limit);
        QHash<QString, EntryStore::ProjectTally> expected;
        for (const TimeEntry& e : store->recentEntries(limit)) {
            // Internal sessions are passed over after the limit has been applied. They use up a
            // place in it, so the sessions tallied can add up to fewer than the limit.
            if (e.isInternal)
                continue;
            EntryStore::ProjectTally& tally = expected[e.projectSerial];
            tally.sessions += 1;
            tally.total += e.duration(now);
            // The first session of a project sets the value; the optional is read only once it is
            // known to hold one.
            if (!tally.lastStarted || e.startedAt >= *tally.lastStarted)
                tally.lastStarted = e.startedAt;
        }
        // The times are whole eighths of a second, so the sums carry no rounding and can be
        // compared exactly, in whatever order the store adds them. A project without a session
        // inside the limit must be absent, not present with zeros.
        EXPECT_EQ(store->projectTallies(limit, now), expected);
    }
    const auto all = store->projectTallies(n + 10, now);
    EXPECT_THAT(all.keys(), UnorderedElementsAre("P-1", "p-1", "P-1 ", "", "Ü-7"));
    // The running session is the newest of P-1 and counts up to now.
    EXPECT_EQ(all.value("P-1").lastStarted, kSessionsNow - 100);
}

TEST_F(EntryStoreSessions, TheOpenSessionIsTheLiveOneWithTheLatestStart) {
    // An empty store answers with no value, not with an error.
    EXPECT_FALSE(store->openEntry());
    store->save(session(1, kSessionsNow - 9000, std::nullopt));
    store->save(session(2, kSessionsNow - 8000, std::nullopt));
    store->save(session(3, kSessionsNow - 7000, kSessionsNow - 6000)); // later, but finished
    TimeEntry deleted = session(4, kSessionsNow - 5000, std::nullopt);
    deleted.deletedAt = kSessionsNow;
    store->save(deleted);
    // Sessions 1 and 2 are both open and the later start wins. Sessions 3 and 4 start later still,
    // but one has ended and the other is deleted.
    EXPECT_EQ(store->openEntry()->id, uuid(2));
}

TEST_F(EntryStoreSessions, RecentSessionsAreLiveNewestFirstWithTheOpenOneIncluded) {
    store->save(session(1, kSessionsNow - 9000, kSessionsNow - 8000));
    store->save(session(2, kSessionsNow - 100, std::nullopt));
    store->save(session(3, kSessionsNow - 5000, kSessionsNow - 4000));
    store->deleteEntry(uuid(3));
    store->save(session(4, kSessionsNow - 3000, kSessionsNow - 2000));
    // The starts lie 100, 3000 and 9000 seconds back and were saved in another order, so the list
    // follows the starts and not the rows.
    EXPECT_THAT(nums(store->recentEntries(10)), ElementsAre("2", "4", "1"));
    EXPECT_THAT(nums(store->recentEntries(2)), ElementsAre("2", "4"));
}

TEST_F(EntryStoreSessions, HandInMarksAndWhatNeedsUploading) {
    store->save(session(1, kSessionsNow - 9000, kSessionsNow - 8000));
    store->save(session(2, kSessionsNow - 7000, kSessionsNow - 6000));
    store->save(session(3, kSessionsNow - 100, std::nullopt)); // open: never handed in
    EXPECT_THAT(nums(store->entriesNotUploaded()), ElementsAre("1", "2"));
    EXPECT_THAT(nums(store->entriesNeedingUpload()), ElementsAre("1", "2"));

    now = kSessionsNow + 100;
    // The moment passed in, +50, goes into uploadedAt and updatedAt alike, although the clock
    // stands at +100. If updatedAt took the clock's time it would lie after the mark, and the
    // session would at once look edited since its upload.
    store->markUploaded({uuid(1), uuid(2)}, kSessionsNow + 50);
    auto marked = store->entry(uuid(1));
    EXPECT_EQ(marked->uploadedAt, kSessionsNow + 50);
    EXPECT_EQ(marked->updatedAt, kSessionsNow + 50);
    EXPECT_THAT(store->entriesNotUploaded(), IsEmpty());
    EXPECT_THAT(store->entriesNeedingUpload(), IsEmpty());

    // An edit brings it back; it is still "uploaded" but changed since.
    now = kSessionsNow + 200;
    // Nothing in the session differs, yet the save counts as an edit: it stamps +200, which lies
    // after the mark of +50.
    store->save(*marked);
    EXPECT_THAT(nums(store->entriesNeedingUpload()), ElementsAre("1"));
    EXPECT_THAT(store->entriesNotUploaded(), IsEmpty());

    // A handed-in session that is deleted must be written again, and is listed as deleted.
    store->deleteEntry(uuid(2));
    EXPECT_THAT(nums(store->entriesNeedingUpload()), ElementsAre("1", "2"));
    // The range goes by start and takes in both of its bounds, so a range of the single moment at
    // which session 2 started still finds it.
    EXPECT_THAT(nums(store->deletedEntries(kSessionsNow - 7000, kSessionsNow - 7000)),
                ElementsAre("2"));

    now = kSessionsNow + 300;
    // Clearing the mark of a deleted session says that its sheet no longer lists it. It then drops
    // out of the sessions needing upload and out of the deleted sessions listed by range, while
    // the list of latest deletions still shows it.
    store->clearUploaded({uuid(2)});
    const auto cleared = store->deletedEntries(1)[0];
    EXPECT_FALSE(cleared.uploadedAt);
    // The clock stands at +300, so the +200 left by the deletion shows that updatedAt was not
    // touched.
    EXPECT_EQ(cleared.updatedAt, kSessionsNow + 200); // clearing does not stamp
    EXPECT_THAT(nums(store->entriesNeedingUpload()), ElementsAre("1"));
    EXPECT_THAT(store->deletedEntries(kSessionsNow - 10000, kSessionsNow), IsEmpty());

    // Empty lists are accepted and do nothing, so callers need no check of their own.
    EXPECT_NO_THROW(store->markUploaded({}, kSessionsNow));
    EXPECT_NO_THROW(store->clearUploaded({}));
}

TEST_F(EntryStoreSessions, MarkingIsAllOrNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore fileStore(path);
    fileStore.save(session(1, kSessionsNow - 9000, kSessionsNow - 8000));
    fileStore.save(session(2, kSessionsNow - 7000, kSessionsNow - 6000));
    // Session 2 gets its mark before the trigger exists, since afterwards each update of its row
    // is refused. Session 1 stays writable, so both batches below hold one row that could succeed
    // and one that cannot.
    fileStore.markUploaded({uuid(2)}, kSessionsNow - 10);
    {
        SQLiteDatabase db(path);
        db.execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON entries WHEN OLD.id = '") +
            uuid(2) + QStringLiteral("' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    // Whichever row is written first, the refusal of session 2 must leave session 1 without a
    // mark.
    EXPECT_THROW(fileStore.markUploaded({uuid(1), uuid(2)}, kSessionsNow), SQLiteDatabase::Error);
    EXPECT_FALSE(fileStore.entry(uuid(1))->uploadedAt);
    EXPECT_THROW(fileStore.clearUploaded({uuid(1), uuid(2)}), SQLiteDatabase::Error);
    // The failed clearing must leave the older mark in place too, with its own time and not that
    // of the failed marking.
    EXPECT_EQ(fileStore.entry(uuid(2))->uploadedAt, kSessionsNow - 10);
}

TEST_F(EntryStoreSessions, MarkingWhatWasReadLeavesSessionsEditedSinceUnmarked) {
    store->save(session(1, kSessionsNow - 9000, kSessionsNow - 8000));
    store->save(session(2, kSessionsNow - 7000, kSessionsNow - 6000));
    store->save(session(3, kSessionsNow - 5000, kSessionsNow - 4000));
    // This list stands for what a timesheet is written from. The copies keep the state each
    // session had when read, which the marking below compares with the rows.
    const QList<TimeEntry> read = store->entriesNeedingUpload();

    // Meanwhile: one session is edited, another deleted and purged.
    now = kSessionsNow + 10;
    TimeEntry edited = read[1];
    edited.note = QStringLiteral("changed while the timesheet was written");
    store->save(edited);
    store->purge(uuid(3));

    now = kSessionsNow + 20;
    // The answer names only the sessions that were marked. Session 2 has changed since it was
    // read, so a mark would hide the edit from the next upload; session 3 has no row any more and
    // is passed over without an error.
    EXPECT_THAT(store->markUploadedIfUnchanged(read, kSessionsNow + 15), ElementsAre(uuid(1)));
    EXPECT_EQ(store->entry(uuid(1))->uploadedAt, kSessionsNow + 15);
    EXPECT_FALSE(store->entry(uuid(2))->uploadedAt);
    EXPECT_THAT(nums(store->entriesNeedingUpload()), ElementsAre("2"));
    EXPECT_THAT(store->markUploadedIfUnchanged({}, kSessionsNow), IsEmpty());
}

// Hand-in marks are the marks of one studio folder: books that never named one keep theirs for
// the first folder named; another folder clears the marks of live sessions, and a deleted
// session keeps its mark until its sheet no longer lists it.
TEST_F(EntryStoreSessions, HandInMarksBelongToTheFolderTheyWereMadeFor) {
    store->save(session(1, kSessionsNow - 9000, kSessionsNow - 8000));
    store->save(session(2, kSessionsNow - 7000, kSessionsNow - 6000));
    store->save(session(3, kSessionsNow - 5000, kSessionsNow - 4000));
    store->markUploaded({uuid(1), uuid(2), uuid(3)}, kSessionsNow - 100);
    store->deleteEntry(uuid(3));

    // Naming the first folder clears nothing and so answers false, and naming the same one again
    // does too. True is kept for a change of folder.
    EXPECT_FALSE(store->claimHandInFolder(QStringLiteral("/studio/a")));
    EXPECT_FALSE(store->claimHandInFolder(QStringLiteral("/studio/a")));
    EXPECT_EQ(store->entriesNeedingUpload().size(), 1); // the deleted one

    now = kSessionsNow + 10;
    // Both are read before the folder changes, as by a writer that is still busy with the sheet
    // for the first folder.
    const QList<TimeEntry> read = {*store->entry(uuid(1)), *store->entry(uuid(2))};
    EXPECT_TRUE(store->claimHandInFolder(QStringLiteral("/studio/b")));
    EXPECT_FALSE(store->entry(uuid(1))->uploadedAt);
    EXPECT_FALSE(store->entry(uuid(2))->uploadedAt);
    // storedEntry() also reads deleted sessions, which entry() would not return.
    EXPECT_EQ(store->storedEntry(uuid(3))->uploadedAt, kSessionsNow - 100);
    EXPECT_FALSE(store->claimHandInFolder(QStringLiteral("/studio/b")));

    // A sheet written to the first folder after the change: its marks are that folder's, the
    // others' marks are cleared first, and an edited session stays unmarked.
    TimeEntry edited = read[1];
    edited.note = QStringLiteral("changed while the sheet was written");
    store->save(edited);
    // Session 1 still counts as unchanged although its mark was cleared after it was read:
    // clearing a mark is not an edit. Session 2 was saved again in between and is left out.
    EXPECT_THAT(store->markHandedInTo(QStringLiteral("/studio/a"), read, kSessionsNow + 20),
                ElementsAre(uuid(1)));
    EXPECT_EQ(store->entry(uuid(1))->uploadedAt, kSessionsNow + 20);
    // The marking above made the marks those of /studio/a, so going back to /studio/b is a change
    // again and clears the mark just given to session 1.
    EXPECT_TRUE(store->claimHandInFolder(QStringLiteral("/studio/b")));
    // Sessions 1 and 2 are listed for want of a mark. Session 3 is listed because it is deleted
    // and still has one.
    EXPECT_THAT(nums(store->entriesNeedingUpload()), ElementsAre("1", "2", "3"));
    // Already marked for this folder and unchanged: left as it is.
    const QList<TimeEntry> again = {*store->entry(uuid(1))};
    EXPECT_THAT(store->markHandedInTo(QStringLiteral("/studio/b"), again, kSessionsNow + 30),
                ElementsAre(uuid(1)));
    // The session is read afresh and so carries its mark of +30. It needs no new one, so it is not
    // named and the mark does not move to +40.
    EXPECT_THAT(store->markHandedInTo(QStringLiteral("/studio/b"), {*store->entry(uuid(1))},
                                      kSessionsNow + 40),
                IsEmpty());
    EXPECT_EQ(store->entry(uuid(1))->uploadedAt, kSessionsNow + 30);
}

TEST_F(EntryStoreSessions, DaysAndDayListsCountOpenSessionsAndSkipDeletedOnes) {
    const Calendar utc = Calendar::gregorian(QTimeZone::utc());
    const Instant day = 1'709'942'400; // 2024-03-09 00:00 UTC
    store->save(session(1, day + 3600, day + 7200));
    store->save(session(2, day + 600, std::nullopt)); // open
    store->save(session(3, day - 3600, day - 1800));  // the day before
    store->save(session(4, day - 86400 * 3, day - 86400 * 3 + 900));
    // A session belongs to the day on which it starts. This one runs an hour into the next day,
    // which must not appear among the tracked days because of it.
    store->save(session(5, day + 86400 - 1, day + 86400 + 3600)); // last second of the day
    store->save(session(6, day - 86400 * 2, day - 86400 * 2 + 900));
    store->deleteEntry(uuid(6));
    EXPECT_THAT(store->trackedDays(utc), ElementsAre(day, day - 86400, day - 86400 * 3));
    // Any moment of a day stands for the whole day; day + 50000 is 13:53:20. The day's list runs
    // from the earliest start, 00:10, 01:00 and 23:59:59, while the list of days runs from the
    // newest.
    EXPECT_THAT(nums(store->entries(day + 50000, utc)), ElementsAre("2", "1", "5"));
    EXPECT_THAT(nums(store->entries(day - 86400 * 2, utc)), IsEmpty());
}

TEST_F(EntryStoreSessions, TrackedDaysFollowDeletionsAndEqualStarts) {
    const Calendar utc = Calendar::gregorian(QTimeZone::utc());
    const Instant day = 1'709'942'400; // 2024-03-09 00:00 UTC
    store->save(session(1, day + 3600, day + 7200));
    store->save(session(2, day + 3600, day + 5400)); // the same start
    store->save(session(3, day + 9000, day + 9900)); // the day's newest, deleted below
    store->save(session(4, day - 86400 + 600, day - 86400 + 1800));
    store->save(session(5, day - 86400 * 2 + 600, day - 86400 * 2 + 1800));
    store->save(session(6, day - 86400 * 2 + 600, day - 86400 * 2 + 1800));
    EXPECT_THAT(store->trackedDays(utc), ElementsAre(day, day - 86400, day - 86400 * 2));

    // A day keeps its place while one live session is left on it.
    store->deleteEntry(uuid(3));
    store->deleteEntry(uuid(1));
    store->deleteEntry(uuid(5));
    EXPECT_THAT(store->trackedDays(utc), ElementsAre(day, day - 86400, day - 86400 * 2));
    // And goes with its last one, deleted or purged; a restore brings it back.
    store->deleteEntry(uuid(4));
    // Session 5 is already deleted, so this purge takes the last live session of the third day;
    // the deletion just before took the only one of the second.
    store->purge(uuid(6));
    EXPECT_THAT(store->trackedDays(utc), ElementsAre(day));
    store->restore(uuid(4));
    // Session 2 is the last live one of the newest day, so the list now begins with the day that
    // the restore has just brought back.
    store->deleteEntry(uuid(2));
    EXPECT_THAT(store->trackedDays(utc), ElementsAre(day - 86400));
    store->deleteEntry(uuid(4));
    EXPECT_THAT(store->trackedDays(utc), IsEmpty());
}

TEST_F(EntryStoreSessions, ADaySpansItsOwnLengthAcrossDaylightSavingChanges) {
    const Calendar amsterdam =
        Calendar::gregorian(QTimeZone(QByteArrayLiteral("Europe/Amsterdam")));
    // 31 March 2024 has 23 hours there; 27 October 2024 has 25.
    const Instant springStart = 1'711'839'600; // 2024-03-31 00:00 +01:00
    const Instant autumnStart = 1'729'980'000; // 2024-10-27 00:00 +02:00
    store->save(session(1, springStart, springStart + 600));
    // The last second of the 23-hour day. Session 3 starts one second later, at local midnight;
    // with days of a fixed 24 hours it would still be counted under 31 March.
    store->save(session(2, springStart + 23 * 3600 - 1, springStart + 23 * 3600 + 600));
    store->save(session(3, springStart + 23 * 3600, springStart + 23 * 3600 + 600)); // 1 April
    // This start lies 24 hours, 59 minutes and 59 seconds after midnight and still belongs to 27
    // October. A fixed 24 hours would push it to the 28th.
    store->save(session(4, autumnStart + 25 * 3600 - 1, autumnStart + 25 * 3600 + 600));
    store->save(session(5, autumnStart + 25 * 3600, autumnStart + 25 * 3600 + 600)); // 28 Oct
    EXPECT_THAT(nums(store->entries(springStart + 3600, amsterdam)), ElementsAre("1", "2"));
    EXPECT_THAT(nums(store->entries(autumnStart + 3600, amsterdam)), ElementsAre("4"));
    EXPECT_THAT(store->trackedDays(amsterdam), ElementsAre(autumnStart + 25 * 3600, autumnStart,
                                                           springStart + 23 * 3600, springStart));
}

TEST_F(EntryStoreSessions, RangesIncludeOrExcludeTheirBoundsAsStated) {
    store->save(session(1, 1000, 2000));
    store->save(session(2, 2000, 2500));
    store->save(session(3, 3000, 3500));
    // For live sessions the lower bound is included and the upper one is not: the start at 1000 is
    // found and the one at 3000 is left out.
    EXPECT_THAT(nums(store->entries(1000.0, 3000.0)), ElementsAre("2", "1")); // newest first
    for (int n = 1; n <= 3; ++n)
        store->markUploaded({uuid(n)}, kSessionsNow);
    // The marks are set before the deletions because the deleted sessions listed by range are
    // those that still carry one.
    for (int n = 1; n <= 3; ++n)
        store->deleteEntry(uuid(n));
    // For deleted sessions both bounds are included, unlike the range of live ones above. Moving
    // each bound inwards by half a second leaves only session 2.
    EXPECT_THAT(nums(store->deletedEntries(1000.0, 3000.0)), UnorderedElementsAre("1", "2", "3"));
    EXPECT_THAT(nums(store->deletedEntries(1000.5, 2999.5)), ElementsAre("2"));
}

TEST_F(EntryStoreSessions, SessionsReadTogetherKeepEveryTextExactlyAsStored) {
    // Rows read together share their repeated texts; spellings that are equivalent or differ
    // only in case are still different texts and must come back as they were stored.
    const QString spellings[] = {QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301"),
                                 QStringLiteral("caf\u00E9")};
    QList<TimeEntry> saved;
    for (int i = 0; i < 9; ++i) {
        TimeEntry e =
            session(i + 1, kSessionsNow - 3600.0 * (i + 1), kSessionsNow - 3600.0 * i - 1800);
        // The fields run through the spellings out of step, so one row mixes them and neighbouring
        // rows repeat them in other fields. For i = 4 the client and the note take spelling 1, the
        // project and the task spelling 2, and the machine spelling 0. A text shared by a loose
        // comparison would come back in the wrong spelling.
        e.clientName = spellings[i % 3];
        e.projectName = spellings[(i + 1) % 3];
        e.note = spellings[i / 3];
        e.machineName = spellings[(i + 2) % 3];
        e.task = spellings[(i / 3 + 1) % 3];
        saved.append(e);
    }
    store->saveAll(saved);
    // QString compares code units and treats a composed and a decomposed accent as different, so
    // this joined text shows any change of spelling.
    const auto exact = [](const TimeEntry& e) {
        return QStringList{e.clientName, e.projectName, e.note, e.machineName, e.task}.join(u'|');
    };
    for (const QList<TimeEntry>& read :
         {store->entries(kSessionsNow - 86400, kSessionsNow), store->recentEntries(20)}) {
        ASSERT_EQ(read.size(), 9);
        for (const TimeEntry& e : read)
            EXPECT_EQ(exact(e), exact(saved[e.id.right(12).toInt() - 1])) << e.id.toStdString();
    }
}

TEST_F(EntryStoreSessions, OverlapsAreStrictAndLeaveOutTheSessionItselfAndOpenOnes) {
    const Instant nine = kSessionsNow;
    // The deleted session runs from 09:00 to 11:00 and the open one began at 08:50, so either
    // would turn up in the cases below if it were not left out.
    store->save(session(1, nine + 3600, nine + 7200)); // 10:00-11:00
    store->save(session(2, nine - 600, std::nullopt)); // open
    TimeEntry deleted = session(3, nine, nine + 7200);
    deleted.deletedAt = kSessionsNow;
    store->save(deleted);

    struct Case {
        Instant start, end;
        QStringList expected;
    };
    // Two sessions overlap only when each starts before the other ends. From 09:00 to 10:00 the
    // end equals the start of session 1, so nothing is shared; one minute more and there is an
    // overlap.
    const Case cases[] = {
        {nine, nine + 3600, {}},                           // 09:00-10:00 touches only
        {nine, nine + 3660, {QStringLiteral("1")}},        // 09:00-10:01
        {nine + 7200, nine + 9000, {}},                    // starts as the other ends
        {nine + 4000, nine + 5000, {QStringLiteral("1")}}, // inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start - nine);
        // Session 9 is only asked about and never saved, so a session can be checked before it is
        // stored.
        EXPECT_EQ(nums(store->overlaps(session(9, c.start, c.end))), c.expected);
    }
    // The session itself (same id) is never its own overlap; an open one has none.
    EXPECT_THAT(store->overlaps(session(1, nine + 3600, nine + 7200)), IsEmpty());
    EXPECT_THAT(store->overlaps(session(9, nine, std::nullopt)), IsEmpty());
}

TEST_F(EntryStoreSessions, ChangesSinceAMomentComeOldestChangeFirst) {
    for (int n = 1; n <= 4; ++n) {
        now = kSessionsNow + 10 * n;
        store->save(session(n, 1000.0 * n, 1000.0 * n + 100));
    }
    now = kSessionsNow + 50;
    store->deleteEntry(uuid(1));
    // The moment given is left out, so session 2, saved at exactly +20, is missing. Session 1 was
    // saved first, but its deletion at +50 is its latest change and puts it last; deleted sessions
    // are part of this list.
    EXPECT_THAT(nums(store->entriesChanged(kSessionsNow + 20, 10)), ElementsAre("3", "4", "1"));
    // The limit cuts off the newest changes, not the oldest.
    EXPECT_THAT(nums(store->entriesChanged(kSessionsNow + 20, 2)), ElementsAre("3", "4"));
}

TEST_F(EntryStoreSessions, SearchMatchesShownFieldsFoldedButNeverTheTask) {
    auto add = [&](int n, Instant start, const QString& client, const QString& task) {
        TimeEntry e = session(n, start, start + 600);
        e.clientName = client;
        e.task = task;
        store->save(e);
    };
    add(1, kSessionsNow - 86400 * 400, QStringLiteral("ACME"), QString());
    add(2, kSessionsNow - 86400 * 2, QStringLiteral("Acm\u00E9"), QString());
    add(3, kSessionsNow - 86400, QStringLiteral("Other"), QStringLiteral("acme work"));
    add(4, kSessionsNow - 3600, QStringLiteral("acme"), QString());
    add(6, kSessionsNow - 86400 * 500, QStringLiteral("\uFF21\uFF23\uFF2D\uFF25 Fullwidth"),
        QString());
    store->deleteEntry(uuid(4));
    TimeEntry open = session(5, kSessionsNow - 60, std::nullopt);
    open.note = QStringLiteral("call ACME");
    store->save(open);

    // The query is trimmed and folded like the texts, so plain, accented and full-width spellings
    // meet. Session 3 has the word only in its task and session 4 is deleted, so neither is found;
    // the rest come newest first.
    EXPECT_THAT(
        nums(store->search(QStringLiteral(" acme\n"), SearchRange::all, kSessionsNow, 5000)),
        ElementsAre("5", "2", "1", "6"));
    EXPECT_THAT(
        nums(store->search(QStringLiteral("ACM\u00C9"), SearchRange::all, kSessionsNow, 5000)),
        ElementsAre("5", "2", "1", "6"));
    // A query that folds to nothing (a lone accent) matches every live session.
    EXPECT_EQ(store->search(QStringLiteral("\u0301"), SearchRange::all, kSessionsNow, 5000).size(),
              5);
    EXPECT_THAT(nums(store->search(QStringLiteral("acme"), SearchRange::week, kSessionsNow, 5000)),
                ElementsAre("5", "2"));
    EXPECT_THAT(nums(store->search(QStringLiteral("acme"), SearchRange::all, kSessionsNow, 2)),
                ElementsAre("5", "2"));
    // A query of nothing but white space finds nothing, unlike the lone accent above, which is
    // still a text until it is folded.
    EXPECT_THAT(store->search(QStringLiteral(" \n\t"), SearchRange::all, kSessionsNow, 5000),
                IsEmpty());
    EXPECT_THAT(store->search(QStringLiteral("acme"), SearchRange::all, kSessionsNow, 0),
                IsEmpty());
    // The number is searched only while the project has one.
    EXPECT_THAT(store->search(QStringLiteral("P-1"), SearchRange::all, kSessionsNow, 1).size(), 1);
}

TEST_F(EntryStoreSessions, OperationsFromManyThreadsRunOneAtATime) {
    QTemporaryDir dir;
    EntryStore fileStore(dir.filePath(QStringLiteral("vok.sqlite3")));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t. It keeps the
        // ids apart: thread 0 writes 0 to 24, thread 1 writes 100 to 124, so no two threads write
        // the same session.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const int n = t * 100 + i;
                fileStore.save(session(n, 1000.0 * n, 1000.0 * n + 100));
                fileStore.markUploaded({uuid(n)}, kSessionsNow);
                (void)fileStore.recentEntries(5);
            }
        });
    }
    // The threads use fileStore by reference and must end before the counts are read and before
    // the store is destroyed.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(fileStore.recentEntries(1000).size(), 100);
    // A lost or misplaced mark would leave a session here, since each one was saved and then
    // marked by its own thread.
    EXPECT_THAT(fileStore.entriesNeedingUpload(), IsEmpty());
}

TEST_F(EntryStoreSessions, SearchFindsExactlyWhatTheSessionsOwnRuleFinds) {
    // Texts mixing plain ASCII, accents, full-width letters, German sharp s and other
    // scripts, on numbered, unnumbered and internal sessions.
    const QString texts[] = {QStringLiteral("Acme"),
                             QStringLiteral("ACM\u00C9 Stra\u00DFe"),
                             QStringLiteral("\uFF41\uFF43\uFF4D\uFF45"),
                             QStringLiteral("strasse"),
                             QStringLiteral("\u0410\u043A\u043C\u0435"),
                             QStringLiteral("LOCAL:acme"),
                             QString()};
    const int count = static_cast<int>(std::size(texts));
    int n = 0;
    for (int a = 0; a < count; ++a) {
        for (int b = 0; b < count; ++b) {
            ++n;
            TimeEntry e = session(n, 1000.0 * n, 1000.0 * n + 600);
            // Client and project run through the 49 pairs of texts, and the other fields are
            // shifted against them, so a query meets its text now in one field, now in another.
            e.projectSerial = texts[(a + b) % count];
            e.clientName = texts[a];
            e.projectName = texts[b];
            e.note = texts[(a * 3 + b) % count];
            e.machineName = texts[(a + 2 * b) % count];
            e.isInternal = (a + b) % 5 == 0;
            // Every session has the word in its task, which search must leave alone. If the task
            // were searched, the query "acme" would return the whole list.
            e.task = QStringLiteral("acme");
            store->save(e);
        }
    }
    const QList<TimeEntry> all = store->recentEntries(1'000'000);
    // The last query contains a blank and lies inside "ACMÉ Straße" once that is folded. A search
    // that ran fields together with a blank between them would also find it across "Acme" and
    // "strasse", which the session's own rule would show up.
    const QString queries[] = {QStringLiteral("acme"),         QStringLiteral("ACM"),
                               QStringLiteral("stra\u00DF"),   QStringLiteral("strasse"),
                               QStringLiteral("\u0430\u043A"), QStringLiteral("local"),
                               QStringLiteral("\uFF21"),       QStringLiteral("e s")};
    for (const QString& query : queries) {
        SCOPED_TRACE(query.toStdString());
        QList<TimeEntry> expected;
        for (const TimeEntry& e : all)
            if (e.matches(query))
                expected.append(e);
        EXPECT_EQ(store->search(query, SearchRange::all, kSessionsNow, 100'000), expected);
        // A limit must cut the front of the full answer, not choose other matches.
        EXPECT_EQ(store->search(query, SearchRange::all, kSessionsNow, 3), expected.mid(0, 3));
    }
}

TEST_F(EntryStoreSessions, SearchSeesEveryChangeOfTheBooks) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore fileStore(path);
    {
        SQLiteDatabase db(path);
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.note = "
                                  "'refuse' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    const auto found = [&](const char* query) {
        return nums(
            fileStore.search(QString::fromUtf8(query), SearchRange::all, kSessionsNow, 5000));
    };
    TimeEntry a = session(1, kSessionsNow - 7200, kSessionsNow - 3600);
    a.note = QStringLiteral("alpha");
    TimeEntry b = session(2, kSessionsNow - 3600, kSessionsNow - 1800);
    b.clientName = QStringLiteral("B\u00EAta");
    fileStore.save(a);
    fileStore.save(b);
    EXPECT_THAT(found("alpha"), ElementsAre("1"));

    // Saving over a stored session must take its old words out of the search as well as bring the
    // new ones in.
    a.note = QStringLiteral("gamma");
    fileStore.save(a);
    EXPECT_THAT(found("alpha"), IsEmpty());
    EXPECT_THAT(found("gamma"), ElementsAre("1"));

    fileStore.deleteEntry(b.id);
    EXPECT_THAT(found("beta"), IsEmpty());
    fileStore.restore(b.id);
    EXPECT_THAT(found("beta"), ElementsAre("2"));

    // A change rolled back leaves what was there.
    TimeEntry edited = a;
    edited.note = QStringLiteral("delta");
    TimeEntry refused = session(3, kSessionsNow - 600, kSessionsNow - 60);
    refused.note = QStringLiteral("refuse");
    // The edit of session 1 is rolled back with the refused session 3. Search must not keep
    // "delta" from a write that never took effect, nor lose "gamma", which is still stored.
    EXPECT_THROW(fileStore.saveAll({edited, refused}), SQLiteDatabase::Error);
    EXPECT_THAT(found("delta"), IsEmpty());
    EXPECT_THAT(found("gamma"), ElementsAre("1"));

    // Equal starts come in the order the start index gives them.
    TimeEntry twin = session(4, a.startedAt, a.startedAt + 60);
    twin.note = QStringLiteral("gamma");
    fileStore.save(twin);
    EXPECT_THAT(found("gamma"), ElementsAre("1", "4"));

    fileStore.updateProject(QStringLiteral("P-1"), QStringLiteral("Lighthouse"),
                            QStringLiteral("Acme"), QStringLiteral("P-9"));
    EXPECT_THAT(found("harbour"), IsEmpty());
    // The project's new name reaches its three live sessions. Session 2 starts last and comes
    // first; 1 and 4 start together and keep their order from above.
    EXPECT_THAT(found("lighthouse"), ElementsAre("2", "1", "4"));
    EXPECT_THAT(found("p-9"), ElementsAre("2", "1", "4"));

    fileStore.purge(a.id);
    EXPECT_THAT(found("gamma"), ElementsAre("4"));

    // Another connection to the same file.
    {
        // fileStore takes no part in these writes, so its next search has to notice a change in
        // the file that none of its own calls made.
        EntryStore other(path);
        TimeEntry c = session(5, kSessionsNow - 300, kSessionsNow - 200);
        c.note = QStringLiteral("epsilon");
        other.save(c);
        other.deleteEntry(twin.id);
    }
    EXPECT_THAT(found("epsilon"), ElementsAre("5"));
    EXPECT_THAT(found("gamma"), IsEmpty());

    fileStore.eraseEverything();
    EXPECT_THAT(found("acme"), IsEmpty());
}

TEST_F(EntryStoreSessions, SearchSeesChangesOfManySessionsAtOnce) {
    QList<TimeEntry> many;
    for (int n = 1; n <= 1500; ++n)
        many.append(
            session(n, kSessionsNow - 100000 + 60 * n, kSessionsNow - 100000 + 60 * n + 30));
    store->saveAll(many);
    EXPECT_EQ(store->search(QStringLiteral("harbour"), SearchRange::all, kSessionsNow, 5000).size(),
              1500);
    // One call changes 1500 rows, so search must take in a bulk change as fully as single saves.
    store->updateProject(QStringLiteral("P-1"), QStringLiteral("Lighthouse"),
                         QStringLiteral("Acme"), QString());
    EXPECT_THAT(store->search(QStringLiteral("harbour"), SearchRange::all, kSessionsNow, 5000),
                IsEmpty());
    const QList<TimeEntry> renamed =
        store->search(QStringLiteral("lighthouse"), SearchRange::all, kSessionsNow, 5000);
    ASSERT_EQ(renamed.size(), 1500);
    EXPECT_EQ(renamed.front().id, uuid(1500));
    // Nothing is deleted yet, so this purge removes no row; the 750 found below are the sessions
    // left after the odd numbers are deleted.
    store->purgeDeleted(kSessionsNow);
    for (int n = 1; n <= 1500; n += 2)
        store->deleteEntry(uuid(n));
    EXPECT_EQ(
        store->search(QStringLiteral("lighthouse"), SearchRange::all, kSessionsNow, 5000).size(),
        750);
}

// Inserting only new sessions, over random books and batches of every size around the number
// of rows that go in one statement: a stored row (deleted or not) is never touched, of two
// sessions with one id the first goes in, stamped as save() stamps, and the ids named are
// exactly those that went in. Looking ids up answers the stored ones among them.
TEST_F(EntryStoreSessions, InsertingNewSessionsNeverTouchesAStoredRow) {
    // A fixed seed gives the same books and batches on each run, so a round that fails can be
    // repeated.
    std::mt19937 random(48);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        store = EntryStore::inMemory();
        QList<TimeEntry> stored;
        for (int n = 1; n <= 60; ++n) {
            if (random() % 2 == 0)
                continue;
            TimeEntry e = session(n, kSessionsNow - n * 3600.0, kSessionsNow - n * 3600.0 + 600);
            e.note = QStringLiteral("stored");
            stored.append(e);
        }
        store->saveAll(stored);
        for (const TimeEntry& e : stored)
            if (random() % 4 == 0)
                store->deleteEntry(e.id);
        // These ids include deleted sessions, whose rows must block an insert just as live ones
        // do.
        const QSet<QString> before = store->allIds();
        QList<TimeEntry> rowsBefore;
        for (const QString& id : before)
            rowsBefore.append(*store->storedEntry(id));

        QList<TimeEntry> batch;
        const int size = int(random() % 140);
        for (int i = 0; i < size; ++i) {
            // Ids run from 1 to 90, but only 1 to 60 can be stored, so a batch mixes stored and
            // new ones. With up to 139 draws, the same id often comes twice in one batch.
            const int n = 1 + int(random() % 90);
            TimeEntry e = session(n, kSessionsNow - i * 60.0, kSessionsNow - i * 60.0 + 30);
            // The position in the batch goes into the note, so the comparison below can tell which
            // of two sessions with one id went in.
            e.note = QStringLiteral("incoming %1").arg(i);
            batch.append(e);
        }
        now = kSessionsNow + round;

        QSet<QString> expected;
        QList<TimeEntry> firsts;
        for (const TimeEntry& e : batch)
            if (!before.contains(e.id) && !expected.contains(e.id)) {
                // Only the first session of an id that is not yet stored counts; a later one with
                // the same id is expected to be dropped silently.
                expected.insert(e.id);
                firsts.append(e);
            }
        EXPECT_EQ(store->insertNew(batch), expected);

        // The whole row is compared, stamps and deletion time included, so even an update that
        // changed only updatedAt would show.
        for (const TimeEntry& row : rowsBefore)
            EXPECT_EQ(store->storedEntry(row.id), row);
        // The copy takes the clock's time because insertNew() stamps as save() does; the other
        // fields must be stored as given.
        for (TimeEntry e : firsts) {
            e.updatedAt = now;
            EXPECT_EQ(store->storedEntry(e.id), e);
        }
        EXPECT_EQ(store->allIds(), before + expected);

        QList<QString> asked;
        // Up to 699 ids are drawn from 1 to 120. The ones above 90 are never stored, and many are
        // asked for more than once, which must not matter since the answer is a set.
        for (int i = int(random() % 700); i > 0; --i)
            asked.append(uuid(1 + int(random() % 120)));
        const QSet<QString> all = store->allIds();
        QSet<QString> held;
        for (const QString& id : asked)
            if (all.contains(id))
                held.insert(id);
        EXPECT_EQ(store->storedIds(asked), held);
    }
}
