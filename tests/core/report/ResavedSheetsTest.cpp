/*
 * Writes Anna's timesheets into a temporary studio folder as Vok would, changes them as a
 * spreadsheet program does when it saves them again, and reads the folder back through StudioHours
 * and HTMLReport. A Resave describes the changes, resaved() applies them to the text of one sheet,
 * and handIn() writes all the sheets anew before each case. One test expects the same records and
 * the same page however a sheet was saved; the others put unreadable cells in March's sheet and
 * check which rows are named for a week, a month or a year, and that their hours are left out. The
 * clock is fixed in each test, because the page says when it was made.
 */
#include "common/Records.h"
#include "common/StudioTestSupport.h"

#include "report/HTMLReport.h"
#include "report/StudioHours.h"
#include "support/CsvText.h"
#include "sync/Timesheet.h"
#include "sync/TimesheetFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vok;
using namespace vok::studiotest;
using vok::test::session;
using Kind = TimesheetPeriod::Kind;

namespace {

// How a spreadsheet program saved a sheet again.
struct Resave {
    // A cell that holds this character is put in quotes when the line is joined, so a decimal
    // comma with a comma separator stays one cell.
    QChar separator = u',';
    // Also gives whole seconds two decimals first, so 5400 becomes 5400,00.
    bool decimalCommas = false;
    // The form of the days, as QDate writes it; empty leaves them.
    QString dayForm;
    // Hours without trailing zeros (1.5, 1) and times without a leading one (9:00).
    bool shortNumbers = false;
    // Seconds from 1000 on with a thousands sign: "," or, with decimal commas, ".".
    bool thousands = false;
    // The form of the UTC moments, as QDateTime writes it; empty leaves them.
    QString momentForm;
    // A column of the studio's own, filled in every row.
    bool approvalColumn = false;
    // Otherwise only cells that need quotes get them: those with the separator, a quote or a line
    // break.
    bool quoteEverything = false;
    // Written after each record, the last one included.
    QByteArray lineEnd = "\n";
    enum class Encoding {
        utf8,
        utf8WithMark,
        // Holds only the characters of that code page. The notes of the sessions keep to it: ç and
        // € are both there.
        windows1252,
        utf16le,
        utf16be
    } encoding = Encoding::utf8;
    // Cells to put in place, by record (1 is the first session) and column name.
    struct Cell {
        // 0 is the header itself, so a cell there renames a column.
        int record;
        // Both texts are kept as bare pointers, so whatever they point to must live until
        // resaved() has returned.
        const char* column;
        const char* text;
    };
    std::vector<Cell> cells;
};

// Parses the sheet, edits it cell by cell and writes it out with the new separator, quotes, line
// ends and encoding. The edits build on each other: the formats are applied first, in an order the
// patterns depend on, then the cells given by hand, then the extra column.
QByteArray resaved(const QString& written, const Resave& how) {
    // Knows the decimal point only, so steps that look for a decimal number must run before the
    // point is turned into a comma.
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    static const QRegularExpression whole(QStringLiteral("^\\d+$"));
    QList<QStringList> records = CsvText::records(written);
    // The line break at the end of a sheet leaves a record with one empty field, which would
    // otherwise be written back as an extra line.
    if (records.last() == QStringList{QString()})
        records.removeLast();
    // A copy of the header as Vok wrote it. Columns are still found by their own names after a
    // case has renamed one in the output.
    const QStringList header = records.first();
    const qsizetype dateColumn = header.indexOf(QStringLiteral("date"));
    const qsizetype durationColumn = header.indexOf(QStringLiteral("duration_seconds"));
    const qsizetype hoursColumn = header.indexOf(QStringLiteral("hours"));
    // Compares places and not texts. A name that is not in the header gives -1, which is the place
    // of no cell.
    const auto isOneOf = [&](qsizetype column, std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* name) {
            return header.indexOf(QLatin1String(name)) == column;
        });
    };
    QString text;
    for (qsizetype r = 0; r < records.size(); ++r) {
        QStringList cells = records[r];
        // Starting at record 1 keeps the format changes away from the header.
        for (qsizetype c = 0; r > 0 && c < cells.size(); ++c) {
            QString& cell = cells[c];
            // The cell is still as Vok wrote it at this point, since the cells set by hand come
            // later. A text that is no such day would come out empty.
            if (!how.dayForm.isEmpty() && c == dateColumn && !cell.isEmpty())
                cell = QDate::fromString(cell, u"yyyy-MM-dd").toString(how.dayForm);
            // Seconds as a spreadsheet shows a number cell: with two decimals.
            if (how.decimalCommas && c == durationColumn && whole.match(cell).hasMatch())
                cell += QStringLiteral(".00");
            // 1.50 becomes 1.5, and 1.00 becomes 1. and then 1. The pattern asks for a decimal
            // point, so a whole number such as 10 keeps its zero.
            if (how.shortNumbers && c == hoursColumn && decimal.match(cell).hasMatch()) {
                while (cell.endsWith(u'0'))
                    cell.chop(1);
                if (cell.endsWith(u'.'))
                    cell.chop(1);
            }
            // Takes off one zero only: 09:00 becomes 9:00 and 00:15 becomes 0:15.
            if (how.shortNumbers && isOneOf(c, {"start", "end"}) && cell.startsWith(u'0'))
                cell.remove(0, 1);
            // Comes after the zeros are trimmed, which needs the point: 1.50 with short numbers
            // ends as 1,5.
            if (how.decimalCommas && decimal.match(cell).hasMatch())
                cell.replace(u'.', u',');
            if (how.thousands && isOneOf(c, {"duration_seconds", "paused_seconds"}) &&
                whole.match(cell).hasMatch() && cell.size() > 3)
                cell.insert(cell.size() - 3, how.decimalCommas ? u'.' : u',');
            // The forms the cases use have neither seconds nor a zone mark, so the reader gets a
            // bare local-looking time such as 3/10/2026 8:00 that is still in UTC.
            if (!how.momentForm.isEmpty() && isOneOf(c, {"started_at_utc", "ended_at_utc"}))
                cell = QDateTime::fromString(cell, Qt::ISODate).toUTC().toString(how.momentForm);
        }
        // Runs after the format changes, so the given text reaches the sheet exactly as the case
        // has it, and runs for the header too. The column must exist: a name that is not found
        // gives place -1.
        for (const Resave::Cell& cell : how.cells)
            if (cell.record == r)
                cells[header.indexOf(QLatin1String(cell.column))] = QString::fromUtf8(cell.text);
        if (how.approvalColumn)
            cells << (r == 0 ? QStringLiteral("approved") : QStringLiteral("yes"));
        QStringList out;
        // Works on a copy of each cell, because replace() doubles the quotes in place. Whether to
        // quote is settled before that, from the cell as it is.
        for (QString cell : cells) {
            const bool quote = how.quoteEverything || cell.contains(how.separator) ||
                               cell.contains(u'"') || cell.contains(u'\n');
            out << (quote ? u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"'
                          : cell);
        }
        text += out.join(how.separator) + QString::fromLatin1(how.lineEnd);
    }
    // The text has been put together as UTF-16 up to here, and turning it into bytes comes last so
    // that the mark, where there is one, stands at the very start.
    switch (how.encoding) {
    case Resave::Encoding::utf8:
        return text.toUtf8();
    case Resave::Encoding::utf8WithMark:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Resave::Encoding::windows1252: {
        // This code page is not among the encodings Qt has constants for, so it is asked for by
        // name.
        QStringEncoder codePage("windows-1252");
        return codePage.encode(text);
    }
    case Resave::Encoding::utf16le:
        // The encoder puts the byte order mark in front itself, and the mark tells a reader which
        // byte of a pair comes first.
        return QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom).encode(text);
    case Resave::Encoding::utf16be:
        return QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom).encode(text);
    }
    return {};
}

