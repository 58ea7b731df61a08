/*
 * Exercises the report of a shared studio folder through AppModel: choosing the period shown,
 * reading that period's CSV timesheets, filtering the rows, and saving them as a page, a CSV or a
 * folder holding both. The fixture writes real sheets into a temporary folder and then builds the
 * model on a virtual clock. Tests run the model's tasks to their end with run(), and read the
 * outcome from the model's state, the recorded panel requests, the revealed paths and the files
 * written. A panel's answer has to be queued before the save that opens it.
 */
#include "FullDisk.h"
#include "ModelHarness.h"

#include "AdministrationRegistry.h"
#include "common/Printers.h"
#include "common/TestFiles.h"
#include "report/StudioHours.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <future>

using namespace vok;
using namespace vok::testing;
using vok::testfiles::readFile;
using vok::testfiles::writeFile;
using Kind = TimesheetPeriod::Kind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The columns that differ between tests. The duration is text, not a number, so that a sheet can
// also hold one that cannot be counted, such as "an hour".
struct Row {
    QString id;
    QString date;
    QString seconds;
    QString note;
};

// A timesheet as the studio folder holds it.
QByteArray sheet(const QList<Row>& rows) {
    QString text = QStringLiteral("id,date,hours,duration_seconds,project_number,client,"
                                  "project_name,internal,task,note,who,computer\n");
    // Fields are joined without quoting, so a comma in a note would shift the columns after it.
    // The hours column stays empty: s1 becomes
    // "s1,2026-03-02,,3600,2026-014,Acme,Website,no,Design,facade,Sam,Mac".
    for (const Row& row : rows)
        text += row.id + u',' + row.date + QStringLiteral(",,") + row.seconds +
                QStringLiteral(",2026-014,Acme,Website,no,Design,") + row.note +
                QStringLiteral(",Sam,Mac\n");
    // The closing line has no id and says TOTAL where a date would stand. The tests expect it
    // neither among the sessions nor among the uncounted rows.
    return (text + QStringLiteral(",TOTAL,,,,,,,,,,\n")).toUtf8();
}

// Keeps the order of the records, so comparing the result checks their order as well as which ones
// are there.
QStringList ids(const StudioHours::Rows& records) {
    QStringList result;
    for (const StudioHours::Record& record : records)
        result << record.id;
    return result;
}

// An administration that shares, whose studio folder holds Sam's hours of February and March
// 2026; the model starts on March.
class ReportTest : public ::testing::Test {
protected:
    // The order of these members matters, as each is initialised from ones above it: the computer
    // takes the clock, march builds on studio, and out lies under the computer's root. The model
    // comes last, so it is also destroyed before what it works with.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    QTemporaryDir shared;
    QString studio = shared.filePath(QStringLiteral("Studio"));
    QString march = studio + QStringLiteral("/.vok/hours/Sam/2026/months/2026-03.csv");
    QString out = computer.root.filePath(QStringLiteral("out"));
    std::unique_ptr<AppModel> model;

    // Jobs the model leaves (a message's time-out, a waiting search) end while this test's
    // clock still stands, not in the next test.
    void TearDown() override {
        // The model goes before the drain, so that it cannot start new jobs behind the ones being
        // drained.
        model.reset();
        VirtualTime::drain();
    }

    void SetUp() override {
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Atelier")},
             Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")}},
            *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(QStringLiteral("studio-1"),
                                                         *computer.defaults);
        // The folder is stored under the administration's id, so this id must be the one
        // registered and made current above. "default" gets no folder, which makes it the
        // local-only case.
        AppSettings(QStringLiteral("studio-1"), computer.defaults).setSharedFolderPath(studio);
        writeFile(march, sheet({{"s1", "2026-03-02", "3600", "facade"},
                                {"s2", "2026-03-05", "1800", "roof"}}));
        writeFile(studio + QStringLiteral("/.vok/hours/Sam/2026/months/2026-02.csv"),
                  sheet({{"f1", "2026-02-10", "600", "plans"}}));
        QDir().mkpath(out);
        // Made last, once the registry, the settings and the sheets are in place for it to find.
        model = computer.makeModel();
    }

