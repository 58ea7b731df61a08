#pragma once

#include "ModelHarness.h"

#include "AdministrationRegistry.h"
#include "support/CsvText.h"
#include "sync/StudioFiles.h"
#include "sync/TimesheetFolder.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

#include <sys/stat.h>

namespace vok::testing {

using Kind = TimesheetPeriod::Kind;

const Administration kHandInBooks{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio")};
const Administration kMoveToBooks{
    .id = QStringLiteral("other"), .name = QStringLiteral("Other"), .keepsLocal = true};

// A finished session of an hour on one project, as the computer named `machine` keeps it.
inline TimeEntry anHourOn(Instant start, const QString& machine, const QString& note = {}) {
    return {.id = newUuidString(),
            .machineName = machine,
            .startedAt = start,
            .endedAt = start + 3600,
            .projectSerial = QStringLiteral("P-100"),
            .projectName = QStringLiteral("Harbour"),
            .note = note,
            .createdAt = start,
            .updatedAt = start};
}

// A spreadsheet program set to the ways of a country, as a studio saves a sheet again in it.
enum class Spreadsheet { us, uk, german };

// A sheet's bytes as the spreadsheet saves them: days in its form (3/10/2026, 10/03/2026,
// 10.03.2026), hours without trailing zeros (1.5), times without a leading one (9:00), seconds
// from a thousand on with a thousands sign (5,400 or 5.400), the German one with semicolons,
// decimal commas and in Windows-1252; CR LF. With `moments`, the UTC start and end rewritten
// as it shows them too (3/10/2026 8:00).
inline QByteArray savedIn(Spreadsheet spreadsheet, const QByteArray& utf8, bool moments = false) {
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    static const QRegularExpression whole(QStringLiteral("^\\d{4,}$"));
    static const QRegularExpression time(QStringLiteral("^0\\d:\\d\\d$"));
    const bool german = spreadsheet == Spreadsheet::german;
    const QChar separator = german ? u';' : u',';
    const QString dayForm = spreadsheet == Spreadsheet::us   ? QStringLiteral("M/d/yyyy")
                            : spreadsheet == Spreadsheet::uk ? QStringLiteral("dd/MM/yyyy")
                                                             : QStringLiteral("dd.MM.yyyy");
    QList<QStringList> records = CsvText::records(QString::fromUtf8(utf8));
    if (!records.isEmpty() && records.last() == QStringList{QString()})
        records.removeLast();
    const QStringList header = records.value(0);
    QString out;
    for (qsizetype r = 0; r < records.size(); ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < records[r].size(); ++c) {
            QString cell = records[r][c];
            const QString& column = header.value(c);
            if (r > 0 && column == u"date" && !cell.isEmpty())
                cell = QDate::fromString(cell, u"yyyy-MM-dd").toString(dayForm);
            if (r > 0 && column == u"hours" && decimal.match(cell).hasMatch()) {
                while (cell.endsWith(u'0'))
                    cell.chop(1);
                if (cell.endsWith(u'.'))
                    cell.chop(1);
                if (german)
                    cell.replace(u'.', u',');
            }
            if (r > 0 && (column == u"start" || column == u"end") && time.match(cell).hasMatch())
                cell.remove(0, 1);
            if (r > 0 && (column == u"duration_seconds" || column == u"paused_seconds") &&
                whole.match(cell).hasMatch())
                cell.insert(cell.size() - 3, german ? u'.' : u',');
            if (r > 0 && moments && (column == u"started_at_utc" || column == u"ended_at_utc") &&
                !cell.isEmpty())
                cell = QDateTime::fromString(cell, Qt::ISODate)
                           .toUTC()
                           .toString(dayForm + QStringLiteral(" H:mm"));
            if (cell.contains(separator) || cell.contains(u'"') || cell.contains(u'\n'))
                cell = u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
            cells << cell;
        }
        out += cells.join(separator) + QStringLiteral("\r\n");
    }
    QStringEncoder encoder(german ? "windows-1252" : "UTF-8");
    return encoder.encode(out);
}

// One computer handing in to a studio folder, with other books to move sessions to. Every
// sheet in its person folder must hold what the books make for its period (and the rows of
// sessions the books hold nothing of, as they were), or History must show that period as not
// handed in.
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
    QTemporaryDir otherStudio;
    QString studioPath = studio.path(); // the studio folder chosen now
    Computer computer{time};
    std::unique_ptr<AppModel> model = makeMember();
    // Sessions these books removed for good (moved to other books, bin emptied): no
    // sheet keeps them.
    QSet<QString> removedHere;
    // Sheets the studio saved again in another country's spreadsheet: their bytes, and the
    // bytes they say the same as.
    QHash<QByteArray, QByteArray> resavedFrom;

    QByteArray meaningOf(const QByteArray& bytes) const { return resavedFrom.value(bytes, bytes); }

    // A member of the studio as a computer of this person: its own books, the same name.
    std::unique_ptr<AppModel> makeMember(Computer& on) {
        AdministrationRegistry::saveAdministrations({kHandInBooks, kMoveToBooks}, *on.defaults);
        AdministrationRegistry::setCurrentAdministration(kHandInBooks.id, *on.defaults);
        auto made = on.makeModel();
        made->settings()->setMachineName(QStringLiteral("Ann Lee"));
        made->settings()->setSharedFolderPath(studioPath);
        made->settings()->setSharedSyncEnabled(true);
        return made;
    }
    std::unique_ptr<AppModel> makeMember() { return makeMember(computer); }

