/*
 * Checks what happens when a second set of books, kept in its own database file, is read or
 * written while that file is locked or one side refuses the write. The first test locks the file
 * and lets go from a main-thread timer, so a request that blocked the main thread could not see
 * the lock released. The second makes one side refuse a move and counts where each session ended
 * up. Sessions are put into the books straight through EntryStore before the lock or the refusal
 * begins, and only then is the model asked.
 */
#include "Fixtures.h"
#include "ModelHarness.h"

#include <gmock/gmock.h>

#include <QTimer>

using namespace vok;
using namespace vok::testing;

namespace {

const Administration kOtherStudio{.id = QStringLiteral("studio-1"),
                                  .name = QStringLiteral("Studio")};
const Project kStudioProject{.serial = QStringLiteral("P1"), .name = QStringLiteral("House P1")};

// Another program holding a database file: no other connection reads or writes it until
// release().
class HeldDatabaseFile {
public:
    explicit HeldDatabaseFile(const QString& path)
        : m_holder(std::in_place, path) {
        // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read; the exclusive
        // locking mode shuts readers out as well. It is set first so that the transaction takes
        // its locks under it.
        m_holder->execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE;"));
        m_holder->execute(QStringLiteral("BEGIN EXCLUSIVE;"));
    }
    // Destroying the connection ends the transaction, which wrote nothing. A second call finds the
    // optional empty and does nothing.
    void release() { m_holder.reset(); }

private:
    std::optional<SQLiteDatabase> m_holder;
};

// A main-thread timer that lets the file go on its third tick: whatever waits for the file
// gets it only when the main thread keeps running meanwhile.
class TicksThenRelease {
public:
    // Keeps a reference to the held file, so that must be declared before the ticker and outlive
    // it. With interval 0 the timer fires whenever the event loop has dealt with its pending
    // events.
    explicit TicksThenRelease(HeldDatabaseFile& held) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &held] {
            // Equality releases the file once while the count runs on, so a test can ask for at
            // least 3 ticks by the time its answer is there.
            if (++ticks == 3)
                held.release();
        });
        m_timer.start();
    }
    int ticks = 0;

private:
    QTimer m_timer;
};

class OtherBooksTest : public ModelTest {
protected:
    // A project and a morning session in the studio's books, written before they are held.
    TimeEntry fillStudio(const Administration& books = kOtherStudio) {
        // This store is a local, gone on return, so it is no longer in use when a test goes on to
        // lock the same file.
        EntryStore studio(model->databasePath(books.id));
        studio.addManualProject(kStudioProject);
        const TimeEntry there = sessionAt(localTime(2026, 3, 2, 9), localTime(2026, 3, 2, 11));
        studio.save(there);
        return there;
    }
};

TEST_F(OtherBooksTest, OtherBooksHeldByAnotherProgramNeverStopTheMainThread) {
    const TimeEntry there = fillStudio();
    // 10:00 to 12:00 here against 9:00 to 11:00 in the studio: they share an hour, so the overlap
    // check has one conflict to find. The two hours are the "2h" of the move's message.
    const TimeEntry here = sessionAt(localTime(2026, 3, 2, 10), localTime(2026, 3, 2, 12));
    model->store()->save(here);

    // The editor's project list for the studio's books.
    {
        SCOPED_TRACE("projects");
        HeldDatabaseFile held(model->databasePath(kOtherStudio.id));
        TicksThenRelease ticker(held);
        // The call must come back unfinished while the file is locked; only then does run() wait
        // for the answer, with the timer ticking meanwhile.
        QCoro::Task<ProjectsRead> asked = model->projects(kOtherStudio);
        ASSERT_FALSE(asked.isReady()) << "answered on the main thread";
        const QList<Project> offered = run(std::move(asked)).projects;
        ASSERT_EQ(offered.size(), 1);
        EXPECT_EQ(offered.first().serial, kStudioProject.serial);
        EXPECT_GE(ticker.ticks, 3);
    }
    // The editor's overlap check against the books the session moves to.
    {
        SCOPED_TRACE("overlaps");
        HeldDatabaseFile held(model->databasePath(kOtherStudio.id));
        TicksThenRelease ticker(held);
        QCoro::Task<OverlapAnswer> asked = model->overlaps(here, kOtherStudio);
        ASSERT_FALSE(asked.isReady()) << "answered on the main thread";
        const OverlapAnswer answer = run(std::move(asked));
        EXPECT_FALSE(answer.failed);
        ASSERT_EQ(answer.conflicts.size(), 1);
        EXPECT_EQ(answer.conflicts.first().id, there.id);
    }
    // Moving the session there.
    {
        SCOPED_TRACE("move");
        HeldDatabaseFile held(model->databasePath(kOtherStudio.id));
        TicksThenRelease ticker(held);
        QCoro::Task<> asked = model->moveSession(here, kOtherStudio);
        ASSERT_FALSE(asked.isReady()) << "answered on the main thread";
        run(std::move(asked));
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->text, QStringLiteral("Moved 2h to Studio."));
        EXPECT_TRUE(EntryStore(model->databasePath(kOtherStudio.id)).entry(here.id));
        // storedEntry() also returns deleted entries, so nothing at all may be left under the id,
        // not even a deleted one.
        EXPECT_EQ(model->store()->storedEntry(here.id), std::nullopt);
    }
}