// Anna handed in week 11, March and February of 2026 from her books.
class ResavedSheetsTest : public testing::Test {
protected:
    // Members are initialised from top to bottom and build on those above: the paths on this
    // directory, the calendar on the zone, the periods on the calendar. Keep their order. Each
    // test gets a fixture of its own, and the directory goes away with it.
    QTemporaryDir temp;
    QString studio = temp.path();
    QString folder = studio + QStringLiteral("/.vok/hours/Anna");
    QTimeZone zone = amsterdam();
    Calendar calendar = isoIn(zone);
    // 10 March 2026 is a Tuesday, so this week runs from 9 to 15 March and lies wholly within
    // March.
    TimesheetPeriod week{Kind::week, at(zone, 2026, 3, 10, 12), calendar};
    TimesheetPeriod march{Kind::month, at(zone, 2026, 3, 10, 12), calendar};
    TimesheetPeriod february{Kind::month, at(zone, 2026, 2, 5, 12), calendar};
    // There is no sheet for the year; it is only read, from the sheets of the shorter periods.
    TimesheetPeriod year{Kind::year, at(zone, 2026, 3, 10, 12), calendar};
    // The sessions last 1, 1.5, 0.25 and 0.75 hours: 2.5 in the week, 2.75 in March and 3.5 in the
    // year. The first two are in both the week's sheet and March's, under the same ids. The first
    // note has characters beyond ASCII, the second a semicolon and quotes, which test the
    // encodings and the separators.
    QList<TimeEntry> sessions = {
        session({.id = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"),
                 .startedAt = at(zone, 2026, 3, 10, 9),
                 .endedAt = at(zone, 2026, 3, 10, 10),
                 .note = QStringLiteral("façade 5 €")}),
        session({.id = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000002"),
                 .startedAt = at(zone, 2026, 3, 11, 13),
                 .endedAt = at(zone, 2026, 3, 11, 14, 30),
                 .note = QStringLiteral("plans; \"final\"")}),
        session({.id = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000003"),
                 .startedAt = at(zone, 2026, 3, 24, 9),
                 .endedAt = at(zone, 2026, 3, 24, 9, 15)}),
        session({.id = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000004"),
                 .startedAt = at(zone, 2026, 2, 5, 9),
                 .endedAt = at(zone, 2026, 2, 5, 9, 45)}),
    };