    // Built from the moment the virtual clock starts at, so it equals the model's current period
    // as long as a test does not move the clock.
    static TimesheetPeriod periodOf(Kind kind) {
        return TimesheetPeriod(kind, kWednesdayMorning, TimesheetPeriod::calendar());
    }

    void answer(const QString& path) { computer.dialogs->answers.push_back(path); }

    void expectStatus(StatusMessage::Kind kind, const QString& text) {
        // A failed ASSERT leaves only this helper, not the test that called it. It is here to keep
        // the lines below from dereferencing an empty status.
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, kind);
        EXPECT_EQ(model->status()->text, text);
    }
};

TEST_F(ReportTest, EachKindOfPeriodRemembersThePeriodLastShown) {
    const TimesheetPeriod week = periodOf(Kind::week), month = periodOf(Kind::month),
                          year = periodOf(Kind::year);
    auto told = countSignal(*model, &AppModel::reportPeriodChanged);
    EXPECT_EQ(model->reportPeriod(), month);

    model->setReportKind(Kind::week);
    EXPECT_EQ(model->reportPeriod(), week);
    // Two weeks back differs from the current week, so coming back to weeks later can tell a
    // remembered period from a fresh one.
    model->setReportPeriod(week.offset(-2));
    EXPECT_EQ(*told, 1);
    model->setReportKind(Kind::month);
    EXPECT_EQ(model->reportPeriod(), month);
    model->setReportKind(Kind::week);
    EXPECT_EQ(model->reportPeriod(), week.offset(-2)) << "not the current week";

    // Writing a period of another kind shows that kind, which clears the last read's error.
    model->setStudioError(QStringLiteral("Cannot reach the folder."));
    model->setReportPeriod(year.offset(-1));
    EXPECT_EQ(model->reportKind(), Kind::year);
    EXPECT_EQ(model->reportPeriod(), year.offset(-1));
    EXPECT_EQ(model->studioError(), std::nullopt);

    // Goes to the current period of the kind on screen, here from last year to this year. The week
    // remembered two steps back is left alone, as the next lines check.
    model->showCurrentReportPeriod();
    EXPECT_EQ(model->reportPeriod(), year);
    model->setReportKind(Kind::week);
    EXPECT_EQ(model->reportPeriod(), week.offset(-2));
    model->setReportPeriod(week.offset(-2));
    // The three are the moves to two weeks ago, to last year and back to this year. Switching
    // kinds adds nothing to the count.
    EXPECT_EQ(*told, 3) << "writing the period shown again tells nobody";
}

TEST_F(ReportTest, APeriodReadOnceIsReadAgainOnlyWhenForcedOrAfterAFailure) {
    run(model->readStudio(false));
    ASSERT_TRUE(model->studio());
    EXPECT_EQ(model->studioPeriod(), periodOf(Kind::month));
    EXPECT_EQ(ids(model->studioRows()), (QStringList{"s1", "s2"}));
    EXPECT_FALSE(model->isReadingStudio());

    // The sheet changes on disk behind the model's back. The unforced read still shows two
    // sessions, and the forced one finds s3.
    writeFile(march, sheet({{"s1", "2026-03-02", "3600", "facade"},
                            {"s2", "2026-03-05", "1800", "roof"},
                            {"s3", "2026-03-06", "900", "facade"}}));
    run(model->readStudio(false));
    EXPECT_EQ(ids(model->studioRows()), (QStringList{"s1", "s2"})) << "not read again";
    run(model->readStudio(true));
    EXPECT_EQ(ids(model->studioRows()), (QStringList{"s1", "s2", "s3"}));

    // The query narrows studioRows() without another read: "facade" is the note of s1 and s3,
    // while s2 says "roof". It stays set for the rest of the test, which is why the later checks
    // expect two of the three rows.
    model->setStudioQuery(QStringLiteral("facade"));
    EXPECT_EQ(ids(model->studioRows()), (QStringList{"s1", "s3"}));

    // A failed read keeps the last good hours and is tried again without forcing.
    const QString gone = shared.filePath(QStringLiteral("Gone"));
    // This folder is never made, so the read fails.
    model->settings()->setSharedFolderPath(gone);
    run(model->readStudio(true));
    EXPECT_EQ(model->studioError(), StudioHours::ReadError::unreachable(gone).description());
    EXPECT_EQ(ids(model->studioRows()), (QStringList{"s1", "s3"}));
    model->settings()->setSharedFolderPath(studio);
    // Not forced: the error left by the failed read is enough to make the model read March again,
    // and the success clears it.
    run(model->readStudio(false));
    EXPECT_EQ(model->studioError(), std::nullopt);
}

