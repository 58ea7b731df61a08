#include "ModelHarness.h"

#include "AdministrationRegistry.h"
#include "sync/StudioFiles.h"
#include "sync/TimesheetFolder.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <random>
#include <sys/stat.h>

using namespace vok;
using namespace vok::testing;

namespace {

using Kind = TimesheetPeriod::Kind;

const Administration kHandInBooks{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio")};
const Administration kMoveToBooks{
    .id = QStringLiteral("other"), .name = QStringLiteral("Other"), .keepsLocal = true};

// One computer handing in to a studio folder, with other books to move sessions to. Every
// sheet in its person folder must hold what the books make for its period, or History must
// show that period as not handed in.
class SheetDesk {
public:
    explicit SheetDesk(Instant now, bool automatic)
        : time(std::make_shared<VirtualTime>(now)) {
        // As at a start with hand-in set up: the books begin to note their changes. The
        // passes run when a test says so.
        model->settings()->setAutoUploadEnabled(false);
        model->startAutoUpload();
        EXPECT_TRUE(settleWorkers());
        EXPECT_EQ(model->store()->timesheetWatch(), EntryStore::TimesheetWatch::checked);
        model->settings()->setAutoUploadEnabled(automatic);
    }
    ~SheetDesk() {
        model.reset();
        VirtualTime::drain();
    }

    EarlierJobsEnded earlier;
    std::shared_ptr<VirtualTime> time;
    QTemporaryDir studio;
    Computer computer{time};
    std::unique_ptr<AppModel> model = makeMember();

    std::unique_ptr<AppModel> makeMember() {
        AdministrationRegistry::saveAdministrations({kHandInBooks, kMoveToBooks},
                                                    *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(kHandInBooks.id, *computer.defaults);
        auto made = computer.makeModel();
        made->settings()->setMachineName(QStringLiteral("Ann Lee"));
        made->settings()->setSharedFolderPath(studio.path());
        made->settings()->setSharedSyncEnabled(true);
        return made;
    }

    // A finished session of an hour, saved now.
    TimeEntry track(Instant start, const QString& note = {}) {
        const TimeEntry entry{.id = newUuidString(),
                              .machineName = QStringLiteral("desk"),
                              .startedAt = start,
                              .endedAt = start + 3600,
                              .projectSerial = QStringLiteral("P-100"),
                              .projectName = QStringLiteral("Harbour"),
                              .note = note,
                              .createdAt = start,
                              .updatedAt = start};
        model->store()->save(entry);
        return *model->store()->entry(entry.id);
    }

    QString personFolder() const {
        return TimesheetFolder::existingFolder(studio.path(), model->settings()->machineName(),
                                               model->settings()->machineId());
    }
    QString sheetFile(const TimesheetPeriod& period) const {
        return Timesheet::file(personFolder(), period);
    }

    // Every sheet in the person folder, by the period its place names.
    QList<TimesheetPeriod> sheets() const {
        QList<TimesheetPeriod> found;
        QDirIterator files(personFolder(), {QStringLiteral("*.csv")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            const std::optional<TimesheetPeriod> period =
                TimesheetPeriod::fromFileName(file.fileName(), TimesheetPeriod::calendar());
            EXPECT_TRUE(period) << file.filePath().toStdString();
            if (period && Timesheet::file(personFolder(), *period) == file.filePath())
                found << *period;
        }
        return found;
    }

    // A sheet's text, its rows in order, without the column that tells whether each row had
    // been handed in when it was written.
    static QString withoutHandInColumn(const QString& csv) {
        QStringList lines = csv.split(u'\n');
        for (QString& line : lines)
            line.truncate(std::max(qsizetype(0), line.lastIndexOf(u',')));
        return lines.join(u'\n');
    }
    QString sheetFromBooks(const TimesheetPeriod& period) const {
        QList<TimeEntry> finished;
        for (const TimeEntry& entry : model->store()->entries(period.start, period.offset(1).start))
            if (!entry.isOpen())
                finished << entry;
        return withoutHandInColumn(
            Timesheet(period, model->settings()->machineName(), finished).csv());
    }
    QString sheetInFolder(const TimesheetPeriod& period) const {
        QFile file(sheetFile(period));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("(none)");
        return withoutHandInColumn(QString::fromUtf8(file.readAll()));
    }
    bool holdsTheBooks(const TimesheetPeriod& period) const {
        return sheetInFolder(period) == sheetFromBooks(period);
    }

    static std::optional<Instant> modified(const QString& path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return std::nullopt;
        return Instant(info.st_mtim.tv_sec) + Instant(info.st_mtim.tv_nsec) / 1e9;
    }

    // History showing the period, once it has looked at its sheet.
    UploadState shown(const TimesheetPeriod& period) {
        run(model->showPeriod(period));
        const std::optional<Instant> date = modified(sheetFile(period));
        EXPECT_TRUE(settle([&] { return model->uploadedAt() == date; }))
            << period.id().toStdString();
        EXPECT_TRUE(settleWorkers());
        return model->uploadState();
    }

    // Each sheet holds what the books make for its period, or History says it does not.
    // Returns the periods whose sheet does not.
    QList<TimesheetPeriod> checkSheets(const char* when) {
        SCOPED_TRACE(when);
        QList<TimesheetPeriod> stale;
        for (const TimesheetPeriod& period : sheets()) {
            const bool holds = holdsTheBooks(period);
            const UploadState state = shown(period);
            SCOPED_TRACE(period.id().toStdString());
            SCOPED_TRACE(state.caption(false).toStdString());
            if (holds) {
                EXPECT_TRUE(state.kind == UploadState::Kind::upToDate ||
                            state.kind == UploadState::Kind::nothingTracked);
            } else {
                stale << period;
                EXPECT_EQ(state.kind, UploadState::Kind::changedSince)
                    << "holds " << sheetInFolder(period).toStdString() << "\nbooks "
                    << sheetFromBooks(period).toStdString();
            }
        }
        return stale;
    }

    // By hand: the person hands in every period History shows as not handed in.
    void handInWhatHistoryShows() {
        for (const TimesheetPeriod& period : checkSheets("before handing in")) {
            // Handing in one kind brings the other kind's sheets it shares time with along.
            if (shown(period).kind != UploadState::Kind::changedSince)
                continue;
            run(model->uploadTimesheet());
            ASSERT_TRUE(model->status());
            EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success)
                << model->status()->text.toStdString();
        }
    }

    void handIn(Kind kind, Instant at) {
        shown(TimesheetPeriod(kind, at, TimesheetPeriod::calendar()));
        run(model->uploadTimesheet());
        ASSERT_TRUE(model->status());
        ASSERT_EQ(model->status()->kind, StatusMessage::Kind::success)
            << model->status()->text.toStdString();
    }

    void expectEverySheetHoldsTheBooks(const char* when) {
        SCOPED_TRACE(when);
        for (const TimesheetPeriod& period : sheets())
            EXPECT_EQ(sheetInFolder(period).toStdString(), sheetFromBooks(period).toStdString())
                << period.id().toStdString();
    }
};

// The failuresSoFar of the running test so far.
int failuresSoFar() {
    const ::testing::TestResult* result =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int count = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        count += result->GetTestPartResult(i).failed();
    return count;
}

// What happens to a session after its week and month were handed in.
enum class Leaving { correctedTo, deleted, restored, movedAway, deletedAndBinEmptied, renoted };

struct LeavingRow {
    const char* name;
    Instant session; // when the handed-in session starts
    Leaving change;
    Instant to = 0; // the corrected start
    bool alone = false;
};

TEST(SheetsFollowBooks, EverySheetFollowsWhatLeavesItsPeriodByHandAndAutomatically) {
    const LeavingRow rows[] = {
        {"corrected into the next week", localTime(2026, 3, 10, 10), Leaving::correctedTo,
         localTime(2026, 3, 18, 10)},
        {"corrected into the next week, the week's only session", localTime(2026, 3, 10, 10),
         Leaving::correctedTo, localTime(2026, 3, 18, 10), true},
        {"corrected into the next month", localTime(2026, 3, 20, 10), Leaving::correctedTo,
         localTime(2026, 4, 3, 10)},
        {"corrected into the next month within its week", localTime(2026, 3, 31, 10),
         Leaving::correctedTo, localTime(2026, 4, 1, 10)},
        {"corrected into the next year", localTime(2026, 12, 29, 10), Leaving::correctedTo,
         localTime(2027, 1, 5, 10), true},
        {"corrected back across the year's end", localTime(2027, 1, 5, 10), Leaving::correctedTo,
         localTime(2026, 12, 30, 10)},
        {"deleted", localTime(2026, 3, 10, 10), Leaving::deleted},
        {"deleted, the week's only session", localTime(2026, 3, 10, 10), Leaving::deleted, 0, true},
        {"restored after its deletion went in", localTime(2026, 3, 10, 10), Leaving::restored},
        {"moved to other books", localTime(2026, 3, 31, 10), Leaving::movedAway},
        {"moved to other books, the week's only session", localTime(2026, 3, 10, 10),
         Leaving::movedAway, 0, true},
        {"deleted and the bin emptied", localTime(2026, 3, 10, 10), Leaving::deletedAndBinEmptied},
        {"its note corrected", localTime(2026, 3, 10, 10), Leaving::renoted},
    };
    const auto runRow = [](const LeavingRow& row, bool automatic) {
        SCOPED_TRACE(automatic ? "automatic" : "by hand");
        SCOPED_TRACE(row.name);
        const int before = failuresSoFar();
        SheetDesk desk(std::max(row.session, row.to) + 7 * 86400, automatic);
        AppModel* const model = desk.model.get();

        // Handed in: the session, with a neighbour in its week and month unless alone.
        const TimeEntry session = desk.track(row.session, QStringLiteral("drawings"));
        if (!row.alone)
            desk.track(row.session + 86400 / 2);
        if (row.to != 0)
            desk.track(row.to + 7200); // the target week has a sheet of its own
        for (const Instant at : {row.session, row.to}) {
            if (at == 0)
                continue;
            desk.handIn(Kind::week, at);
            desk.handIn(Kind::month, at);
        }
        if (row.change == Leaving::restored) {
            run(model->deleteEntries({session}));
            desk.handIn(Kind::week, row.session);
            desk.handIn(Kind::month, row.session);
        }
        desk.expectEverySheetHoldsTheBooks("after the hand-ins");
        if (failuresSoFar() > before)
            return;
        desk.time->advance(3600);

        TimeEntry stored = *model->store()->storedEntry(session.id);
        switch (row.change) {
        case Leaving::correctedTo: {
            TimeEntry edited = stored;
            edited.startedAt = row.to;
            edited.endedAt = row.to + 3600;
            EXPECT_EQ(run(model->saveEditedSession(stored, edited)), std::nullopt);
            break;
        }
        case Leaving::renoted: {
            TimeEntry edited = stored;
            edited.note = QStringLiteral("drawings, final");
            EXPECT_EQ(run(model->saveEditedSession(stored, edited)), std::nullopt);
            break;
        }
        case Leaving::deleted:
            run(model->deleteEntries({stored}));
            break;
        case Leaving::restored:
            run(model->restore(stored));
            break;
        case Leaving::movedAway:
            run(model->moveSession(stored, kMoveToBooks));
            break;
        case Leaving::deletedAndBinEmptied:
            run(model->deleteEntries({stored}));
            run(model->purgeDeleted());
            break;
        }
        if (model->status()) {
            ASSERT_NE(model->status()->kind, StatusMessage::Kind::failure)
                << model->status()->text.toStdString();
        }

        const QList<TimesheetPeriod> stale = desk.checkSheets("after the change");
        EXPECT_FALSE(stale.isEmpty()) << "a sheet still lists what changed";
        if (automatic)
            run(model->autoUploadNow());
        else
            desk.handInWhatHistoryShows();
        EXPECT_EQ(model->autoUploadError(), std::nullopt);
        desk.expectEverySheetHoldsTheBooks("after the next hand-in");
        desk.checkSheets("after the next hand-in");
    };
    // Each row on books of its own; a row that fails does not hide the others.
    for (const bool automatic : {false, true})
        for (const LeavingRow& row : rows)
            runRow(row, automatic);
}

} // namespace

// Any sequence of corrections, deletions, restores, moves, emptied bins and hand-ins: after
// every step each sheet holds what the books make for its period or History shows that period
// as not handed in, and after every automatic pass each sheet holds what the books make.
TEST(SheetsFollowBooks, AnySequenceOfChangesAndHandInsKeepsEverySheetTrueOrShownAsNotHandedIn) {
    for (const unsigned seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Sessions around the end of March, of a year's last week and of the year.
        const Instant firstDay = random() % 2 ? localTime(2026, 3, 16) : localTime(2026, 12, 14);
        SheetDesk desk(firstDay + 45 * 86400, true);
        AppModel* const model = desk.model.get();
        const auto someDay = [&] { return firstDay + double(random() % 40) * 86400; };
        const auto someSession = [&]() -> std::optional<TimeEntry> {
            QList<TimeEntry> live;
            for (const TimeEntry& entry : model->store()->entries(firstDay, firstDay + 60 * 86400))
                if (!entry.isOpen())
                    live << entry;
            if (live.isEmpty())
                return std::nullopt;
            return live[qsizetype(random() % size_t(live.size()))];
        };
        QList<TimeEntry> deleted;
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            desk.time->advance(60);
            const std::optional<TimeEntry> session = someSession();
            const int roll = int(random() % 10);
            SCOPED_TRACE(roll);
            switch (roll) {
            case 0:
            case 1:
                desk.track(someDay() + double(random() % 20) * 1800);
                break;
            case 2: // corrected, often into another week, month or year
                if (session) {
                    TimeEntry edited = *session;
                    const double shift = (double(random() % 71) - 35) * 86400;
                    edited.startedAt += shift;
                    edited.endedAt = *edited.endedAt + shift;
                    run(model->saveEditedSession(*session, edited));
                }
                break;
            case 3:
                if (session) {
                    run(model->deleteEntries({*session}));
                    deleted << *session;
                }
                break;
            case 4:
                if (!deleted.isEmpty())
                    run(model->restore(
                        deleted.takeAt(qsizetype(random() % size_t(deleted.size())))));
                break;
            case 5:
                if (session)
                    run(model->moveSession(*session, kMoveToBooks));
                break;
            case 6:
                run(model->purgeDeleted());
                deleted.clear();
                break;
            case 7:
            case 8:
                if (session)
                    desk.handIn(random() % 2 ? Kind::week : Kind::month, session->startedAt);
                break;
            case 9:
                run(model->autoUploadNow());
                EXPECT_EQ(model->autoUploadError(), std::nullopt);
                desk.expectEverySheetHoldsTheBooks("after an automatic pass");
                break;
            }
            desk.checkSheets("after the step");
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Sheets an earlier version wrote short or left behind are compared with the books once, on
// the studio folder's queue, by hand as automatically; those behind are written again and the
// person is told once.
TEST(SheetsFollowBooks, SheetsAnEarlierVersionLeftBehindAreMendedOnceAndSaidSo) {
    struct Row {
        bool automatic;
        bool weekShortToo; // January's week sheet lacks a session as well
        QString said;
    };
    const Row rows[] = {
        {false, false, QStringLiteral("Mended 1 timesheet that no longer matched your sessions.")},
        {true, true, QStringLiteral("Mended 2 timesheets that no longer matched your sessions.")},
    };
    for (const auto& [automatic, weekShortToo, said] : rows) {
        SCOPED_TRACE(automatic ? "automatic" : "by hand");
        SheetDesk desk(localTime(2026, 4, 15, 9), automatic);
        AppModel* const model = desk.model.get();
        // Books an earlier version kept, which noted nothing.
        model->store()->setTimesheetWatch(EntryStore::TimesheetWatch::off);
        // January's sheet lacks two sessions that a week hand-in marked; March's sheet, and
        // the week's unless the row says otherwise, hold what the books make.
        QList<TimeEntry> january;
        for (const int day : {12, 13, 14})
            january << desk.track(localTime(2026, 1, day, 9));
        TimeEntry lastOfJanuary = desk.track(localTime(2026, 1, 30, 9));
        const TimeEntry march = desk.track(localTime(2026, 3, 3, 9));
        QStringList ids;
        for (const TimeEntry& entry : january + QList<TimeEntry>{lastOfJanuary, march})
            ids << entry.id;
        model->store()->markUploaded(ids, localTime(2026, 2, 2, 9));
        const QString person = model->settings()->machineName();
        const QString folder =
            TimesheetFolder::resolve(desk.studio.path(), person, model->settings()->machineId())
                .folder;
        const auto put = [&](const TimesheetPeriod& period, const QList<TimeEntry>& entries) {
            const QString file = Timesheet::file(folder, period);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(Timesheet(period, person, entries).csv().toUtf8());
        };
        const Calendar calendar = TimesheetPeriod::calendar();
        const TimesheetPeriod januarySheet(Kind::month, localTime(2026, 1, 12), calendar);
        const TimesheetPeriod januaryWeek(Kind::week, localTime(2026, 1, 12), calendar);
        const TimesheetPeriod marchSheet(Kind::month, localTime(2026, 3, 3), calendar);
        put(januarySheet, {january[0], lastOfJanuary});
        put(januaryWeek, weekShortToo ? january.mid(1) : january);
        put(marchSheet, {march});
        // History shows January's sheet as behind even before it is compared.
        const UploadState before = desk.shown(januarySheet);
        ASSERT_TRUE(model->uploadedAt());
        EXPECT_EQ(before, UploadState::changedSince(*model->uploadedAt(), 2));

        // Nothing is compared while the studio folder does not answer, and nothing waits.
        {
            HeldQueue held(*model, desk.studio.path());
            model->startAutoUpload();
            EXPECT_FALSE(desk.holdsTheBooks(januarySheet));
        }
        ASSERT_TRUE(settle([&] { return model->status().has_value(); }));
        EXPECT_EQ(model->status()->text, said);
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
        ASSERT_TRUE(settleWorkers());
        desk.expectEverySheetHoldsTheBooks("after the mending");
        desk.checkSheets("after the mending");

        // Once: a later start, or a later pass, says nothing more.
        model->setStatus(std::nullopt);
        model->startAutoUpload();
        run(model->autoUploadNow());
        ASSERT_TRUE(settleWorkers());
        EXPECT_EQ(model->status(), std::nullopt);
        model->settings()->setAutoUploadEnabled(false);
        model->startAutoUpload();
    }
}

// Books that could not be opened and fell back to memory hold none of the person's sessions:
// the sheets in the folder are not theirs to mend.
TEST(SheetsFollowBooks, BooksThatFellBackToMemoryMendNoSheet) {
    SheetDesk desk(localTime(2026, 3, 12, 9), false);
    desk.track(localTime(2026, 3, 10, 9));
    desk.handIn(TimesheetPeriod::Kind::week, localTime(2026, 3, 10, 9));
    const QString sheet = desk.sheetFile(TimesheetPeriod(
        TimesheetPeriod::Kind::week, localTime(2026, 3, 10, 9), TimesheetPeriod::calendar()));
    QFile file(sheet);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray handedIn = file.readAll();
    file.close();
    const QString database = desk.model->store()->filePath();
    desk.model.reset();
    VirtualTime::drain();
    // A folder where the database was: it cannot be opened.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::rename(database + suffix, database + suffix + QStringLiteral(".aside"));
    ASSERT_TRUE(QDir().mkpath(database));

    desk.model = desk.makeMember();
    ASSERT_TRUE(desk.model->store()->filePath().isEmpty());
    desk.model->startAutoUpload();
    ASSERT_TRUE(settleWorkers());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), handedIn);
    EXPECT_EQ(desk.model->status(), std::nullopt);
}
