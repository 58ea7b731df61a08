#include "SheetDesk.h"

using namespace vok;
using namespace vok::testing;

namespace {

// How a session handed in to the first folder leaves its week while the second is chosen.
enum class LeavingElsewhere { binEmptied, movedAway, correctedOut };

struct ElsewhereRow {
    const char* name;
    LeavingElsewhere change;
    bool alone; // the week's only session
};

} // namespace

// A session handed in to one studio folder leaves its week while another folder is chosen,
// whose sheets are handed in then. Once the first folder is chosen again, History tells the
// truth about its sheets, and the next hand-in there, by hand or automatic, takes the session
// off them and says what the sheet holds.
TEST(SheetsInEachFolder, ASessionThatLeftWhileAnotherFolderWasChosenComesOffTheFirstFoldersSheets) {
    const ElsewhereRow rows[] = {
        {"deleted and the bin emptied", LeavingElsewhere::binEmptied, false},
        {"deleted and the bin emptied, the week's only session", LeavingElsewhere::binEmptied,
         true},
        {"moved to other books, the week's only session", LeavingElsewhere::movedAway, true},
        {"corrected into the next week, the week's only session", LeavingElsewhere::correctedOut,
         true},
    };
    const Instant start = localTime(2026, 3, 10, 10);
    const Calendar calendar = TimesheetPeriod::calendar();
    const TimesheetPeriod week(Kind::week, start, calendar);
    for (const bool automatic : {false, true}) {
        for (const ElsewhereRow& row : rows) {
            SCOPED_TRACE(automatic ? "automatic" : "by hand");
            SCOPED_TRACE(row.name);
            SheetDesk desk(localTime(2026, 3, 30, 9), automatic);
            AppModel* const model = desk.model.get();
            const QString folderOne = desk.studio.path();
            const TimeEntry session = desk.track(start);
            desk.track(localTime(2026, 3, 24, 10)); // the month's other week
            if (!row.alone) {
                TimeEntry half = anHourOn(start + 86400, QStringLiteral("desk"));
                half.endedAt = half.startedAt + 1800;
                model->store()->save(half);
            }
            desk.handIn(Kind::week, start);
            desk.handIn(Kind::month, start);

            desk.chooseStudioFolder(desk.otherStudio.path());
            const TimeEntry stored = *model->store()->storedEntry(session.id);
            switch (row.change) {
            case LeavingElsewhere::binEmptied:
                run(model->deleteEntries({stored}));
                run(model->purgeDeleted());
                desk.removedHere << stored.id;
                break;
            case LeavingElsewhere::movedAway:
                run(model->moveSession(stored, kMoveToBooks));
                desk.removedHere << stored.id;
                break;
            case LeavingElsewhere::correctedOut: {
                TimeEntry edited = stored;
                edited.startedAt += 7 * 86400;
                edited.endedAt = *edited.endedAt + 7 * 86400;
                EXPECT_EQ(run(model->saveEditedSession(stored, edited)), std::nullopt);
                break;
            }
            }
            if (automatic) {
                run(model->autoUploadNow());
                EXPECT_EQ(model->autoUploadError(), std::nullopt);
            } else {
                if (!row.alone)
                    desk.handIn(Kind::week, start);
                desk.handIn(Kind::month, start);
            }

            desk.chooseStudioFolder(folderOne);
            desk.checkSheets("with the first folder chosen again");
            if (automatic) {
                run(model->autoUploadNow());
                EXPECT_EQ(model->autoUploadError(), std::nullopt);
            } else if (!row.alone) {
                desk.shown(week);
                run(model->uploadTimesheet());
                ASSERT_TRUE(model->status());
                EXPECT_EQ(model->status()->text, QStringLiteral("Uploaded ") + week.title() +
                                                     QStringLiteral(": 0.50 hours."));
            } else {
                desk.handInWhatHistoryShows();
            }
            desk.expectEverySheetHoldsTheBooks("after the next hand-in there");
            desk.checkSheets("after the next hand-in there");
        }
    }
}