// The week is read from March's sheet too: of the rows that sheet cannot count, only one of
// the week's own days is said to be missing from the week's figures.
TEST_F(ReportTest, AWeekNamesOnlyTheUncountedRowsOfItsOwnDays) {
    // The header is row 1, so s1 to s4 stand in rows 2 to 5. Rows 4 and 5 have no countable
    // duration, but only row 5, of 3 March, falls in the week that also holds 2 and 5 March; row 4
    // is of 24 March.
    writeFile(march, sheet({{"s1", "2026-03-02", "3600", "facade"},
                            {"s2", "2026-03-05", "1800", "roof"},
                            {"s3", "2026-03-24", "an hour", "late"},
                            {"s4", "2026-03-03", "an hour", "early"}}));
    model->setReportKind(Kind::week);
    run(model->readStudio(true));
    ASSERT_TRUE(model->studio());
    EXPECT_EQ(ids(model->studioRows()), (QStringList{"s1", "s2"}));
    EXPECT_EQ(model->studio()->uncountedRows, QStringList{"2026-03.csv row 5"});

    model->setReportKind(Kind::month);
    // The month covers both dates, so the same sheet now reports both rows, in the order of the
    // sheet.
    run(model->readStudio(true));
    ASSERT_TRUE(model->studio());
    EXPECT_EQ(model->studio()->uncountedRows,
              (QStringList{"2026-03.csv row 4", "2026-03.csv row 5"}));
}

TEST_F(ReportTest, ALocalOnlyAdministrationIsNeverRead) {
    AdministrationRegistry::setCurrentAdministration(QStringLiteral("default"), *computer.defaults);
    // SetUp's model was made for the studio, so a new one is needed after the switch.
    model = computer.makeModel();
    // Something must be there first, or the check below could not tell that the refused read
    // cleared it.
    model->setStudio(StudioHours::Snapshot{});

    run(model->readStudio(true));
    EXPECT_EQ(model->studio(), std::nullopt);
    EXPECT_EQ(model->studioError(), QStringLiteral("Local is kept on this computer only."));
    EXPECT_FALSE(model->isReadingStudio());
}

TEST_F(ReportTest, AReadOfAPeriodNoLongerShownIsDroppedForTheShownOne) {
    // Hold the folder's queue so the read waits while the screen moves on.
    std::promise<void> gate;
    // A shared future can be copied into the job's lambda, which a plain future cannot.
    std::shared_future<void> opened = gate.get_future().share();
    auto hold = [opened] { opened.wait(); };
    // The read uses the same queue for this folder, so it has to wait behind this job until the
    // gate opens.
    auto holder = model->studioQueue(studio)->run(hold);

    auto first = model->readStudio(false);
    ASSERT_TRUE(model->isReadingStudio());
    // Even a forced read gives way to the one under way and returns at once, already finished.
    auto again = model->readStudio(true);
    EXPECT_TRUE(again.isReady()) << "a second read does not start while one runs";

    // The waiting read was started for March; from here on the screen shows February. The gate may
    // open only after this, or March could be read before the period changes.
    model->setReportPeriod(periodOf(Kind::month).offset(-1));
    gate.set_value();
    // No other read is started, so this same task has to notice the change and go on to February,
    // whose only session is f1.
    run(std::move(first));
    run(std::move(holder));

    EXPECT_FALSE(model->isReadingStudio());
    EXPECT_EQ(model->studioPeriod(), periodOf(Kind::month).offset(-1));
    EXPECT_EQ(ids(model->studioRows()), (QStringList{"f1"}));
}

