#include "SheetDesk.h"

using namespace vok;
using namespace vok::testing;

namespace {

// How the books were lost before their backup came back.
enum class BackupRestoredInto { emptiedBooks, newBooksFile };

// Takes an hours archive of the open books into `path`, as the person exports one.
void takeHoursArchive(SheetDesk& desk, const QString& path) {
    desk.computer.dialogs->answers.push_back(path);
    run(desk.model->exportHours());
    ASSERT_TRUE(QFile::exists(path));
}

// Opens the archive and adds everything it holds, as the import review does.
void restoreHoursArchive(SheetDesk& desk, const QString& path) {
    AppModel& model = *desk.model;
    model.receiveInvite(path);
    ASSERT_TRUE(settle([&] {
        return model.inviteError() || (model.pendingArchive() && !model.isPlanningImport());
    }));
    ASSERT_EQ(model.inviteError(), std::nullopt);
    run(model.applyImport());
    ASSERT_TRUE(model.status());
    ASSERT_EQ(model.status()->kind, StatusMessage::Kind::success)
        << model.status()->text.toStdString();
}

QSet<QString> sessionsListedOn(const SheetDesk& desk, const TimesheetPeriod& period) {
    return TimesheetFolder::sessionIds(desk.sheetFile(period)).value_or(QSet<QString>());
}

} // namespace

// A session handed in, moved into another week and month and handed in there, then the books
// lost and a backup taken before the move restored: the books hold it in its first week and
// month again, and after the restore only their sheets list it. The sheets of the period it
// was moved to are compared with the books at once, not left listing it for good.
TEST(RestoredBackup, PutsEverySheetRightAfterASessionMoved) {
    for (const BackupRestoredInto into :
         {BackupRestoredInto::emptiedBooks, BackupRestoredInto::newBooksFile}) {
        SCOPED_TRACE(into == BackupRestoredInto::emptiedBooks ? "books emptied"
                                                              : "books file replaced");
        // In January: no pass writes December or its weeks of its own accord.
        SheetDesk desk(localTime(2027, 1, 12, 9), true);
        QTemporaryDir backups;
        const QString archive = backups.filePath(QStringLiteral("hours.vok"));
        const Calendar calendar = TimesheetPeriod::calendar();
        const Instant first = localTime(2026, 11, 28, 10);
        const Instant moved = localTime(2026, 12, 9, 10);
        const TimesheetPeriod november(Kind::month, first, calendar);
        const TimesheetPeriod week48(Kind::week, first, calendar);
        const TimesheetPeriod december(Kind::month, moved, calendar);
        const TimesheetPeriod week50(Kind::week, moved, calendar);
        ASSERT_TRUE(week48.title().startsWith(QStringLiteral("Week 48 ")));
        ASSERT_TRUE(week50.title().startsWith(QStringLiteral("Week 50 ")));

        const TimeEntry session = desk.track(first);
        run(desk.model->autoUploadNow());
        ASSERT_EQ(sessionsListedOn(desk, november), QSet<QString>{session.id});
        ASSERT_EQ(sessionsListedOn(desk, week48), QSet<QString>{session.id});
        takeHoursArchive(desk, archive);

        desk.time->advance(3600);
        const TimeEntry stored = *desk.model->store()->entry(session.id);
        TimeEntry edited = stored;
        edited.startedAt = moved;
        edited.endedAt = moved + 3600;
        ASSERT_EQ(run(desk.model->saveEditedSession(stored, edited)), std::nullopt);
        run(desk.model->autoUploadNow());
        ASSERT_EQ(sessionsListedOn(desk, november), QSet<QString>());
        ASSERT_EQ(sessionsListedOn(desk, week48), QSet<QString>());
        ASSERT_EQ(sessionsListedOn(desk, december), QSet<QString>{session.id});
        ASSERT_EQ(sessionsListedOn(desk, week50), QSet<QString>{session.id});

        desk.time->advance(3600);
        if (into == BackupRestoredInto::emptiedBooks)
            run(desk.model->clearAdministration(desk.model->administration()));
        else
            desk.replaceBooksFile();
        ASSERT_EQ(desk.model->store()->entry(session.id), std::nullopt);
        restoreHoursArchive(desk, archive);
        ASSERT_EQ(desk.model->store()->entry(session.id)->startedAt, first);

        // Compared once the import is in, before any pass.
        ASSERT_TRUE(settleWorkersAndResults());
        EXPECT_EQ(sessionsListedOn(desk, december), QSet<QString>());
        EXPECT_EQ(sessionsListedOn(desk, week50), QSet<QString>());
        EXPECT_EQ(sessionsListedOn(desk, november), QSet<QString>{session.id});
        EXPECT_EQ(sessionsListedOn(desk, week48), QSet<QString>{session.id});

        // The passes after it find nothing wrong, and History settles.
        for (int pass = 0; pass < 2; ++pass) {
            desk.time->advance(600);
            run(desk.model->autoUploadNow());
            EXPECT_EQ(desk.model->autoUploadError(), std::nullopt);
        }
        EXPECT_EQ(sessionsListedOn(desk, december), QSet<QString>());
        EXPECT_EQ(sessionsListedOn(desk, week50), QSet<QString>());
        EXPECT_EQ(sessionsListedOn(desk, november), QSet<QString>{session.id});
        EXPECT_EQ(sessionsListedOn(desk, week48), QSet<QString>{session.id});
        desk.expectEverySheetHoldsTheBooks("after the restore");
        EXPECT_EQ(desk.checkSheets("after the restore"), QList<TimesheetPeriod>());
        EXPECT_TRUE(desk.model->store()->entriesNeedingUpload().isEmpty());
    }
}
