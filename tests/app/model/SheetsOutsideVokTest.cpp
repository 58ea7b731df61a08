#include "SheetDesk.h"

#include "support/CsvText.h"

#include <QRegularExpression>
#include <QStringEncoder>

using namespace vok;
using namespace vok::testing;

namespace {

// How the studio saved a sheet again in a spreadsheet program.
enum class Resave { asWritten, latin1, semicolons, withoutIdColumn, brokenRow };

// The sheet's bytes after the studio saved them again.
QByteArray resavedSheet(const QByteArray& utf8, Resave how) {
    const QString text = QString::fromUtf8(utf8);
    QList<QStringList> records = CsvText::records(text);
    QString out;
    switch (how) {
    case Resave::asWritten:
        return utf8;
    case Resave::latin1:
        return text.toLatin1();
    case Resave::semicolons: {
        // As such programs write where a comma is the decimal sign: CR LF, quotes only where a
        // cell needs them.
        static const QRegularExpression decimal(QStringLiteral("^\\d+\\.\\d+$"));
        for (const QStringList& record : records) {
            QStringList cells;
            for (QString cell : record) {
                if (decimal.match(cell).hasMatch())
                    cell.replace(u'.', u',');
                if (cell.contains(u';') || cell.contains(u'"') || cell.contains(u'\n'))
                    cell = u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
                cells << cell;
            }
            out += cells.join(u';') + QStringLiteral("\r\n");
        }
        return out.toUtf8();
    }
    case Resave::withoutIdColumn:
        for (QStringList& record : records) {
            record.removeFirst();
            CsvText::appendLine(out, record);
        }
        return out.toUtf8();
    case Resave::brokenRow:
        // A note typed with a comma and no quotes: one cell more than the header names.
        records[1].append(QStringLiteral("as discussed"));
        for (const QStringList& record : records)
            CsvText::appendLine(out, record);
        return out.toUtf8();
    }
    return utf8;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of a sheet file read whole; none when it cannot be.
QList<QStringList> rowsIn(const QByteArray& bytes) {
    return Timesheet::rows(Timesheet::text(bytes), std::nullopt).value_or(QList<QStringList>());
}

void putBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// How these books came to hold nothing of the sheet's session, and when the studio saved it.
enum class BooksGone {
    resavedThenNewBooks,
    resavedThenBooksEmptiedAndRejoined,
    newBooksThenResaved
};

struct StudioSaveRow {
    const char* name;
    Resave how;
    bool readable;
};

QString leftAloneText(const TimesheetPeriod& period) {
    return QStringLiteral("Could not hand in ") + period.title() +
           QStringLiteral(": its sheet in the studio folder was changed outside Vok and can't be "
                          "read. Move it aside to hand in again.");
}

} // namespace

// Vok writes over a sheet only when it has read every row in it. A sheet the studio saved
// again in a one-byte code page or with semicolons is read, and its rows of other books are
// written back whole, in UTF-8; one without its id column or with a row that does not parse
// is left as it is by the mending, the automatic pass and a hand-in by hand, and the hand-in
// says why. A sheet that lists only other books' hours says so, in History and at hand-in.
TEST(SheetsOutsideVok, ASheetIsWrittenOverOnlyWhenEveryRowInItWasRead) {
    const StudioSaveRow rows[] = {
        {"as Vok wrote it", Resave::asWritten, true},
        {"in a one-byte code page", Resave::latin1, true},
        {"with semicolons and decimal commas", Resave::semicolons, true},
        {"without its id column", Resave::withoutIdColumn, false},
        {"with a row that does not parse", Resave::brokenRow, false},
    };
    const std::pair<const char*, BooksGone> ways[] = {
        {"saved again, then a start on new books", BooksGone::resavedThenNewBooks},
        {"saved again, then the books emptied and the folder joined again",
         BooksGone::resavedThenBooksEmptiedAndRejoined},
        {"new books, then saved again and handed in by hand", BooksGone::newBooksThenResaved},
    };
    const auto runRow = [](const StudioSaveRow& row, BooksGone lost) {
        SheetDesk desk(localTime(2026, 4, 15, 9), false);
        const QString note = QStringLiteral("façade");
        const TimeEntry earlier = desk.track(localTime(2026, 3, 10, 9), note);
        desk.handIn(Kind::week, earlier.startedAt);
        desk.handIn(Kind::month, earlier.startedAt);
        const TimesheetPeriod march(Kind::month, earlier.startedAt, TimesheetPeriod::calendar());
        const QString file = desk.sheetFile(march);
        const QList<QStringList> earlierRows = rowsIn(bytesOf(file));
        ASSERT_EQ(earlierRows.size(), 1);
        const QByteArray studioBytes = resavedSheet(bytesOf(file), row.how);
        const auto resave = [&] { putBytes(file, studioBytes); };

        if (lost != BooksGone::newBooksThenResaved)
            resave();
        if (lost == BooksGone::resavedThenBooksEmptiedAndRejoined) {
            AppModel& model = *desk.model;
            run(model.clearAdministration(model.administration()));
            run(model.disconnectStudioFolder());
            model.chooseStudioFolder(desk.studioPath);
            model.setStatus(std::nullopt);
            model.applySettingsChange();
            ASSERT_TRUE(settleWorkers());
        } else {
            desk.replaceBooksFile();
        }
        if (lost == BooksGone::newBooksThenResaved)
            resave();
        AppModel& model = *desk.model;
        ASSERT_TRUE(model.store()->allIds().isEmpty());
        EXPECT_FALSE(model.status() && model.status()->text.startsWith(QStringLiteral("Mended")))
            << model.status()->text.toStdString();
        EXPECT_EQ(bytesOf(file), studioBytes);

        // Nothing of March in these books: what its sheet holds is said, or why it is left.
        const UploadState nothingHere = desk.shown(march);
        const std::optional<Instant> studioSaved = desk.modified(file);
        run(model.uploadTimesheet());
        ASSERT_TRUE(model.status());
        if (row.readable) {
            EXPECT_EQ(nothingHere, UploadState::upToDate(*studioSaved, 1.0));
            EXPECT_THAT(nothingHere.caption(false).toStdString(),
                        ::testing::EndsWith(" · 1.00 h from other books"));
            EXPECT_EQ(model.status()->text.toStdString(),
                      "Uploaded March 2026: 1.00 hours on the sheet, all from other books.");
        } else {
            EXPECT_EQ(nothingHere, UploadState::unreadable());
            EXPECT_EQ(model.status()->kind, StatusMessage::Kind::failure);
            EXPECT_EQ(model.status()->text, leftAloneText(march));
            EXPECT_EQ(bytesOf(file), studioBytes);
        }

        // A session of the new books is handed in beside the earlier one.
        const TimeEntry added = desk.track(localTime(2026, 3, 11, 9));
        if (row.readable) {
            desk.handIn(Kind::week, added.startedAt);
        } else {
            // The week goes up; the month's sheet that shares its session is left, and said.
            desk.shown(TimesheetPeriod(Kind::week, added.startedAt, TimesheetPeriod::calendar()));
            run(model.uploadTimesheet());
            ASSERT_TRUE(model.status());
            EXPECT_EQ(model.status()->kind, StatusMessage::Kind::failure);
            EXPECT_TRUE(model.status()->text.startsWith(QStringLiteral("Uploaded Week ")))
                << model.status()->text.toStdString();
            EXPECT_TRUE(model.status()->text.endsWith(leftAloneText(march)))
                << model.status()->text.toStdString();
        }
        desk.shown(march);
        run(model.uploadTimesheet());
        ASSERT_TRUE(model.status());
        if (row.readable) {
            EXPECT_EQ(model.status()->text.toStdString(),
                      "Uploaded March 2026: 2.00 hours on the sheet, 1.00 of them from other "
                      "books.");
            // The earlier row as it was, in UTF-8 and with the program's commas.
            const QByteArray written = bytesOf(file);
            EXPECT_TRUE(StudioFiles::utf8Text(written));
            const QList<QStringList> listed = rowsIn(written);
            ASSERT_EQ(listed.size(), 2);
            EXPECT_EQ(Timesheet::idOf(listed.first()), earlier.id);
            EXPECT_EQ(listed.first().value(Timesheet::columns().indexOf(QStringLiteral("note"))),
                      note);
            if (row.how != Resave::semicolons) {
                EXPECT_EQ(listed.first(), earlierRows.first());
            }
            EXPECT_EQ(Timesheet::idOf(listed.last()), added.id);
        } else {
            EXPECT_EQ(model.status()->text, leftAloneText(march));
            EXPECT_EQ(bytesOf(file), studioBytes);
        }

        // The automatic pass hands in every other period and says which sheet it left.
        model.settings()->setAutoUploadEnabled(true);
        desk.track(localTime(2026, 3, 12, 9));
        run(model.autoUploadNow());
        if (row.readable) {
            EXPECT_EQ(model.autoUploadError(), std::nullopt);
            EXPECT_EQ(rowsIn(bytesOf(file)).size(), 3);
        } else {
            EXPECT_EQ(model.autoUploadError(), leftAloneText(march));
            EXPECT_EQ(bytesOf(file), studioBytes);
            const TimesheetPeriod week(Kind::week, added.startedAt, TimesheetPeriod::calendar());
            EXPECT_EQ(rowsIn(bytesOf(desk.sheetFile(week))).size(), 3);
            // Moved aside, the sheet is handed in again from the books.
            ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".aside")));
            model.settings()->setAutoUploadEnabled(false);
            desk.handIn(Kind::month, added.startedAt);
            EXPECT_EQ(model.status()->text.toStdString(), "Uploaded March 2026: 2.00 hours.");
            EXPECT_EQ(bytesOf(file + QStringLiteral(".aside")), studioBytes);
        }
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".tmp")));
    };
    for (const auto& [wayName, way] : ways)
        for (const StudioSaveRow& row : rows) {
            SCOPED_TRACE(wayName);
            SCOPED_TRACE(row.name);
            runRow(row, way);
        }
}