    // A session belongs to the period its start falls in; the start of the period counts and its
    // end does not. In March's sheet the first three sessions are records 1 to 3, the numbers the
    // cases use.
    QString written(const TimesheetPeriod& period) const {
        QList<TimeEntry> in;
        for (const TimeEntry& entry : sessions)
            if (entry.startedAt >= period.start && entry.startedAt < period.end(calendar))
                in << entry;
        return Timesheet(period, QStringLiteral("Anna"), in).csv(zone);
    }

    // Writes the marker file and all three sheets over those of the case before, so nothing is
    // carried from one case to the next.
    void handIn(const Resave& how) {
        writeFile(folder + QStringLiteral("/.person.json"),
                  TimesheetFolder::Marker{"M1", QStringLiteral("Anna"), 1.7e9}.encoded());
        for (const TimesheetPeriod& period : {week, march, february})
            writeFile(Timesheet::file(folder, period, calendar), resaved(written(period), how));
    }

    // Reads the folder from disk each time, so it sees what the latest handIn() or writeFile()
    // left there.
    StudioHours::Snapshot read(const TimesheetPeriod& period) {
        return StudioHours::read(studio, period, zone);
    }
};

// Adds up only the records of the given period. The sums are whole seconds and the results, such
// as 9900 / 3600 = 2.75, have exact doubles, so the tests can compare them with ==.
double hoursIn(const StudioHours::Snapshot& snapshot, const TimesheetPeriod& period,
               const Calendar& calendar) {
    double seconds = 0;
    for (const StudioHours::Record& record : snapshot.recordsIn(period, calendar))
        seconds += record.seconds;
    return seconds / 3600;
}

// Each record as one line, so a difference reads as one.
QStringList lines(const QList<StudioHours::Record>& records) {
    // The day is written with 'f' and no decimals because the default form keeps six digits, which
    // would hide a difference of minutes in a moment counted in seconds.
    QStringList out;
    for (const StudioHours::Record& r : records)
        out << QStringList{r.id,
                           QString::number(r.day, 'f', 0),
                           QString::number(r.seconds),
                           r.person,
                           r.projectName,
                           r.clientName,
                           r.note,
                           r.computer}
                   .join(u'|');
    return out;
}

} // namespace

