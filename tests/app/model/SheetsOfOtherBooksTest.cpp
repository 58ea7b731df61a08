#include "SheetDesk.h"

#include <QMap>

using namespace vok;
using namespace vok::testing;

namespace {

// Every file under a folder, by path, with its bytes.
QMap<QString, QByteArray> sheetFilesUnder(const QString& folder) {
    QMap<QString, QByteArray> found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            found.insert(file.fileName(), file.readAll());
    }
    return found;
}

// The sheets under a folder, by path.
QStringList sheetsUnder(const QString& folder) {
    QStringList found;
    for (const QString& path : sheetFilesUnder(folder).keys())
        if (path.endsWith(QStringLiteral(".csv")))
            found << path;
    return found;
}

QList<QStringList> sheetRowsOf(const QByteArray& bytes) {
    return Timesheet::rows(QString::fromUtf8(bytes), std::nullopt).value_or(QList<QStringList>());
}

// The files of a take of a folder that are no longer as they were. (An automatic pass writes
// the current week's and month's sheets, empty, besides.)
QStringList changed(const QMap<QString, QByteArray>& before,
                    const QMap<QString, QByteArray>& after) {
    QStringList paths;
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        if (after.value(file.key()) != file.value())
            paths << file.key();
    return paths;
}

bool saysItMended(const AppModel& model) {
    return model.status() && model.status()->text.startsWith(QStringLiteral("Mended"));
}

// A second computer of the same person: its own books and settings, the same name.
struct SameNameComputer {
    explicit SameNameComputer(SheetDesk& desk)
        : computer(desk.time)
        , model(desk.makeMember(computer)) {}
    ~SameNameComputer() {
        model.reset();
        VirtualTime::drain();
    }

    Computer computer;
    std::unique_ptr<AppModel> model;
};

enum class Lost { booksEmptiedAndFolderRejoined, newBooksFileUnderKeptSettings, secondComputer };

struct LostRow {
    const char* name;
    Lost lost;
};

} // namespace

