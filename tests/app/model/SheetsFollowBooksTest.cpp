#include "SheetDesk.h"

#include <QMap>

#include <random>

using namespace vok;
using namespace vok::testing;

namespace {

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
            desk.removedHere << stored.id;
            break;
        case Leaving::deletedAndBinEmptied:
            run(model->deleteEntries({stored}));
            run(model->purgeDeleted());
            desk.removedHere << stored.id;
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

// The sessions each sheet under the folder lists, by the sheet's path.
QMap<QString, QSet<QString>> listedUnder(const QString& folder) {
    QMap<QString, QSet<QString>> listed;
    QDirIterator files(folder, {QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QSet<QString>& ids = listed[file.fileName()];
        for (const QStringList& row : Timesheet::rows(Timesheet::text(file.readAll()),
                                                      SheetReading::Period::ofFile(file.fileName()))
                                          .value_or(QList<QStringList>()))
            ids.insert(Timesheet::idOf(row));
    }
    return listed;
}

QByteArray bytesIn(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The studio saves one of the person's sheets again in a spreadsheet program: in a one-byte
// code page, with semicolons, with a note typed into a row, without its id column, with a
// row that no longer parses, or as a US, UK or German spreadsheet writes days and numbers. Or the
// person moves a sheet that cannot be read aside, or the studio takes its change out again. The
// sheets that cannot be read are in `leftAlone`, with their bytes, and their bytes before the
// studio's change in `readable`.
void studioSavesASheetAgain(SheetDesk& desk, std::mt19937& random,
                            QMap<QString, QByteArray>& leftAlone,
                            QMap<QString, QByteArray>& readable,
                            QMap<QString, QSet<QString>>& listedBefore) {
    if (!leftAlone.isEmpty() && random() % 3 == 0) {
        const QString path = leftAlone.firstKey();
        leftAlone.remove(path);
        listedBefore.remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = readable.take(path);
        ASSERT_EQ(file.write(bytes), bytes.size());
        return;
    }
    if (!leftAlone.isEmpty() && random() % 6 == 0) {
        const QString path = leftAlone.firstKey();
        // A sheet of the same place moved aside before goes first.
        QFile::remove(path + QStringLiteral(".aside"));
        ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".aside")));
        leftAlone.remove(path);
        readable.remove(path);
        listedBefore.remove(path);
        return;
    }
    const QList<TimesheetPeriod> sheets = desk.sheets();
    if (sheets.isEmpty())
        return;
    const QString path = desk.sheetFile(sheets[qsizetype(random() % size_t(sheets.size()))]);
    if (leftAlone.contains(path))
        return;
    const QByteArray before = bytesIn(path);
    // What the sheet says, in the program's own form where a spreadsheet wrote it otherwise.
    QList<QStringList> records = SheetDesk::recordsOf(Timesheet::text(desk.meaningOf(before)));
    ASSERT_GE(records.size(), 2);
    const unsigned how = random() % 8;
    QString text;
    QByteArray bytes;
    if (how == 1) {
        for (const QStringList& record : records) {
            QStringList cells;
            for (QString cell : record)
                cells << (cell.contains(u';') || cell.contains(u'"') || cell.contains(u'\n') ||
                                  cell.contains(u'\r')
                              ? u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                                    u'"'
                              : cell);
            text += cells.join(u';') + QStringLiteral("\r\n");
        }
        bytes = text.toUtf8();
    } else if (how >= 5) {
        for (const QStringList& record : records)
            if (record != QStringList{QString()})
                CsvText::appendLine(text, record);
        bytes = savedIn(how == 5   ? Spreadsheet::us
                        : how == 6 ? Spreadsheet::uk
                                   : Spreadsheet::german,
                        text.toUtf8());
        desk.resavedFrom.insert(bytes, desk.meaningOf(before));
    } else {
        if (how == 2 && records.size() > 2)
            records[1 + qsizetype(random() % size_t(records.size() - 2))]
                   [records.first().indexOf(QStringLiteral("note"))] = QStringLiteral("façade");
        if (how == 3)
            for (QStringList& record : records)
                record.removeFirst();
        if (how == 4)
            records[1].append(QStringLiteral("as discussed"));
        for (const QStringList& record : records)
            CsvText::appendLine(text, record);
        bytes = how == 0 || how == 2 ? text.toLatin1() : text.toUtf8();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    if (how == 3 || how == 4) {
        leftAlone.insert(path, bytes);
        readable.insert(path, before);
    }
}

// What a step may do to the books, besides the changes the books note.
enum class Step {
    changes,             // sessions tracked, corrected, deleted, restored, moved; bins emptied
    booksLost,           // and the books emptied, or their file replaced
    otherComputerFolder, // and a second computer joins, and the studio folder changes
};

} // namespace