TEST_F(ReportTest, NothingReadOrNothingFoundIsSaidInsteadOfAPanel) {
    const QString title = periodOf(Kind::month).title();
    run(model->exportStudioPackage());
    expectStatus(StatusMessage::Kind::info,
                 QStringLiteral("Nothing read from the studio folder yet."));
    run(model->saveStudioReport());
    expectStatus(StatusMessage::Kind::info,
                 QStringLiteral("Nothing read from the studio folder yet."));
    run(model->exportStudioRows());
    expectStatus(StatusMessage::Kind::info, QStringLiteral("Nothing to export in %1.").arg(title));

    run(model->readStudio(false));
    // Hours have been read by now but no row matches, so the package's message changes from
    // "nothing read" to "nothing to export".
    model->setStudioQuery(QStringLiteral("nowhere to be found"));
    run(model->exportStudioPackage());
    expectStatus(StatusMessage::Kind::info, QStringLiteral("Nothing to export in %1.").arg(title));
    run(model->exportStudioRows());
    expectStatus(StatusMessage::Kind::info, QStringLiteral("Nothing to export in %1.").arg(title));
    // None of the five refused saves above may have opened a panel.
    EXPECT_TRUE(computer.dialogs->requests.empty());

    // The page of an empty period can still be saved.
    answer(out + QStringLiteral("/empty.html"));
    run(model->saveStudioReport());
    expectStatus(StatusMessage::Kind::success, QStringLiteral("Saved empty.html."));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/empty.html")));
}

TEST_F(ReportTest, TheSessionsAloneGoToACsvWithThePanelSayingWhatIsIn) {
    run(model->readStudio(false));
    const QString title = periodOf(Kind::month).title();
    struct Case {
        QString query;
        QString message;
    };
    // The message turns on whether the query is empty, not on whether it hides rows. Two spaces
    // match both sessions, yet the panel still quotes them as a query.
    for (const Case& c :
         {Case{QString(), QStringLiteral("Every session in %1.").arg(title)},
          Case{QStringLiteral("facade"),
               QStringLiteral("The 1 sessions matching \u201cfacade\u201d in %1.").arg(title)},
          Case{QStringLiteral("  "),
               QStringLiteral("The 2 sessions matching \u201c  \u201d in %1.").arg(title)}}) {
        SCOPED_TRACE(c.query.toStdString());
        computer.dialogs->requests.clear();
        model->setStudioQuery(c.query);
        // The rounds share one file, so the single row of the second must fully replace the two
        // rows of the first.
        const QString path = out + QStringLiteral("/rows.csv");
        answer(path);

        run(model->exportStudioRows());

        ASSERT_EQ(computer.dialogs->requests.size(), 1u);
        const FileDialogs::Request& panel = computer.dialogs->requests[0];
        EXPECT_EQ(panel.message, c.message);
        EXPECT_EQ(panel.title, QStringLiteral("Export the studio's hours"));
        EXPECT_EQ(panel.suggestedName, QStringLiteral("vok-2026-03-studio.csv"));
        EXPECT_THAT(panel.nameFilters, ElementsAre(QStringLiteral("Comma-separated text (*.csv)")));
        EXPECT_EQ(panel.defaultSuffix, QStringLiteral("csv"));
        EXPECT_EQ(readFile(path), StudioHours::csv(model->studioRows()).toUtf8());
        const qsizetype count = model->studioRows().size();
        expectStatus(StatusMessage::Kind::success,
                     count == 1 ? QStringLiteral("Exported 1 session.")
                                : QStringLiteral("Exported %1 sessions.").arg(count));
        // The revealed paths are not cleared between rounds, so the newest is looked at.
        EXPECT_EQ(computer.workspace->revealed.back(), path);
    }
}