// A hand-in that lands in a folder no longer chosen says which folder it went to.
TEST(SheetsOutsideVok, AHandInThatLandedInAnEarlierFolderSaysWhere) {
    SheetDesk desk(localTime(2026, 4, 15, 9), false);
    const TimeEntry session = desk.track(localTime(2026, 3, 10, 9));
    const QString first = desk.studioPath;
    const QString second = desk.otherStudio.path();
    desk.shown(TimesheetPeriod(Kind::week, session.startedAt, TimesheetPeriod::calendar()));
    AppModel* model = desk.model.get();
    std::atomic<int> probes = 0;
    // The other folder is chosen while the sheet is being written.
    model->setAfterTimesheetWritten([&] {
        if (probes++ > 0)
            return;
        QMetaObject::invokeMethod(
            model,
            [&] {
                model->chooseStudioFolder(second);
                model->applySettingsChange();
            },
            Qt::BlockingQueuedConnection);
    });
    run(model->uploadTimesheet());
    model->setAfterTimesheetWritten({});
    ASSERT_EQ(probes, 1);
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(
        model->status()->text,
        QStringLiteral("Uploaded ") +
            TimesheetPeriod(Kind::week, session.startedAt, TimesheetPeriod::calendar()).title() +
            QStringLiteral(" to “") + first + QStringLiteral("”: 1.00 hours."));
    EXPECT_TRUE(settleWorkers());
}