namespace {

// Any sequence of corrections, deletions, restores, moves, emptied bins and hand-ins, and of
// books emptied or made new, a second computer of the same person joining, the studio folder
// changing and a backup of the books restored after they were lost: after every step each sheet
// holds what the books make for its period (and the rows of sessions the books hold nothing of, as
// they were) or History shows that period as not handed in; after every automatic pass each sheet
// holds what the books make; and no session a sheet listed is gone from it unless these books noted
// that it left. Each run is a seed and how many kinds of step it draws from.
void followAnySequence(std::initializer_list<std::pair<unsigned, int>> runs) {
    for (const auto& [seed, kinds] : runs) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Sessions around the end of March, of a year's last week and of the year.
        const Instant firstDay = random() % 2 ? localTime(2026, 3, 16) : localTime(2026, 12, 14);
        SheetDesk desk(firstDay + 45 * 86400, true);
        std::unique_ptr<Computer> secondComputer;
        std::unique_ptr<AppModel> second;
        const auto someDay = [&] { return firstDay + double(random() % 40) * 86400; };
        const auto someSession = [&]() -> std::optional<TimeEntry> {
            QList<TimeEntry> live;
            for (const TimeEntry& entry :
                 desk.model->store()->entries(firstDay, firstDay + 60 * 86400))
                if (!entry.isOpen())
                    live << entry;
            if (live.isEmpty())
                return std::nullopt;
            return live[qsizetype(random() % size_t(live.size()))];
        };
        QList<TimeEntry> deleted;
        // Sessions whose leaving these books noted: corrected, deleted, moved.
        QSet<QString> noted;
        const auto listed = [&] {
            QMap<QString, QSet<QString>> all = listedUnder(desk.studio.path());
            all.insert(listedUnder(desk.otherStudio.path()));
            return all;
        };
        QMap<QString, QSet<QString>> listedBefore = listed();
        QSet<QString> secondIds; // the second computer's sessions
        // Sheets the studio saved so that they cannot be read, with their bytes: never written.
        QMap<QString, QByteArray> leftAlone;
        QMap<QString, QByteArray> readable; // and as they were before that
        QTemporaryDir backups;
        std::optional<QString> backup; // an hours archive of the books taken at an earlier step
        QSet<QString> backedUp;        // the sessions it holds
        bool movedSinceBackup = false;

        const auto handIn = [&](Kind kind, Instant at) {
            const Calendar calendar = TimesheetPeriod::calendar();
            const TimesheetPeriod period(kind, at, calendar);
            // The other kind's sheets that share time with it are brought along, unless left.
            bool sharesTimeWithOneLeft = false;
            for (TimesheetPeriod other(kind == Kind::week ? Kind::month : Kind::week, period.start,
                                       calendar);
                 other.start <= period.end(calendar); other = other.offset(1, calendar))
                sharesTimeWithOneLeft |= leftAlone.contains(desk.sheetFile(other));
            if (!leftAlone.contains(desk.sheetFile(period)) && !sharesTimeWithOneLeft) {
                desk.handIn(kind, at);
                return;
            }
            desk.shown(period);
            run(desk.model->uploadTimesheet());
            ASSERT_TRUE(desk.model->status());
            EXPECT_EQ(desk.model->status()->kind, StatusMessage::Kind::failure);
            const QString text = desk.model->status()->text;
            EXPECT_TRUE(text.startsWith(leftAlone.contains(desk.sheetFile(period))
                                            ? QStringLiteral("Could not hand in ")
                                            : QStringLiteral("Uploaded ")))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith(QStringLiteral("Move it aside to hand in again.")))
                << text.toStdString();
        };
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            desk.time->advance(60);
            AppModel* const model = desk.model.get();
            const std::optional<TimeEntry> session = someSession();
            const int roll = int(random() % unsigned(kinds));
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
                    noted << session->id;
                }
                break;
            case 3:
                if (session) {
                    run(model->deleteEntries({*session}));
                    deleted << *session;
                    noted << session->id;
                }
                break;
            case 4:
                if (!deleted.isEmpty())
                    run(model->restore(
                        deleted.takeAt(qsizetype(random() % size_t(deleted.size())))));
                break;
            case 5:
                if (session) {
                    run(model->moveSession(*session, kMoveToBooks));
                    desk.removedHere << session->id;
                    noted << session->id;
                }
                break;
            case 6:
                run(model->purgeDeleted());
                for (const TimeEntry& entry : deleted)
                    desk.removedHere << entry.id;
                deleted.clear();
                break;
            case 7:
            case 8:
                if (session)
                    handIn(random() % 2 ? Kind::week : Kind::month, session->startedAt);
                break;
            case 9:
                run(model->autoUploadNow());
                EXPECT_TRUE(!model->autoUploadError() ||
                            (!leftAlone.isEmpty() && model->autoUploadError()->startsWith(
                                                         QStringLiteral("Could not hand in"))))
                    << model->autoUploadError()->toStdString();
                desk.expectEverySheetHoldsTheBooks(
                    "after an automatic pass",
                    QSet<QString>(leftAlone.keyBegin(), leftAlone.keyEnd()));
                break;
            case 10: // the books emptied: their sessions on the sheets are no longer theirs
                run(model->clearAdministration(model->administration()));
                deleted.clear();
                noted.clear();
                desk.removedHere.clear();
                break;
            case 11:
                desk.replaceBooksFile();
                deleted.clear();
                noted.clear();
                break;
            case 12: // a second computer of the same name joins, or hands in what it tracked
                if (!second) {
                    secondComputer = std::make_unique<Computer>(desk.time);
                    second = desk.makeMember(*secondComputer);
                    // Its passes run when the step says so.
                    second->settings()->setAutoUploadEnabled(false);
                    second->startAutoUpload();
                    EXPECT_TRUE(settleWorkers());
                    second->settings()->setAutoUploadEnabled(true);
                }
                {
                    const Instant start = someDay() + 3 * 3600;
                    const TimeEntry entry = anHourOn(start, QStringLiteral("laptop"));
                    second->store()->save(entry);
                    secondIds << entry.id;
                }
                run(second->autoUploadNow());
                EXPECT_EQ(second->autoUploadError(), std::nullopt);
                break;
            case 13: // the studio folder changes, to the other one and back
                desk.chooseStudioFolder(desk.studioPath == desk.studio.path()
                                            ? desk.otherStudio.path()
                                            : desk.studio.path());
                break;
            case 14: // a session leaves while the other folder is chosen, and is handed in there
                // (its checks take every sheet as readable)
                if (session && leftAlone.isEmpty()) {
                    const QString back = desk.studioPath;
                    desk.chooseStudioFolder(back == desk.studio.path() ? desk.otherStudio.path()
                                                                       : desk.studio.path());
                    noted << session->id;
                    switch (random() % 3) {
                    case 0: {
                        TimeEntry edited = *session;
                        const double shift = (double(random() % 15) - 7) * 86400;
                        edited.startedAt += shift;
                        edited.endedAt = *edited.endedAt + shift;
                        run(model->saveEditedSession(*session, edited));
                        break;
                    }
                    case 1:
                        run(model->deleteEntries({*session}));
                        run(model->purgeDeleted());
                        for (const TimeEntry& entry : deleted + QList<TimeEntry>{*session})
                            desk.removedHere << entry.id;
                        deleted.clear();
                        break;
                    default:
                        run(model->moveSession(*session, kMoveToBooks));
                        desk.removedHere << session->id;
                        break;
                    }
                    if (random() % 2) {
                        const TimesheetPeriod left(random() % 2 ? Kind::week : Kind::month,
                                                   session->startedAt, TimesheetPeriod::calendar());
                        const UploadState::Kind state = desk.shown(left).kind;
                        if (state == UploadState::Kind::neverUploaded ||
                            state == UploadState::Kind::changedSince) {
                            run(model->uploadTimesheet());
                            ASSERT_TRUE(model->status());
                            EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success)
                                << model->status()->text.toStdString();
                        }
                    } else {
                        run(model->autoUploadNow());
                        EXPECT_EQ(model->autoUploadError(), std::nullopt);
                    }
                    // Chosen again: History tells the truth of every sheet there (checked
                    // below), and a pass leaves none listing what left.
                    desk.chooseStudioFolder(back);
                    desk.checkSheets("with the folder chosen again");
                    run(model->autoUploadNow());
                    EXPECT_EQ(model->autoUploadError(), std::nullopt);
                    desk.expectEverySheetHoldsTheBooks("after a pass in the folder chosen again");
                }
                break;
            case 15: // the studio saves a sheet again outside Vok
            case 16:
            case 17:
                studioSavesASheetAgain(desk, random, leftAlone, readable, listedBefore);
                break;
            case 18: // a backup taken; one of its sessions moved; the books lost and the
            case 19: // backup restored
            case 20:
                if (!backup) {
                    const QString path = backups.filePath(QStringLiteral("%1.vok").arg(step));
                    desk.computer.dialogs->answers.push_back(path);
                    run(model->exportHours());
                    // Books with nothing in them ask for no file.
                    desk.computer.dialogs->answers.clear();
                    if (QFile::exists(path)) {
                        backup = path;
                        backedUp = model->store()->allIds();
                        movedSinceBackup = false;
                    }
                    break;
                }
                // Moved to weeks where nothing else was tracked, so that no pass writes their
                // sheets for another session, and handed in there.
                if (!movedSinceBackup) {
                    movedSinceBackup = true;
                    QList<TimeEntry> inBackup;
                    for (const TimeEntry& entry :
                         model->store()->entries(firstDay, firstDay + 60 * 86400))
                        if (!entry.isOpen() && backedUp.contains(entry.id))
                            inBackup << entry;
                    if (inBackup.isEmpty())
                        break;
                    const TimeEntry moving =
                        inBackup[qsizetype(random() % size_t(inBackup.size()))];
                    TimeEntry edited = moving;
                    const double shift = firstDay - double(60 + random() % 14) * 86400 -
                                         moving.startedAt + double(random() % 24) * 3600;
                    edited.startedAt += shift;
                    edited.endedAt = *edited.endedAt + shift;
                    run(model->saveEditedSession(moving, edited));
                    noted << moving.id;
                    run(model->autoUploadNow());
                    EXPECT_TRUE(!model->autoUploadError() || !leftAlone.isEmpty())
                        << model->autoUploadError()->toStdString();
                    break;
                }
                if (random() % 2) {
                    run(model->clearAdministration(model->administration()));
                    desk.removedHere.clear();
                } else {
                    desk.replaceBooksFile();
                }
                deleted.clear();
                noted.clear();
                desk.model->receiveInvite(*backup);
                backup.reset();
                ASSERT_TRUE(settle([&] {
                    return desk.model->inviteError() ||
                           (desk.model->pendingArchive() && !desk.model->isPlanningImport());
                }));
                ASSERT_EQ(desk.model->inviteError(), std::nullopt);
                run(desk.model->applyImport());
                ASSERT_TRUE(desk.model->status());
                EXPECT_EQ(desk.model->status()->kind, StatusMessage::Kind::success)
                    << desk.model->status()->text.toStdString();
                // The folder's sheets are compared with the books as the import ends.
                ASSERT_TRUE(settleWorkersAndResults());
                // The sessions that came back are these books' again: their sheets follow them,
                // wherever they were moved since the backup.
                for (const QString& id : desk.model->store()->allIds())
                    noted << id;
                // The pass that follows finds every sheet as the books make it.
                run(desk.model->autoUploadNow());
                EXPECT_TRUE(!desk.model->autoUploadError() || !leftAlone.isEmpty())
                    << desk.model->autoUploadError()->toStdString();
                desk.expectEverySheetHoldsTheBooks(
                    "after a pass that follows the restore",
                    QSet<QString>(leftAlone.keyBegin(), leftAlone.keyEnd()));
                break;
            }
            desk.checkSheets("after the step");
            for (auto sheet = leftAlone.cbegin(); sheet != leftAlone.cend(); ++sheet)
                EXPECT_EQ(bytesIn(sheet.key()), sheet.value()) << sheet.key().toStdString();
            const QMap<QString, QSet<QString>> listedAfter = listed();
            for (auto sheet = listedBefore.cbegin(); sheet != listedBefore.cend(); ++sheet)
                for (const QString& id :
                     leftAlone.contains(sheet.key()) ? QSet<QString>() : sheet.value())
                    EXPECT_TRUE(listedAfter.value(sheet.key()).contains(id) || noted.contains(id))
                        << id.toStdString() << " left " << sheet.key().toStdString();
            // Each computer writes its own person folder only.
            for (auto sheet = listedAfter.cbegin(); sheet != listedAfter.cend(); ++sheet)
                EXPECT_TRUE(!sheet.value().intersects(secondIds) ||
                            secondIds.contains(sheet.value()))
                    << sheet.key().toStdString();
            listedBefore = listedAfter;
            if (::testing::Test::HasFailure())
                break;
        }
        if (second) {
            second.reset();
            VirtualTime::drain();
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace

// Split in suites of their own so that they run side by side.
TEST(SheetsFollowBooks, AnySequenceOfChangesAndHandInsKeepsEverySheetTrueOrShownAsNotHandedIn) {
    followAnySequence({{11u, 10},
                       {12u, 10},
                       {13u, 10},
                       {14u, 10},
                       {21u, 14},
                       {22u, 14},
                       {23u, 14},
                       {24u, 14},
                       {25u, 14},
                       {26u, 14}});
}

TEST(SheetsFollowBooksInEachFolder, ARemovalWhileAnotherFolderIsChosenKeepsEverySheetTrue) {
    followAnySequence({{31u, 15}, {32u, 15}, {33u, 15}, {34u, 15}});
}

TEST(SheetsFollowBooksEditedOutside, SheetsSavedAgainOutsideVokAreNeverWrittenOverUnread) {
    followAnySequence({{41u, 18}, {42u, 18}, {43u, 18}, {44u, 18}, {45u, 18}, {46u, 18}});
}

TEST(SheetsFollowBooksRestored, ABackupRestoredAfterSessionsMovedPutsEverySheetRight) {
    followAnySequence(
        {{51u, 21}, {52u, 21}, {53u, 21}, {54u, 21}, {55u, 21}, {56u, 21}, {57u, 21}, {58u, 21}});
}

// Sheets an earlier version wrote short or left behind are compared with the books once, on
// the studio folder's queue, by hand as automatically; those behind are written again and the
// person is told once, when a window with the status line is in sight.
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
        ASSERT_TRUE(settle([&] { return desk.holdsTheBooks(januarySheet); }));
        ASSERT_TRUE(settleWorkersAndResults());
        // Said where the person reads it: once a window with the status line is in sight,
        // however long after its time ran out unseen.
        desk.time->advance(AppModel::statusSeconds + 1);
        EXPECT_EQ(model->status(), std::nullopt);
        model->setStatusLineShown(true);
        ASSERT_TRUE(model->status());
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