TEST_F(ReportTest, TheSinglePageLinksToNoCsvAndIsNamedInTheMessage) {
    run(model->readStudio(false));
    const QString path = out + QStringLiteral("/vok-2026-03-studio.html");
    answer(path);

    run(model->saveStudioReport());

    const FileDialogs::Request& panel = computer.dialogs->requests.at(0);
    EXPECT_EQ(panel.title, QStringLiteral("Save the studio report"));
    EXPECT_EQ(panel.suggestedName, QStringLiteral("vok-2026-03-studio.html"));
    EXPECT_THAT(panel.nameFilters, ElementsAre(QStringLiteral("HTML (*.html)")));
    EXPECT_EQ(panel.defaultSuffix, QStringLiteral("html"));
    const QString page = QString::fromUtf8(readFile(path));
    EXPECT_THAT(page.toStdString(), HasSubstr("roof"));
    // A page saved alone has no sessions.csv beside it, so it must not link to one. The page
    // inside a package does, as its own test checks.
    EXPECT_THAT(page.toStdString(), Not(HasSubstr("sessions.csv")));
    expectStatus(StatusMessage::Kind::success, QStringLiteral("Saved vok-2026-03-studio.html."));
    EXPECT_THAT(computer.workspace->revealed, ElementsAre(path));
}