// Sheets list sessions these books hold nothing of when the books were emptied or made new,
// or when another computer of the same person handed them in. Neither joining the studio
// folder again nor a start on new books nor a hand-in takes such a session off its sheet; a
// computer mends and writes only the person folder its own marker claims, and says only what
// it wrote.
TEST(SheetsKeepWhatTheBooksDoNotHold, NoStartJoinOrHandInTakesOffSessionsTheBooksNeverHeld) {
    const LostRow rows[] = {
        {"books emptied, then the studio folder left and joined again",
         Lost::booksEmptiedAndFolderRejoined},
        {"a new books file under kept settings", Lost::newBooksFileUnderKeptSettings},
        {"a second computer of the same name joins", Lost::secondComputer},
    };
    // Each row on books of its own; a row that fails does not hide the others.
    const auto runRow = [](const LostRow& row, bool automatic) {
        SCOPED_TRACE(automatic ? "automatic" : "by hand");
        SCOPED_TRACE(row.name);
        SheetDesk desk(localTime(2026, 4, 15, 9), automatic);
        // An hour in each of January to March, their weeks and months handed in.
        for (const int month : {1, 2, 3}) {
            desk.track(localTime(2026, month, 10, 9));
            desk.handIn(Kind::week, localTime(2026, month, 10, 9));
            desk.handIn(Kind::month, localTime(2026, month, 10, 9));
        }
        const QString firstFolder = desk.personFolder();
        const QMap<QString, QByteArray> handedIn = sheetFilesUnder(firstFolder);
        ASSERT_EQ(sheetsUnder(firstFolder).size(), 6);
        desk.model->setStatus(std::nullopt);
        const TimesheetPeriod march(Kind::month, localTime(2026, 3, 10),
                                    TimesheetPeriod::calendar());
        const TimesheetPeriod februaryWeek(Kind::week, localTime(2026, 2, 10),
                                           TimesheetPeriod::calendar());

        if (row.lost == Lost::secondComputer) {
            SameNameComputer second(desk);
            second.model->settings()->setAutoUploadEnabled(automatic);
            AppModel& other = *second.model;
            const TimeEntry own{.id = newUuidString(),
                                .machineName = QStringLiteral("laptop"),
                                .startedAt = localTime(2026, 2, 11, 14),
                                .endedAt = localTime(2026, 2, 11, 16),
                                .projectSerial = QStringLiteral("P-100"),
                                .projectName = QStringLiteral("Harbour"),
                                .createdAt = localTime(2026, 2, 11, 16),
                                .updatedAt = localTime(2026, 2, 11, 16)};
            other.store()->save(own);
            other.startAutoUpload();
            ASSERT_TRUE(settleWorkers());
            EXPECT_FALSE(saysItMended(other)) << other.status()->text.toStdString();
            if (!automatic) {
                // Its History does not take the first computer's sheet for its own.
                run(other.showPeriod(februaryWeek));
                ASSERT_TRUE(settleWorkersAndResults());
                EXPECT_EQ(other.uploadedAt(), std::nullopt);
                // Nothing is written before the person hands a period in.
                const auto claimed = TimesheetFolder::folderClaimed(
                    other.settings()->machineId(), Timesheet::root(desk.studioPath));
                EXPECT_TRUE(!claimed || sheetsUnder(*claimed).isEmpty());
                for (const Kind kind : {Kind::week, Kind::month}) {
                    run(other.showPeriod(
                        TimesheetPeriod(kind, own.startedAt, TimesheetPeriod::calendar())));
                    ASSERT_TRUE(settleWorkers());
                    run(other.uploadTimesheet());
                    ASSERT_TRUE(other.status());
                    EXPECT_EQ(other.status()->text.toStdString(),
                              "Uploaded " +
                                  TimesheetPeriod(kind, own.startedAt, TimesheetPeriod::calendar())
                                      .title()
                                      .toStdString() +
                                  ": 2.00 hours.");
                }
            } else {
                run(other.autoUploadNow());
                EXPECT_EQ(other.autoUploadError(), std::nullopt);
                EXPECT_FALSE(saysItMended(other));
            }
            // Its own folder holds February's week and month, with its own session only.
            const auto claimed = TimesheetFolder::folderClaimed(other.settings()->machineId(),
                                                                Timesheet::root(desk.studioPath));
            ASSERT_TRUE(claimed);
            EXPECT_NE(*claimed, firstFolder);
            int listing = 0;
            for (const QString& sheet : sheetsUnder(*claimed)) {
                QFile file(sheet);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                const QList<QStringList> listed = sheetRowsOf(file.readAll());
                listing += !listed.isEmpty();
                for (const QStringList& row : listed)
                    EXPECT_EQ(Timesheet::idOf(row), own.id) << sheet.toStdString();
            }
            EXPECT_EQ(listing, 2);
            EXPECT_EQ(sheetsUnder(*claimed).size(), automatic ? 4 : 2);
            EXPECT_THAT(changed(handedIn, sheetFilesUnder(firstFolder)), ::testing::IsEmpty());
            return;
        }

        AppModel* model = desk.model.get();
        if (row.lost == Lost::booksEmptiedAndFolderRejoined) {
            run(model->clearAdministration(model->administration()));
            run(model->disconnectStudioFolder());
            model->chooseStudioFolder(desk.studioPath);
            model->setStatus(std::nullopt);
            model->applySettingsChange();
            ASSERT_TRUE(settleWorkers());
        } else {
            desk.replaceBooksFile();
            model = desk.model.get();
        }
        ASSERT_TRUE(model->store()->allIds().isEmpty());
        EXPECT_FALSE(saysItMended(*model)) << model->status()->text.toStdString();
        if (automatic) {
            run(model->autoUploadNow());
            EXPECT_EQ(model->autoUploadError(), std::nullopt);
        }
        EXPECT_THAT(changed(handedIn, sheetFilesUnder(firstFolder)), ::testing::IsEmpty());

        // A session tracked on the new books is handed in beside the earlier ones.
        const TimeEntry added = desk.track(localTime(2026, 3, 11, 9));
        if (automatic) {
            run(model->autoUploadNow());
            EXPECT_EQ(model->autoUploadError(), std::nullopt);
        } else {
            desk.handIn(Kind::week, added.startedAt);
            desk.handIn(Kind::month, added.startedAt);
        }
        EXPECT_EQ(desk.personFolder(), firstFolder);
        for (const Kind kind : {Kind::week, Kind::month}) {
            const QString sheet =
                desk.sheetFile(TimesheetPeriod(kind, added.startedAt, TimesheetPeriod::calendar()));
            QFile file(sheet);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sheet.toStdString();
            const QList<QStringList> listed = sheetRowsOf(file.readAll());
            const QList<QStringList> before = sheetRowsOf(handedIn.value(sheet));
            ASSERT_EQ(before.size(), 1);
            ASSERT_EQ(listed.size(), 2);
            EXPECT_EQ(listed.first(), before.first());
            EXPECT_EQ(Timesheet::idOf(listed.last()), added.id);
        }
        desk.checkSheets("after the hand-in");
        const UploadState state = desk.shown(march);
        EXPECT_EQ(state.kind, UploadState::Kind::upToDate) << state.caption(false).toStdString();
    };
    for (const bool automatic : {false, true})
        for (const LostRow& row : rows)
            runRow(row, automatic);
}