// Every sheet Anna handed in, saved again by the studio's spreadsheet program in each way it
// may: the studio's figures and the report are those of the sheets as Vok wrote them.
TEST_F(ResavedSheetsTest, ASheetSavedAgainInASpreadsheetCountsAsItWasWritten) {
    using Encoding = Resave::Encoding;
    // The initialisers must name the members in the order Resave declares them. The days are
    // written both with the day first and with the month first, so 10 March appears as 10/3/2026
    // and as 3/10/2026, and no fixed order could read both.
    const std::pair<const char*, Resave> cases[] = {
        {"semicolons", {.separator = u';'}},
        {"semicolons and decimal commas", {.separator = u';', .decimalCommas = true}},
        {"the same with a byte order mark",
         {.separator = u';', .decimalCommas = true, .encoding = Encoding::utf8WithMark}},
        {"the same in Windows-1252",
         {.separator = u';', .decimalCommas = true, .encoding = Encoding::windows1252}},
        {"CR LF, every field quoted, a byte order mark",
         {.quoteEverything = true, .lineEnd = "\r\n", .encoding = Encoding::utf8WithMark}},
        {"days as 10-3-2026", {.dayForm = QStringLiteral("d-M-yyyy")}},
        {"days as 10/3/2026 with semicolons and decimal commas",
         {.separator = u';', .decimalCommas = true, .dayForm = QStringLiteral("d/M/yyyy")}},
        {"days as 10.3.2026 in Windows-1252",
         {.separator = u';',
          .decimalCommas = true,
          .dayForm = QStringLiteral("d.M.yyyy"),
          .encoding = Encoding::windows1252}},
        {"days as 2026-3-10", {.dayForm = QStringLiteral("yyyy-M-d")}},
        {"a day the program cannot read, beside its start", {.cells = {{1, "date", "Tue 10 Mar"}}}},
        {"UTF-16, little end first",
         {.separator = u';', .decimalCommas = true, .encoding = Encoding::utf16le}},
        {"UTF-16, big end first", {.lineEnd = "\r\n", .encoding = Encoding::utf16be}},
        {"as a US spreadsheet saves: 3/10/2026, 1.5, 9:00",
         {.dayForm = QStringLiteral("M/d/yyyy"), .shortNumbers = true}},
        {"the same with its starts and ends rewritten and seconds as 5,400",
         {.dayForm = QStringLiteral("M/d/yyyy"),
          .shortNumbers = true,
          .thousands = true,
          .momentForm = QStringLiteral("M/d/yyyy h:mm")}},
        {"the same with a column of approvals, which keeps Vok from writing it",
         {.dayForm = QStringLiteral("M/d/yyyy"),
          .shortNumbers = true,
          .thousands = true,
          .momentForm = QStringLiteral("M/d/yyyy h:mm"),
          .approvalColumn = true}},
        {"as a UK spreadsheet saves: 10/03/2026, starts rewritten",
         {.dayForm = QStringLiteral("dd/MM/yyyy"),
          .momentForm = QStringLiteral("dd/MM/yyyy hh:mm"),
          .lineEnd = "\r\n"}},
        {"as a German spreadsheet saves: 10.03.2026, 1,5 and 5.400",
         {.separator = u';',
          .decimalCommas = true,
          .dayForm = QStringLiteral("dd.MM.yyyy"),
          .shortNumbers = true,
          .thousands = true,
          .encoding = Encoding::windows1252}},
    };
    // A moment in January 2027, after all the sessions. The page prints when it was made, so the
    // pages below can be equal only while the clock stands still.
    const ScopedClock clock(1.8e9);
    handIn({});
    // The unchanged sheets give the figures that each case is measured against.
    const StudioHours::Snapshot asWritten = read(year);
    // The three sheets hold six rows: two for the week, three for March and one for February. Four
    // records come back, so the sessions found in two sheets count once.
    ASSERT_EQ(asWritten.records.size(), 4);
    ASSERT_EQ(hoursIn(asWritten, march, calendar), 2.75);
    ASSERT_EQ(hoursIn(asWritten, year, calendar), 3.5);
    // The C locale keeps the page's dates and numbers free of the machine's settings.
    const QString marchPage = HTMLReport::make(read(march), march, QStringLiteral("Studio"), {},
                                               std::nullopt, calendar, QLocale::c());
    // Makes sure the page to compare with has Anna's hours, since two pages without them would be
    // equal as well.
    ASSERT_FALSE(marchPage.contains(QStringLiteral("Nothing uploaded")));
    for (const auto& [name, how] : cases) {
        SCOPED_TRACE(name);
        handIn(how);
        const StudioHours::Snapshot snapshot = read(year);
        // Looks at ids, days, people and texts as well as seconds, so hours that merely add up to
        // the right sum do not pass.
        EXPECT_EQ(lines(snapshot.records), lines(asWritten.records));
        EXPECT_EQ(hoursIn(snapshot, year, calendar), 3.5);
        EXPECT_EQ(snapshot.unreadable, QStringList());
        const StudioHours::Snapshot ofMarch = read(march);
        EXPECT_EQ(hoursIn(ofMarch, march, calendar), 2.75);
        EXPECT_EQ(ofMarch.peopleWithNothing(march, calendar), QStringList());
        const QString page = HTMLReport::make(ofMarch, march, QStringLiteral("Studio"), {},
                                              std::nullopt, calendar, QLocale::c());
        // Compares the pages whole, which includes the packed rows.
        EXPECT_EQ(page, marchPage);
    }
}