// A disk that fills up names its cause in every file the studio's hours are saved to; a
// single file that was there stays as it was.
TEST_F(ReportTest, AFullDiskIsNamedAndTheFileThereStays) {
    run(model->readStudio(false));
    struct Case {
        const char* name;
        // A function and not a task, because the save must not start until the disk is full.
        std::function<QCoro::Task<>()> save;
        QString chosen;  // the place the panel answers
        QString failing; // the file the message names
    };
    const QString package = out + QStringLiteral("/package");
    const std::vector<Case> cases{
        {"the page", [this] { return model->saveStudioReport(); }, out + QStringLiteral("/a.html"),
         out + QStringLiteral("/a.html")},
        {"the rows", [this] { return model->exportStudioRows(); }, out + QStringLiteral("/a.csv"),
         out + QStringLiteral("/a.csv")},
        {"the package", [this] { return model->exportStudioPackage(); }, package,
         package + QStringLiteral("/report.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Equal paths mark the two saves of a single file, which get an old file to keep. The
        // package is a folder and its error names the report.html inside it, so nothing is put
        // there.
        if (c.chosen == c.failing)
            writeFile(c.chosen, "the good file");
        computer.workspace->revealed.clear();
        answer(c.chosen);
        {
            // The disk is full only within this block, so that reading the file back and preparing
            // the next round work on an ordinary disk.
            const FullDisk full;
            run(c.save());
        }
        expectStatus(StatusMessage::Kind::failure,
                     QStringLiteral("Could not write %1: No space left on device.").arg(c.failing));
        if (c.chosen == c.failing) {
            EXPECT_EQ(readFile(c.chosen), QByteArray("the good file"));
        }
        EXPECT_TRUE(computer.workspace->revealed.empty());
    }
}

// What stands at the place chosen for the package decides whether it may be replaced: only what
// an export could have made is, so nothing else the user keeps there is ever lost.
TEST_F(ReportTest, ThePackageReplacesOnlyAFileOrTheFolderOfAnEarlierExport) {
    run(model->readStudio(false));
    struct Case {
        const char* name;
        std::function<void(const QString&)> before;
        bool replaced;
    };
    const std::vector<Case> cases{
        {"nothing there", [](const QString&) {}, true},
        {"a file", [](const QString& p) { writeFile(p, "mine"); }, true},
        {"an empty folder", [](const QString& p) { QDir().mkpath(p); }, true},
        {"an earlier export",
         [](const QString& p) {
             writeFile(p + QStringLiteral("/report.html"), "old page");
             writeFile(p + QStringLiteral("/sessions.csv"), "old rows");
         },
         true},
        {"a folder with other files",
         [](const QString& p) {
             // The page alone would pass for an earlier export; the one extra file is enough to
             // refuse the folder.
             writeFile(p + QStringLiteral("/report.html"), "old page");
             writeFile(p + QStringLiteral("/notes.txt"), "mine");
         },
         false},
        {"a folder named like the sessions",
         [](const QString& p) { writeFile(p + QStringLiteral("/sessions.csv/notes.txt"), "mine"); },
         false},
        {"a link to a page",
         [this](const QString& p) {
             // The name fits an export, but an export writes a file and not a link, so this page
             // is the user's own.
             writeFile(out + QStringLiteral("/mine.html"), "mine");
             QDir().mkpath(p);
             QFile::link(out + QStringLiteral("/mine.html"), p + QStringLiteral("/report.html"));
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = out + QStringLiteral("/package-%1").arg(++n);
        c.before(place);
        // Hidden and system entries are listed too, so that nothing left behind or lost goes
        // unnoticed. Where no folder stands yet, the list is empty.
        const QStringList held = QDir(place).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System);
        computer.workspace->revealed.clear();
        computer.dialogs->requests.clear();
        answer(place);

        run(model->exportStudioPackage());

        const FileDialogs::Request& panel = computer.dialogs->requests.at(0);
        EXPECT_EQ(panel.suggestedName, QStringLiteral("vok-2026-03-studio"));
        EXPECT_EQ(panel.message,
                  QStringLiteral("A folder holding the report and the sessions behind it."));
        // A folder is made, not a file: no type and no suffix.
        EXPECT_TRUE(panel.nameFilters.isEmpty());
        EXPECT_TRUE(panel.defaultSuffix.isEmpty());
        if (c.replaced) {
            // Exactly these two entries may remain: a leftover of the file or folder that stood
            // there would show up here.
            EXPECT_THAT(QDir(place).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                              QDir::Hidden | QDir::System),
                        ElementsAre(QStringLiteral("report.html"), QStringLiteral("sessions.csv")));
            EXPECT_EQ(readFile(place + QStringLiteral("/sessions.csv")),
                      StudioHours::csv(model->studioRows()).toUtf8());
            EXPECT_THAT(readFile(place + QStringLiteral("/report.html")).toStdString(),
                        HasSubstr("sessions.csv"));
            expectStatus(StatusMessage::Kind::success, QStringLiteral("Exported 2 sessions."));
            EXPECT_THAT(computer.workspace->revealed,
                        ElementsAre(place + QStringLiteral("/report.html")));
        } else {
            // This compares names only; the contents are checked after the loop.
            EXPECT_EQ(QDir(place).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                            QDir::System),
                      held);
            ASSERT_TRUE(model->status());
            EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
            EXPECT_THAT(model->status()->text.toStdString(), HasSubstr("holds other files"));
            EXPECT_TRUE(computer.workspace->revealed.empty());
        }
    }
    // What the refused folders held is as it was.
    EXPECT_EQ(readFile(out + QStringLiteral("/package-5/report.html")), "old page");
    // The numbers follow the order of the cases, counted from 1: the fifth has the other files and
    // the sixth the folder named sessions.csv. The page that the seventh links to lies outside its
    // folder, as mine.html.
    EXPECT_EQ(readFile(out + QStringLiteral("/package-5/notes.txt")), "mine");
    EXPECT_EQ(readFile(out + QStringLiteral("/package-6/sessions.csv/notes.txt")), "mine");
    EXPECT_EQ(readFile(out + QStringLiteral("/mine.html")), "mine");
}

} // namespace
