/*
 * Checks what moving a session from one store to another leaves on both sides. The move is given
 * the caller's copy of the session, but the row stored in the source decides how the source lets
 * go of it: a row once handed in stays as deleted, so that its removal can still reach the
 * timesheet, and one never handed in is purged. Refused moves must change neither store, while a
 * failed save in the target keeps the session in the source. The clock is set by hand, so stamped
 * moments compare exactly.
 */
#include "store/HoursMove.h"

#include "common/StoreFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vok {
namespace {

using namespace vok::testing;

const QString kId = QStringLiteral("0A0B0C0D-0000-4000-8000-000000000001");

// The source holds the session before each test and the target starts empty. The session member is
// the caller's copy: it does not follow later changes in the source, which lets tests pass a copy
// that has gone stale.
class HoursMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the save below, because saving stamps updatedAt from this clock. It stands
        // still until a test advances it, so a move happens at exactly clock.t.
        clock.t = at(2026, 3, 10, 12, 0);
        session = test::session({.id = kId,
                                 .startedAt = at(2026, 3, 10, 9, 0),
                                 .endedAt = at(2026, 3, 10, 10, 30),
                                 .note = QStringLiteral("homepage"),
                                 .task = QStringLiteral("Design")});
        session.pausedSeconds = 120;
        // Three hours before the clock, so a move that stamped a new creation time would fail the
        // whole-entry comparison.
        session.createdAt = at(2026, 3, 10, 9, 0);
        source.store->save(session);
    }

    // Starts in the distant past with a limit far above what a test saves, so no row is missed for
    // its age or the number of rows.
    QList<TimeEntry> everythingIn(EntryStore& store) {
        return store.entriesChanged(kDistantPast, 1'000'000);
    }

    // Declared ahead of the stores, so it is constructed before them and destroyed after them.
    ManualClock clock;
    TempStore source;
    TempStore target;
    TimeEntry session;
};

TEST_F(HoursMoveTest, aSessionNeverHandedInLeavesTheSourceCompletely) {
    HoursMove::move(session, *source.store, *target.store, QStringLiteral("Home Mac"));

    EXPECT_TRUE(everythingIn(*source.store).isEmpty());
    const auto moved = target.store->entry(kId);
    ASSERT_TRUE(moved.has_value());
    // The machine name and the moment of saving are the two fields a move may change; the rest,
    // such as the 120 paused seconds, must arrive as they were.
    TimeEntry expected = session;
    expected.machineName = QStringLiteral("Home Mac");
    expected.updatedAt = clock.t; // the moment of the save
    EXPECT_EQ(*moved, expected);
}

TEST_F(HoursMoveTest, aHandedInSessionStaysDeletedAtTheSource) {
    source.store->markUploaded({kId}, at(2026, 3, 10, 11, 0));
    // The caller's copy predates the hand-in: the source's stored copy decides.
    HoursMove::move(session, *source.store, *target.store, QStringLiteral("Home Mac"));

    const auto deleted = source.store->deletedEntries(10);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().id, kId);
    EXPECT_EQ(deleted.first().deletedAt, clock.t);
    // The hand-in belongs to the source's sheets, so the session arrives in the target as not yet
    // handed in.
    EXPECT_FALSE(target.store->entry(kId)->uploadedAt.has_value());
}

// The row is already deleted when the move comes, yet it must not be purged: without it nothing
// would tell the next hand-in to take the session off.
TEST_F(HoursMoveTest, aDeletedHandedInSessionIsNotPurged) {
    source.store->markUploaded({kId}, at(2026, 3, 10, 11, 0));
    source.store->deleteEntry(kId);

    HoursMove::move(session, *source.store, *target.store, QStringLiteral("Home Mac"));

    ASSERT_EQ(source.store->deletedEntries(10).size(), 1);
    EXPECT_EQ(source.store->entriesNeedingUpload().size(),
              1); // its removal still reaches the timesheet
}