// A number or a day that still can't be read leaves its row out, and a sheet without its id
// column is left out whole: the studio's figures and the report name each, never count it as
// nothing.
TEST_F(ResavedSheetsTest, WhatCannotBeCountedIsNamedNeverCountedAsNothing) {
    // The words count rows as a spreadsheet does, with the header as row 1, so record 2 of a case
    // is named as row 3. The hours are the year's 3.5 less what is lost: without session 2, which
    // lasts 1.5 hours, 2.0 remain, and without March's sheet only February's 0.75.
    const struct {
        const char* name;
        Resave how;
        double year; // hours; the week sheet stands in for none of March in a year
        const char* words;
    } cases[] = {
        {"seconds that are no number",
         {.separator = u';', .cells = {{2, "duration_seconds", "1,5 h"}}},
         2.0,
         "1 row could not be read: 2026-03.csv row 3. Those hours are missing from these "
         "figures."},
        {"hours with a thousands sign",
         {.separator = u';', .decimalCommas = true, .cells = {{1, "hours", "1.000,00"}}},
         2.5,
         "1 row could not be read: 2026-03.csv row 2. Those hours are missing from these "
         "figures."},
        {"a day and a start that can't be read",
         {.cells = {{3, "date", "24 March"}, {3, "started_at_utc", "soon"}}},
         3.25,
         "1 row could not be read: 2026-03.csv row 4. Those hours are missing from these "
         "figures."},
        {"a row without its id",
         {.cells = {{3, "id", ""}}},
         3.25,
         "1 row could not be read: 2026-03.csv row 4. Those hours are missing from these "
         "figures."},
        {"seconds alone with a thousands sign",
         {.cells = {{2, "hours", ""}, {2, "duration_seconds", "5,400"}}},
         2.0,
         "1 row could not be read: 2026-03.csv row 3. Those hours are missing from these "
         "figures."},
        {"hours corrected beside their seconds",
         {.cells = {{2, "hours", "2.00"}}},
         2.0,
         "1 row could not be read: 2026-03.csv row 3. Those hours are missing from these "
         "figures."},
        {"a day none of whose readings is in the sheet's month",
         {.cells = {{1, "date", "10/4/2026"}}},
         2.5,
         "1 row could not be read: 2026-03.csv row 2. Those hours are missing from these "
         "figures."},
        {"a day two days from its start",
         {.dayForm = QStringLiteral("M/d/yyyy"), .cells = {{1, "date", "3/12/2026"}}},
         2.5,
         "1 row could not be read: 2026-03.csv row 2. Those hours are missing from these "
         "figures."},
        {"without its id column",
         {.separator = u';', .cells = {{0, "id", "session"}}},
         0.75,
         "1 file could not be read: 2026-03.csv. Those hours are missing from these figures."},
    };
    const ScopedClock clock(1.8e9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only March is saved again.
        handIn({});
        // The week's sheet stays whole and still holds sessions 1 and 2, so the figures below also
        // show that it does not fill in for them when the year is read.
        writeFile(Timesheet::file(folder, march, calendar), resaved(written(march), c.how));
        const StudioHours::Snapshot ofYear = read(year);
        EXPECT_EQ(hoursIn(ofYear, year, calendar), c.year);
        // The sentence is made from two lists, files left out whole and single rows, and must be
        // the same for the year and for March.
        EXPECT_EQ(StudioHours::uncountedText(ofYear.unreadable, ofYear.uncountedRows),
                  QString::fromUtf8(c.words));
        const StudioHours::Snapshot ofMarch = read(march);
        EXPECT_EQ(StudioHours::uncountedText(ofMarch.unreadable, ofMarch.uncountedRows),
                  QString::fromUtf8(c.words));
        const QString page = HTMLReport::make(ofMarch, march, QStringLiteral("Studio"), {},
                                              std::nullopt, calendar, QLocale::c());
        // The page holds the sentence in escaped form, so it is escaped here in the same way
        // before the search.
        EXPECT_TRUE(page.contains(HTMLReport::escape(QString::fromUtf8(c.words))));
    }
}

