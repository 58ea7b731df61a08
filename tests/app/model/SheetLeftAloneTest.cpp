#include "SheetDesk.h"

using namespace vok;
using namespace vok::testing;

namespace {

// What happens to a handed-in session while one of its sheets cannot be read.
enum class WhileUnreadable { deleted, binEmptied, movedAway, renoted, folderChosenAgain };

struct WhileUnreadableRow {
    const char* name;
    WhileUnreadable change;
};

QByteArray bytesOfSheet(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putSheetBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The studio adds a filled column of its own to every line of the sheet.
QByteArray withApprovedColumn(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            lines[i] += i == 0 ? ",approved" : ",yes";
    return lines.join('\n');
}

QString leftAloneSentence(const TimesheetPeriod& period) {
    return QStringLiteral("Could not hand in ") + period.title() +
           QStringLiteral(": its sheet in the studio folder was changed outside Vok and can't be "
                          "read. Move it aside to hand in again.");
}

} // namespace

// A session of week 11 changes or leaves while the studio has made that week's sheet, or
// March's, unreadable. The sheet left alone keeps what the books owe it: every pass and a
// hand-in by hand say it was left, History says it can't be read and what to do, and the
// session is not marked handed in. Once the sheet reads whole again, the next pass writes it from
// the books and the week and the month agree.
TEST(SheetLeftAlone, ASheetLeftAloneKeepsWhatTheBooksOweIt) {
    const WhileUnreadableRow rows[] = {
        {"deleted", WhileUnreadable::deleted},
        {"deleted and the bin emptied", WhileUnreadable::binEmptied},
        {"moved to other books", WhileUnreadable::movedAway},
        {"its note changed", WhileUnreadable::renoted},
        {"removed while another folder was chosen", WhileUnreadable::folderChosenAgain},
    };
    const Calendar calendar = TimesheetPeriod::calendar();
    const Instant sStart = localTime(2026, 3, 10, 10);
    const TimesheetPeriod week(Kind::week, sStart, calendar);
    const TimesheetPeriod march(Kind::month, sStart, calendar);
    const auto runRow = [&](const WhileUnreadableRow& row, Kind unreadable, bool readableAgain) {
        SheetDesk desk(localTime(2026, 4, 15, 9), true);
        AppModel* const model = desk.model.get();
        const TimeEntry s = desk.track(sStart, QStringLiteral("drawings"));
        TimeEntry t = anHourOn(localTime(2026, 3, 11, 10), QStringLiteral("desk"));
        t.endedAt = t.startedAt + 1800;
        model->store()->save(t);
        run(model->autoUploadNow());
        ASSERT_EQ(model->autoUploadError(), std::nullopt);
        const TimesheetPeriod& left = unreadable == Kind::week ? week : march;
        const TimesheetPeriod& written = unreadable == Kind::week ? march : week;
        const QString file = desk.sheetFile(left);
        const QByteArray handedIn = bytesOfSheet(file);
        ASSERT_EQ(
            Timesheet::rows(Timesheet::text(handedIn), left).value_or(QList<QStringList>()).size(),
            2);
        const QByteArray studioBytes = withApprovedColumn(handedIn);
        putSheetBytes(file, studioBytes);
        desk.time->advance(3600);

        const TimeEntry stored = *model->store()->storedEntry(s.id);
        switch (row.change) {
        case WhileUnreadable::deleted:
            run(model->deleteEntries({stored}));
            break;
        case WhileUnreadable::binEmptied:
            run(model->deleteEntries({stored}));
            run(model->purgeDeleted());
            desk.removedHere << s.id;
            break;
        case WhileUnreadable::movedAway:
            run(model->moveSession(stored, kMoveToBooks));
            desk.removedHere << s.id;
            break;
        case WhileUnreadable::renoted: {
            TimeEntry edited = stored;
            edited.note = QStringLiteral("drawings, final");
            EXPECT_EQ(run(model->saveEditedSession(stored, edited)), std::nullopt);
            break;
        }
        case WhileUnreadable::folderChosenAgain: {
            const QString first = desk.studioPath;
            desk.chooseStudioFolder(desk.otherStudio.path());
            run(model->deleteEntries({stored}));
            run(model->purgeDeleted());
            desk.removedHere << s.id;
            run(model->autoUploadNow());
            EXPECT_EQ(model->autoUploadError(), std::nullopt);
            desk.chooseStudioFolder(first);
            break;
        }
        }

        // Every pass says which sheet it left; none of them spends what that sheet is owed.
        for (int pass = 0; pass < 4; ++pass) {
            SCOPED_TRACE(pass);
            desk.time->advance(600);
            run(model->autoUploadNow());
            EXPECT_EQ(model->autoUploadError(), leftAloneSentence(left));
            EXPECT_EQ(bytesOfSheet(file).toStdString(), studioBytes.toStdString());
        }
        EXPECT_TRUE(desk.holdsTheBooks(written)) << written.id().toStdString();
        const UploadState state = desk.shown(left);
        EXPECT_EQ(state, UploadState::unreadable());
        EXPECT_EQ(state.caption(true).toStdString(),
                  "Sheet can't be read · move it aside to hand in again");
        // A hand-in by hand of the week writes what it can and says what it left.
        desk.shown(week);
        run(model->uploadTimesheet());
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
        EXPECT_TRUE(model->status()->text.endsWith(leftAloneSentence(left)))
            << model->status()->text.toStdString();
        EXPECT_EQ(model->status()->text.startsWith(QStringLiteral("Uploaded ")),
                  unreadable == Kind::month)
            << model->status()->text.toStdString();
        EXPECT_EQ(bytesOfSheet(file).toStdString(), studioBytes.toStdString());
        if (row.change == WhileUnreadable::renoted) {
            const TimeEntry renoted = *model->store()->entry(s.id);
            EXPECT_TRUE(!renoted.uploadedAt || renoted.updatedAt > *renoted.uploadedAt)
                << "marked handed in while its month's sheet was left alone";
        }
        if (!readableAgain)
            return;

        // The studio takes its column out again.
        putSheetBytes(file, handedIn);
        desk.time->advance(600);
        run(model->autoUploadNow());
        EXPECT_EQ(model->autoUploadError(), std::nullopt);
        EXPECT_NE(bytesOfSheet(file).toStdString(), handedIn.toStdString());
        desk.expectEverySheetHoldsTheBooks("after the sheet reads whole again");
        EXPECT_TRUE(desk.checkSheets("after the sheet reads whole again").isEmpty());
        const bool sListed = row.change == WhileUnreadable::renoted;
        for (const TimesheetPeriod& period : {week, march}) {
            const QString text = Timesheet::text(bytesOfSheet(desk.sheetFile(period)));
            EXPECT_EQ(text.contains(s.id), sListed) << period.id().toStdString();
            EXPECT_EQ(text.contains(QStringLiteral("drawings, final")), sListed)
                << period.id().toStdString();
        }
    };
    for (const Kind unreadable : {Kind::week, Kind::month})
        for (const bool readableAgain : {false, true})
            for (const WhileUnreadableRow& row : rows) {
                SCOPED_TRACE(unreadable == Kind::week ? "the week's sheet unreadable"
                                                      : "the month's sheet unreadable");
                SCOPED_TRACE(readableAgain ? "made readable again" : "left unreadable");
                SCOPED_TRACE(row.name);
                runRow(row, unreadable, readableAgain);
            }
}