TEST_F(OtherBooksTest, AMoveEitherBooksRefuseLeavesEverySessionInOneSetOfBooks) {
    using Arrange = std::function<void(EntryStore & here, EntryStore & there, TimeEntry & moving)>;
    const struct {
        const char* what;
        Arrange arrange;
    } rows[] = {
        {"refused by the source",
         [](EntryStore& here, EntryStore&, TimeEntry&) { refuseWrites(here); }},
        {"refused by the source, handed in",
         [](EntryStore& here, EntryStore&, TimeEntry& moving) {
             // Saved before writes are refused, or this save would fail too. The session is
             // changed through the reference, so the move is asked for with the same upload time
             // the store holds.
             moving.uploadedAt = moving.startedAt + 86400;
             here.save(moving);
             refuseWrites(here);
         }},
        {"refused by the source, a deleted copy there",
         [](EntryStore& here, EntryStore& there, TimeEntry& moving) {
             TimeEntry before = moving;
             // The note tells this older copy from the session being moved, which has the same id.
             before.note = QStringLiteral("moved before");
             there.save(before);
             there.deleteEntry(before.id);
             refuseWrites(here);
         }},
        {"refused by the target",
         [](EntryStore&, EntryStore& there, TimeEntry&) { refuseWrites(there); }},
    };
    int rowNumber = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Fresh books of their own for each row.
        const Administration target{.id = QStringLiteral("studio-%1").arg(++rowNumber),
                                    .name = QStringLiteral("Studio")};
        const TimeEntry stays = fillStudio(target);
        EntryStore there(model->databasePath(target.id));
        // The source books are the model's own and serve every row, so the session that the last
        // refused move left there has to go first.
        model->store()->eraseEverything();
        TimeEntry moving = sessionAt(localTime(2026, 3, 4, 8), localTime(2026, 3, 4, 9));
        model->store()->save(moving);
        row.arrange(*model->store(), there, moving);
        const std::optional<TimeEntry> heldBefore = there.storedEntry(moving.id);

        run(model->moveSession(moving, target));

        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
        EXPECT_EQ(model->status()->text,
                  QStringLiteral("Could not move the session: database or disk is full."));
        // One copy of each: the moving session counts 1 + 0 and the staying one 0 + 1. A lost
        // session would give 0, one copied but not removed 2.
        for (const QString& id : {moving.id, stays.id})
            EXPECT_EQ(int(model->store()->entry(id).has_value()) + int(there.entry(id).has_value()),
                      1)
                << id.toStdString();
        EXPECT_TRUE(model->store()->entry(moving.id));
        // What the target held under the id before is what it holds now.
        EXPECT_EQ(there.storedEntry(moving.id).has_value(), heldBefore.has_value());
        // Only the row with a deleted copy gets here. Its old note and its deletion must both
        // survive, so the refused move may not leave its own version over it.
        if (heldBefore) {
            EXPECT_EQ(there.storedEntry(moving.id)->note, heldBefore->note);
            EXPECT_TRUE(there.storedEntry(moving.id)->deletedAt);
        }
        // The next row erases and saves in this same store, which a lasting refusal would stop.
        allowWrites(*model->store());
    }
}

} // namespace
