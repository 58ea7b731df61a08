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
        m_holder->execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE;"));
        m_holder->execute(QStringLiteral("BEGIN EXCLUSIVE;"));
    }
    void release() { m_holder.reset(); }

private:
    std::optional<SQLiteDatabase> m_holder;
};

// A main-thread timer that lets the file go on its third tick: whatever waits for the file
// gets it only when the main thread keeps running meanwhile.
class TicksThenRelease {
public:
    explicit TicksThenRelease(HeldDatabaseFile& held) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &held] {
            if (++ticks == 3)
                held.release();
        });
        m_timer.start();
    }
    int ticks = 0;

private:
    QTimer m_timer;
};

class OtherBooksTest : public ::testing::Test {
protected:
    EarlierJobsEnded earlierJobsEnded;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();

    void TearDown() override {
        model.reset();
        VirtualTime::drain();
    }

    // A project and a morning session in the studio's books, written before they are held.
    TimeEntry fillStudio(const Administration& books = kOtherStudio) {
        EntryStore studio(model->databasePath(books.id));
        studio.addManualProject(kStudioProject);
        const TimeEntry there = sessionAt(localTime(2026, 3, 2, 9), localTime(2026, 3, 2, 11));
        studio.save(there);
        return there;
    }
};

TEST_F(OtherBooksTest, OtherBooksHeldByAnotherProgramNeverStopTheMainThread) {
    const TimeEntry there = fillStudio();
    const TimeEntry here = sessionAt(localTime(2026, 3, 2, 10), localTime(2026, 3, 2, 12));
    model->store()->save(here);

    // The editor's project list for the studio's books.
    {
        SCOPED_TRACE("projects");
        HeldDatabaseFile held(model->databasePath(kOtherStudio.id));
        TicksThenRelease ticker(held);
        QCoro::Task<QList<Project>> asked = model->projects(kOtherStudio);
        ASSERT_FALSE(asked.isReady()) << "answered on the main thread";
        const QList<Project> offered = run(std::move(asked));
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
        EXPECT_EQ(model->store()->storedEntry(here.id), std::nullopt);
    }
}

} // namespace