    // A change that starts the hand-in again, as a start or a change of the settings does:
    // the sheets are mended, and the passes still run only when a test says so.
    void restartingHandIn(const std::function<void()>& change) {
        const bool automatic = model->settings()->autoUploadEnabled();
        model->settings()->setAutoUploadEnabled(false);
        change();
        EXPECT_TRUE(settleWorkers());
        model->settings()->setAutoUploadEnabled(automatic);
    }

    // The books file gone, the settings kept: a start on new books.
    void replaceBooksFile() {
        const QString database = model->store()->filePath();
        model.reset();
        VirtualTime::drain();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(database + suffix);
        model = makeMember();
        removedHere.clear();
        restartingHandIn([this] { model->startAutoUpload(); });
    }

    // Another studio folder chosen in the settings.
    void chooseStudioFolder(const QString& path) {
        studioPath = path;
        restartingHandIn([&] {
            model->chooseStudioFolder(path);
            model->applySettingsChange();
        });
    }

    // A finished session of an hour, saved now.
    TimeEntry track(Instant start, const QString& note = {}) {
        const TimeEntry entry = anHourOn(start, QStringLiteral("desk"), note);
        model->store()->save(entry);
        return *model->store()->entry(entry.id);
    }

    QString personFolder() const {
        return TimesheetFolder::existingFolder(studioPath, model->settings()->machineName(),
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
        Timesheet sheet(period, model->settings()->machineName(), finished);
        // The rows of sessions these books never held, or lost with their file, stay.
        QFile file(sheetFile(period));
        const auto rows = file.open(QIODevice::ReadOnly)
                              ? Timesheet::rows(Timesheet::text(file.readAll()), period)
                              : std::nullopt;
        const QSet<QString> held = model->store()->allIds();
        for (const QStringList& row : rows.value_or(QList<QStringList>()))
            if (!held.contains(Timesheet::idOf(row)) && !removedHere.contains(Timesheet::idOf(row)))
                sheet.keptRows << row;
        return withoutHandInColumn(sheet.csv());
    }
    // The records of a sheet's text, with the separator its header is written with.
    static QList<QStringList> recordsOf(const QString& text) {
        const bool commas = text.section(u'\n', 0, 0).split(u',').contains(QStringLiteral("id"));
        return CsvText::records(text, commas ? u',' : u';', nullptr);
    }
    // The sheet's text in the program's own encoding and dialect: one the studio saved again
    // in another, row for row the same, holds the same.
    QString sheetInFolder(const TimesheetPeriod& period) const {
        QFile file(sheetFile(period));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("(none)");
        QString text;
        for (const QStringList& record : recordsOf(Timesheet::text(meaningOf(file.readAll()))))
            CsvText::appendLine(text, record);
        return withoutHandInColumn(text);
    }
    // Whether the sheet's file can be read whole as a sheet.
    bool readsWhole(const TimesheetPeriod& period) const {
        QFile file(sheetFile(period));
        return file.open(QIODevice::ReadOnly) &&
               Timesheet::rows(Timesheet::text(file.readAll()), period).has_value();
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
        // What the sheet lists depends on what the books hold too: the look that follows a
        // change of the books alone leaves the date as it was.
        EXPECT_TRUE(settleWorkersAndResults());
        return model->uploadState();
    }

    // Each sheet holds what the books make for its period, or History says it does not, or
    // that it cannot be read. Returns the periods whose sheet does not hold the books.
    QList<TimesheetPeriod> checkSheets(const char* when) {
        SCOPED_TRACE(when);
        QList<TimesheetPeriod> stale;
        for (const TimesheetPeriod& period : sheets()) {
            const bool holds = holdsTheBooks(period);
            const UploadState state = shown(period);
            SCOPED_TRACE(period.id().toStdString());
            SCOPED_TRACE(state.caption(false).toStdString());
            if (!readsWhole(period)) {
                stale << period;
                EXPECT_EQ(state, UploadState::unreadable());
                // One saved again in another country's spreadsheet says what it said.
                QFile file(sheetFile(period));
                EXPECT_FALSE(file.open(QIODevice::ReadOnly) && resavedFrom.contains(file.readAll()))
                    << "saved again in another country's form, read as not whole";
            } else if (holds) {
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

    // Sheets that cannot be read whole are left as they are.
    void expectEverySheetHoldsTheBooks(const char* when, const QSet<QString>& leftAlone = {}) {
        SCOPED_TRACE(when);
        for (const TimesheetPeriod& period : sheets()) {
            if (leftAlone.contains(sheetFile(period)))
                continue;
            EXPECT_EQ(sheetInFolder(period).toStdString(), sheetFromBooks(period).toStdString())
                << period.id().toStdString();
        }
    }
};

// The failures of the running test so far.
inline int failuresSoFar() {
    const ::testing::TestResult* result =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int count = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        count += result->GetTestPartResult(i).failed();
    return count;
}

} // namespace vok::testing