TEST_F(HoursMoveTest, aSessionTheSourceNoLongerHasIsPurgedThere) {
    source.store->deleteEntry(kId); // deleted, never handed in
    // With no hand-in mark there is no removal to pass on, so the deleted row can go, and the
    // target still gets the session from the caller's copy.
    HoursMove::move(session, *source.store, *target.store, QStringLiteral("Home Mac"));
    EXPECT_TRUE(everythingIn(*source.store).isEmpty());
    EXPECT_TRUE(target.store->entry(kId).has_value());
}

TEST_F(HoursMoveTest, anOpenSessionCannotMove) {
    // A paused session has no end either, so it is refused just like a running one.
    for (const bool paused : {false, true}) {
        TimeEntry open = session;
        open.endedAt.reset();
        if (paused)
            open.pausedAt = at(2026, 3, 10, 10, 0);
        try {
            HoursMove::move(open, *source.store, *target.store, QStringLiteral("Home Mac"));
            // FAIL records the failure and returns from the test, so the catch below handles just
            // what the move throws.
            FAIL() << "moved an open session";
        } catch (const HoursMove::MoveError& error) {
            EXPECT_EQ(error.kind(), HoursMove::MoveError::Kind::stillRunning);
            EXPECT_EQ(error.description(),
                      u"A session that is still running cannot move. Stop it first.");
        }
    }
    EXPECT_EQ(everythingIn(*source.store).size(), 1);
    EXPECT_TRUE(everythingIn(*target.store).isEmpty());
    // No project either: the refusal has to come before the move writes anything to the target.
    EXPECT_TRUE(target.store->projects(true).isEmpty());
}

TEST_F(HoursMoveTest, theTargetLearnsAMissingProjectAndKeepsAKnownOne) {
    // Missing: added active with the session's number, name and client, made now.
    HoursMove::move(session, *source.store, *target.store, QStringLiteral("Home Mac"));
    const auto added = target.store->project(QStringLiteral("P-1"));
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(*added,
              test::project(
                  {.serial = QStringLiteral("P-1"), .updatedAt = clock.t, .createdAt = clock.t}));

    // Known under the same number: untouched even though name and client differ.
    TimeEntry other = test::session({.id = QStringLiteral("0A0B0C0D-0000-4000-8000-000000000002"),
                                     .startedAt = at(2026, 3, 9, 9, 0),
                                     .endedAt = at(2026, 3, 9, 10, 0),
                                     .note = QStringLiteral("homepage"),
                                     .task = QStringLiteral("Design")});
    other.projectName = QStringLiteral("Old name");
    other.clientName = QStringLiteral("Other client");
    source.store->save(other);
    // A project written again would now carry an updatedAt 60 s later, so the comparison with the
    // first copy would show it.
    clock.t += 60;
    HoursMove::move(other, *source.store, *target.store, QStringLiteral("Home Mac"));
    EXPECT_EQ(target.store->project(QStringLiteral("P-1")), added);
}

TEST_F(HoursMoveTest, projectsWithoutNumberTravelAndInternalTimeAddsNone) {
    const QString local = QStringLiteral("LOCAL:5A1B2C3D-0000-4000-8000-0000000000FF");
    TimeEntry unnumbered =
        test::session({.id = QStringLiteral("0A0B0C0D-0000-4000-8000-000000000003"),
                       .startedAt = at(2026, 3, 9, 9, 0),
                       .endedAt = at(2026, 3, 9, 10, 0),
                       .projectSerial = local,
                       .note = QStringLiteral("homepage"),
                       .task = QStringLiteral("Design")});
    source.store->save(unnumbered);
    HoursMove::move(unnumbered, *source.store, *target.store, QStringLiteral("Home Mac"));
    // Asserted rather than expected, because first() below needs a list that is not empty.
    ASSERT_EQ(target.store->projects(true).size(), 1);
    EXPECT_EQ(target.store->projects(true).first().serial, local);

    TimeEntry internal =
        test::session({.id = QStringLiteral("0A0B0C0D-0000-4000-8000-000000000004"),
                       .startedAt = at(2026, 3, 8, 9, 0),
                       .endedAt = at(2026, 3, 8, 10, 0),
                       .projectSerial = QString(),
                       .note = QStringLiteral("homepage"),
                       .task = QStringLiteral("Design")});
    internal.isInternal = true;
    internal.projectName = QStringLiteral("admin");
    internal.clientName.clear();
    source.store->save(internal);
    HoursMove::move(internal, *source.store, *target.store, QStringLiteral("Home Mac"));
    // Still the one project from the move above: internal time has an empty serial and must not
    // create a project for it.
    EXPECT_EQ(target.store->projects(true).size(), 1);
    EXPECT_TRUE(target.store->entry(internal.id)->isInternal);
}