namespace {

// How a spreadsheet program where a comma is the decimal sign saves a sheet again: semicolons,
// CR LF, every number with two decimals after a comma, the days in `dayForm`, in `encoding`.
QByteArray savedWithDecimalCommas(const QByteArray& utf8, const QString& dayForm,
                                  const char* encoding, bool byteOrderMark) {
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
    const QList<QStringList> records = CsvText::records(QString::fromUtf8(utf8));
    const QStringList& header = records.first();
    QString out;
    for (qsizetype r = 0; r < records.size(); ++r) {
        if (records[r] == QStringList{QString()})
            continue;
        QStringList cells;
        for (qsizetype c = 0; c < records[r].size(); ++c) {
            QString cell = records[r][c];
            if (r > 0 && header[c] == u"date" && !cell.isEmpty())
                cell = QDate::fromString(cell, u"yyyy-MM-dd").toString(dayForm);
            if (r > 0 && number.match(cell).hasMatch() && header[c] != u"id") {
                if (!cell.contains(u'.'))
                    cell += QStringLiteral(".00");
                cell.replace(u'.', u',');
            }
            if (cell.contains(u';') || cell.contains(u'"') || cell.contains(u'\n'))
                cell = u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
            cells << cell;
        }
        out += cells.join(u';') + QStringLiteral("\r\n");
    }
    QStringEncoder encoder(encoding, byteOrderMark ? QStringEncoder::Flag::WriteBom
                                                   : QStringEncoder::Flag::Default);
    return encoder.encode(out);
}

} // namespace