// A week is read from its own sheet and from the month sheets it shares days with: a row of a
// month sheet that cannot be counted is named only where it may hold hours of the week, by the
// day it tells or, where it tells none, because its sheet shares time with the week.
TEST_F(ResavedSheetsTest, AWeekNamesOnlyTheRowsThatMayHoldItsHours) {
    // Row 2 is session 1, which lies in week 11; row 4 is session 3 of 24 March, two weeks later.
    const char* const row2 = "1 row could not be read: 2026-03.csv row 2. Those hours are "
                             "missing from these figures.";
    const char* const row4 = "1 row could not be read: 2026-03.csv row 4. Those hours are "
                             "missing from these figures.";
    // An empty inWeek means that the week has nothing to say about the row, although March and the
    // year still name it.
    const struct {
        const char* name;
        Resave how;
        const char* inWeek; // what week 11 says; March and the year say the row each time
        const char* inMonthAndYear;
    } cases[] = {
        {"seconds that are no number, in the week",
         {.cells = {{1, "duration_seconds", "1,5 h"}}},
         row2,
         row2},
        {"seconds that are no number, two weeks later",
         {.cells = {{3, "duration_seconds", "1,5 h"}}},
         "",
         row4},
        {"hours that are no number, two weeks later, seconds missing",
         {.cells = {{3, "hours", "x"}, {3, "duration_seconds", ""}}},
         "",
         row4},
        {"a day and a start that can't be read", // any day of March
         {.cells = {{3, "date", "24 March"}, {3, "started_at_utc", "soon"}}},
         row4,
         row4},
        {"a row without its id", {.cells = {{3, "id", ""}}}, row4, row4},
    };
    const ScopedClock clock(1.8e9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handIn({});
        writeFile(Timesheet::file(folder, march, calendar), resaved(written(march), c.how));
        // The week's own sheet is whole here, so anything reported comes from March's sheet.
        const StudioHours::Snapshot ofWeek = read(week);
        EXPECT_EQ(StudioHours::uncountedText(ofWeek.unreadable, ofWeek.uncountedRows),
                  QString::fromUtf8(c.inWeek));
        const QString page = HTMLReport::make(ofWeek, week, QStringLiteral("Studio"), {},
                                              std::nullopt, calendar, QLocale::c());
        // The pointer is compared by its first character, which is the closing zero for an empty
        // text. The page has the heading exactly when the case expects a sentence.
        EXPECT_EQ(page.contains(QStringLiteral("Not counted")), *c.inWeek != '\0');
        for (const TimesheetPeriod& period : {march, year}) {
            const StudioHours::Snapshot snapshot = read(period);
            EXPECT_EQ(StudioHours::uncountedText(snapshot.unreadable, snapshot.uncountedRows),
                      QString::fromUtf8(c.inMonthAndYear))
                << period.id(calendar).toStdString();
        }
    }
}

// Every day of March for the row March's sheet cannot count, and every week March touches: the
// row is named for the week of its day and for no other.
TEST_F(ResavedSheetsTest, AnUncountedRowIsNamedForTheWeekOfItsDayOnly) {
    const ScopedClock clock(1.8e9);
    // 1 March 2026 is a Sunday, so the first week starts on 23 February and the last on 30 March:
    // six weeks, of which the outer two also hold days of other months.
    QList<TimesheetPeriod> weeks;
    for (TimesheetPeriod it(Kind::week, march.start, calendar); it.start <= march.end(calendar);
         it = it.offset(1, calendar))
        weeks << it;
    ASSERT_EQ(weeks.size(), 6);
    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        const QDate date(2026, 3, day);
        // The cells below keep bare pointers into this array and into start, so both are named
        // variables that outlive the call to resaved(), not temporaries.
        const QByteArray dayText = date.toString(u"yyyy-MM-dd").toLatin1();
        // Noon in UTC is the same day in the zone the sheets are written in.
        const QByteArray start = dayText + "T12:00:00Z";
        handIn({});
        // The date and the start are moved together so that they agree on the day, and the seconds
        // are made unreadable, so the row can be placed but not counted. Record 3 is row 4 of the
        // sheet, with the header as row 1.
        writeFile(Timesheet::file(folder, march, calendar),
                  resaved(written(march), {.cells = {{3, "date", dayText.constData()},
                                                     {3, "started_at_utc", start.constData()},
                                                     {3, "duration_seconds", "1,5 h"}}}));
        for (const TimesheetPeriod& shown : weeks) {
            const bool inWeek =
                calendar.date(shown.start) <= date && date <= calendar.date(shown.end(calendar));
            // Only the list of uncounted rows is looked at here; the hours are checked in the
            // tests above.
            const StudioHours::Snapshot snapshot = read(shown);
            EXPECT_EQ(snapshot.uncountedRows,
                      inWeek ? QStringList{QStringLiteral("2026-03.csv row 4")} : QStringList())
                << shown.id(calendar).toStdString();
        }
    }
}