TEST_F(HoursMoveTest, movingWithinOneDatabaseIsRefusedAndLosesNothing) {
    // A second store object on the same file: comparing the addresses of the stores would not
    // reveal that they share a database.
    EntryStore sameFile(source.path);
    for (EntryStore* to : {source.store.get(), &sameFile}) {
        try {
            HoursMove::move(session, *source.store, *to, QStringLiteral("Home Mac"));
            FAIL() << "moved within one database";
        } catch (const HoursMove::MoveError& error) {
            EXPECT_EQ(error.kind(), HoursMove::MoveError::Kind::sameStore);
        }
        ASSERT_TRUE(source.store->entry(kId).has_value());
        // A move that saved before noticing would have put the new machine name on this very row,
        // and then removed it as the source's.
        EXPECT_EQ(source.store->entry(kId)->machineName, u"Studio Mac");
    }

    // A session no longer live there, in a file with other sessions or only deleted ones.
    const TimeEntry other =
        test::session({.id = QStringLiteral("0A0B0C0D-0000-4000-8000-000000000009"),
                       .startedAt = at(2026, 3, 9, 9, 0),
                       .endedAt = at(2026, 3, 9, 10, 0),
                       .note = QStringLiteral("homepage"),
                       .task = QStringLiteral("Design")});
    source.store->save(other);
    source.store->deleteEntry(kId);
    // The refusal must not depend on finding the session, or any live session, in the file. The
    // first pass has one deleted and one live, the second has both deleted, and a purge would
    // lower the counts 1 and 2.
    for (const bool onlyDeleted : {false, true}) {
        if (onlyDeleted)
            source.store->deleteEntry(other.id);
        EXPECT_THROW(HoursMove::move(session, *source.store, sameFile, QStringLiteral("Home Mac")),
                     HoursMove::MoveError);
        EXPECT_EQ(source.store->deletedEntries(10).size(), onlyDeleted ? 2 : 1);
    }
}

TEST_F(HoursMoveTest, aFailedSaveInTheTargetLeavesTheSessionInTheSource) {
    // The trigger blocks inserts into entries alone, so the project can still be added before the
    // session's save fails. The source may let go of the session only after that save has
    // succeeded.
    RawConnection raw(target.path);
    raw.exec("CREATE TRIGGER fail BEFORE INSERT ON entries "
             "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    EXPECT_THROW(HoursMove::move(session, *source.store, *target.store, QStringLiteral("Home Mac")),
                 Error);
    EXPECT_TRUE(source.store->entry(kId).has_value());
    EXPECT_TRUE(target.store->project(QStringLiteral("P-1")).has_value()); // stays added
}

// Neither path nor content gives the sameness away here: the link has another name, and the file
// holds no session that could be found through both stores.
TEST(HoursMoveSameFile, AnEmptyFileReachedThroughALinkIsStillTheSameDatabase) {
    TempStore empty;
    const QString link = empty.dir.filePath(QStringLiteral("alias.sqlite3"));
    ASSERT_TRUE(QFile::link(empty.path, link));
    EntryStore alias(link);
    TimeEntry stray = test::session({.id = QStringLiteral("0A0B0C0D-0000-4000-8000-00000000000A"),
                                     .startedAt = at(2026, 3, 9, 9, 0),
                                     .endedAt = at(2026, 3, 9, 10, 0),
                                     .note = QStringLiteral("homepage"),
                                     .task = QStringLiteral("Design")});
    EXPECT_THROW(HoursMove::move(stray, *empty.store, alias, QStringLiteral("Home Mac")),
                 HoursMove::MoveError);
    EXPECT_FALSE(alias.entry(stray.id).has_value());
}

} // namespace
} // namespace vok