// Rows other books handed in count for what the sheet says of them when the studio saved it
// again with semicolons, decimal commas and its days written another way, in any encoding:
// the hand-in says so and the sheet's total row counts them, in the program's own format.
TEST(SheetsOutsideVok, RowsSavedAgainWithDecimalCommasCountForTheirHours) {
    const struct {
        const char* name;
        const char* dayForm;
        const char* encoding;
        bool byteOrderMark;
    } cases[] = {
        {"in UTF-8", "yyyy-MM-dd", "UTF-8", false},
        {"in UTF-8 with a byte order mark, days as 10-3-2026", "d-M-yyyy", "UTF-8", true},
        {"in Windows-1252, days as 10/3/2026", "d/M/yyyy", "windows-1252", false},
        {"in UTF-16, days as 10.3.2026", "d.M.yyyy", "UTF-16LE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetDesk desk(localTime(2026, 4, 15, 9), false);
        const TimeEntry hour = desk.track(localTime(2026, 3, 10, 9), QStringLiteral("façade 5 €"));
        TimeEntry longer = anHourOn(localTime(2026, 3, 11, 9), QStringLiteral("desk"));
        longer.endedAt = longer.startedAt + 5400;
        desk.model->store()->save(longer);
        desk.handIn(Kind::month, hour.startedAt);
        const TimesheetPeriod march(Kind::month, hour.startedAt, TimesheetPeriod::calendar());
        const QString file = desk.sheetFile(march);
        const QByteArray studioBytes = savedWithDecimalCommas(
            bytesOf(file), QString::fromLatin1(c.dayForm), c.encoding, c.byteOrderMark);
        putBytes(file, studioBytes);

        desk.replaceBooksFile();
        EXPECT_EQ(bytesOf(file), studioBytes);
        TimeEntry half = anHourOn(localTime(2026, 3, 12, 9), QStringLiteral("desk"));
        half.endedAt = half.startedAt + 1800;
        desk.model->store()->save(half);
        desk.handIn(Kind::month, half.startedAt);
        EXPECT_EQ(desk.model->status()->text.toStdString(),
                  "Uploaded March 2026: 3.00 hours on the sheet, 2.50 of them from other books.");

        const QByteArray written = bytesOf(file);
        ASSERT_TRUE(StudioFiles::utf8Text(written));
        const QList<QStringList> records = CsvText::records(QString::fromUtf8(written));
        ASSERT_EQ(records.size(), 5); // header, three sessions, the total
        const QStringList& total = records[4];
        const auto cell = [&](const QStringList& row, const char* column) {
            return row.value(Timesheet::columns().indexOf(QLatin1String(column))).toStdString();
        };
        EXPECT_EQ(cell(total, "end"), "TOTAL");
        EXPECT_EQ(cell(total, "hours"), "3.00");
        EXPECT_EQ(cell(total, "duration_seconds"), "10800");
        // The rows of the other books in the program's own format.
        EXPECT_EQ(cell(records[1], "id"), hour.id.toStdString());
        EXPECT_EQ(cell(records[1], "date"), "2026-03-10");
        EXPECT_EQ(cell(records[1], "hours"), "1.00");
        EXPECT_EQ(cell(records[1], "duration_seconds"), "3600");
        EXPECT_EQ(cell(records[1], "note"), "façade 5 €");
        EXPECT_EQ(cell(records[2], "hours"), "1.50");
        EXPECT_EQ(cell(records[2], "duration_seconds"), "5400");
    }
}

// A sheet is made from one read of the books: sessions another program brings back into them
// while the sheet is being written are either on it from the books or kept as rows of other
// books, never dropped as known and listed nowhere.
TEST(SheetsOutsideVok, ASheetWrittenWhileSessionsComeBackKeepsTheirRows) {
    SheetDesk desk(localTime(2026, 4, 15, 9), false);
    const TimeEntry earlier = desk.track(localTime(2026, 3, 10, 9));
    desk.handIn(Kind::week, earlier.startedAt);
    desk.replaceBooksFile();
    AppModel& model = *desk.model;
    const TimeEntry added = desk.track(localTime(2026, 3, 11, 9));
    // A connection of its own, as an import by another program commits through.
    EntryStore importer(model.store()->filePath());
    std::atomic<int> imports = 0;
    model.setAfterSessionsRead([&] {
        if (imports++ == 0)
            importer.insertNew({earlier});
    });
    desk.handIn(Kind::week, added.startedAt);
    model.setAfterSessionsRead({});
    ASSERT_GE(imports, 1);
    const QString file =
        desk.sheetFile(TimesheetPeriod(Kind::week, added.startedAt, TimesheetPeriod::calendar()));
    QList<QString> listed;
    for (const QStringList& row : rowsIn(bytesOf(file)))
        listed << Timesheet::idOf(row);
    EXPECT_EQ(listed, (QList<QString>{earlier.id, added.id}));
}
