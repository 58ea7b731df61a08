#include "common/Records.h"
#include "common/StudioTestSupport.h"

#include "model/DurationText.h"
#include "support/CsvText.h"
#include "support/Error.h"
#include "support/Iso8601.h"
#include "support/NumberText.h"
#include "sync/SheetKeeping.h"
#include "sync/SheetReading.h"
#include "sync/Timesheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <limits>
#include <random>

#include <sys/fsuid.h>
#include <unistd.h>

using namespace vok;
using namespace vok::studiotest;
using vok::test::session;

namespace {

const char* const kReadId1 = "11111111-1111-1111-1111-111111111111";
const char* const kReadId2 = "22222222-2222-2222-2222-222222222222";

// The days of the week the sheet below is for.
std::optional<SheetReading::Period> sheetWeek() {
    return SheetReading::Period::ofFile(u"2025-W10.csv");
}

// A sheet of two sessions as the program writes it: a note with a letter beyond ASCII, and
// one with a comma and a line break.
QString writtenSheet() {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const TimesheetPeriod week(TimesheetPeriod::Kind::week, studiotest::at(zone, 2025, 3, 5),
                               calendar);
    return Timesheet(week, QStringLiteral("Sam"),
                     {session({.id = kReadId1,
                               .startedAt = studiotest::at(zone, 2025, 3, 5, 9),
                               .endedAt = studiotest::at(zone, 2025, 3, 5, 10, 30),
                               .note = QStringLiteral("façade")}),
                      session({.id = kReadId2,
                               .startedAt = studiotest::at(zone, 2025, 3, 5, 13),
                               .endedAt = studiotest::at(zone, 2025, 3, 5, 14),
                               .note = QStringLiteral("plans, \"final\"\nround")})})
        .csv(zone);
}

// The lines of a text with one more cell in the given line.
QString withCellAdded(const QString& text, int line, const QString& cell) {
    QStringList lines = text.split(u'\n');
    lines[line] += u',' + cell;
    return lines.join(u'\n');
}

// Reading as an ordinary user for the scope, also when the tests run as root, whose rights
// would pass over a file's permissions. Only this thread's file access changes.
class ReadingAsOrdinaryUser {
public:
    ReadingAsOrdinaryUser() {
        if (::geteuid() == 0)
            ::setfsuid(65534);
    }
    ~ReadingAsOrdinaryUser() {
        if (::geteuid() == 0)
            ::setfsuid(0);
    }
};

} // namespace

// A sheet is read when every row in it is: in UTF-8 or the one-byte code page spreadsheet
// programs save in, with commas or, when only they make its header, semicolons. Anything it
// holds that a write would lose makes it unreadable.
TEST(SheetReading, ASheetIsReadOnlyWhenEveryRowInItIs) {
    const QString written = writtenSheet();
    const QList<QStringList> rows = Timesheet::rows(written, sheetWeek()).value();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][Timesheet::columns().indexOf(QStringLiteral("note"))],
              QStringLiteral("façade"));

    QString semicolons = written;
    // The program's own sheet has no semicolon in it; a note that holds one is quoted.
    ASSERT_FALSE(semicolons.contains(u';'));
    semicolons.replace(QStringLiteral("\"plans, \"\"final\"\"\nround\""),
                       QStringLiteral("\"plans; \"\"final\"\"\nround\""));
    semicolons.replace(u',', u';');
    QList<QStringList> semicolonRows = rows;
    semicolonRows[1][Timesheet::columns().indexOf(QStringLiteral("note"))] =
        QStringLiteral("plans; \"final\"\nround");
    // As spreadsheet programs save where a comma is the decimal sign: the same numbers.
    QString decimalCommas = semicolons;
    decimalCommas.replace(QStringLiteral(";1.50;5400;0;"), QStringLiteral(";1,50;5400,00;0,00;"))
        .replace(QStringLiteral(";1.00;3600;0;"), QStringLiteral(";1,00;3600;0;"));
    ASSERT_NE(decimalCommas, semicolons);
    QString extraColumn = written;
    extraColumn.replace(QStringLiteral("uploaded\n"), QStringLiteral("uploaded,checked\n"));
    QList<QStringList> euroRows = rows;
    euroRows[0][Timesheet::columns().indexOf(QStringLiteral("note"))] = QStringLiteral("€ façade");
    QStringList noTotal(Timesheet::columns().size());
    noTotal[Timesheet::columns().indexOf(QStringLiteral("date"))] = QStringLiteral("2025-03-05");
    noTotal[Timesheet::columns().indexOf(QStringLiteral("note"))] = QStringLiteral("a note");
    QString withNoTotal = written;
    CsvText::appendLine(withNoTotal, noTotal);

    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QList<QStringList>> expected;
    };
    const Case cases[] = {
        {"as written", written.toUtf8(), rows},
        {"in Latin-1", written.toLatin1(), rows},
        {"in Windows-1252",
         written.toLatin1().replace("fa\xE7"
                                    "ade",
                                    "\x80 fa\xE7"
                                    "ade"),
         euroRows},
        {"with semicolons", semicolons.toUtf8(), semicolonRows},
        {"without its id column",
         QString(written).replace(QStringLiteral("id,date"), QStringLiteral("ID,date")).toUtf8(),
         std::nullopt},
        {"a row with a cell more", withCellAdded(written, 1, QStringLiteral("x")).toUtf8(),
         std::nullopt},
        {"a row with a cell less", QString(written).replace(QStringLiteral(",no\n"), "\n").toUtf8(),
         std::nullopt},
        {"a quote left open", (written + QStringLiteral("\"open")).toUtf8(), std::nullopt},
        {"a row without an id that is no total", withNoTotal.toUtf8(), std::nullopt},
        {"a column the program does not write, filled",
         withCellAdded(extraColumn, 1, QStringLiteral("yes")).toUtf8(), std::nullopt},
        {"in UTF-16 after its byte order mark",
         QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom).encode(written),
         rows},
        {"with semicolons and decimal commas", decimalCommas.toUtf8(), semicolonRows},
        {"a length that is no number",
         QString(written)
             .replace(QStringLiteral(",1.50,5400,"), QStringLiteral(",1.50,5400 s,"))
             .toUtf8(),
         std::nullopt},
        {"a day and a start that can't be read",
         QString(written)
             .replace(QStringLiteral("2025-03-05,"), QStringLiteral("5 March,"))
             .replace(QStringLiteral("2025-03-05T08"), QStringLiteral("2025-03-05 08"))
             .toUtf8(),
         std::nullopt},
        {"not a sheet", QByteArrayLiteral("who,hours\nSam,1.00\n"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Timesheet::rows(Timesheet::text(c.bytes), sheetWeek()), c.expected);
    }
    // A column the program does not write is read while it holds nothing.
    QString emptyColumn;
    for (QStringList record : CsvText::records(written)) {
        record << (emptyColumn.isEmpty() ? QStringLiteral("checked") : QString());
        CsvText::appendLine(emptyColumn, record);
    }
    EXPECT_EQ(Timesheet::rows(emptyColumn, sheetWeek()), rows);
    // A byte order mark and CR LF line ends, as spreadsheet programs save UTF-8.
    QByteArray saved = written.toUtf8();
    saved.replace("\n", "\r\n");
    saved.prepend("\xEF\xBB\xBF");
    QList<QStringList> crlfRows = rows;
    crlfRows[1][Timesheet::columns().indexOf(QStringLiteral("note"))] =
        QStringLiteral("plans, \"final\"\r\nround");
    EXPECT_EQ(Timesheet::rows(Timesheet::text(saved), sheetWeek()), crlfRows);
}

// A sheet that cannot be read whole is never written over: keeping its rows fails, with the
// real cause when the file itself cannot be read.
TEST(SheetReading, KeepingTheRowsOfASheetNotReadWholeFails) {
    QTemporaryDir folder;
    // Any user may enter the folder; the file is its owner's alone.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ExeGroup |
                                                         QFile::ExeOther));
    const QString file = folder.filePath(QStringLiteral("2025-W10.csv"));
    EXPECT_EQ(SheetKeeping::rows(file), std::nullopt);
    QFile sheet(file);
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write(withCellAdded(writtenSheet(), 1, QStringLiteral("x")).toUtf8());
    sheet.close();
    EXPECT_THROW(SheetKeeping::rows(file), SheetKeeping::Unreadable);

    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sheet.write(writtenSheet().toLatin1());
    sheet.close();
    EXPECT_EQ(SheetKeeping::rows(file)->size(), 2);

    ASSERT_TRUE(QFile::setPermissions(file, QFile::WriteOwner));
    std::optional<QString> said;
    {
        ReadingAsOrdinaryUser ordinary;
        try {
            SheetKeeping::rows(file);
        } catch (const FileError& error) {
            said = error.description();
        }
    }
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->endsWith(QStringLiteral("Permission denied."))) << said->toStdString();
}

// Every day of 1900 to 2100 in each form a spreadsheet program writes days in reads as that
// day, and a day written with slashes also as the day with its month and day swapped, where
// that is one; a number reads with a point or a comma as its decimal sign, and with three
// digits after a lone sign also as thousands; nothing else is taken for a day or a number.
TEST(SheetReading, DaysAndNumbersReadAsSpreadsheetsWriteThem) {
    const QStringList forms = {u"yyyy-MM-dd"_qs, u"yyyy-M-d"_qs, u"d-M-yyyy"_qs, u"dd-MM-yyyy"_qs,
                               u"d/M/yyyy"_qs,   u"M/d/yyyy"_qs, u"d.M.yyyy"_qs};
    int wrong = 0;
    for (QDate day(1900, 1, 1); day.year() <= 2100; day = day.addDays(1))
        for (const QString& form : forms) {
            QList<QDate> expected = {day};
            const QDate swapped(day.year(), day.day(), day.month());
            if (form.contains(u'/') && swapped.isValid() && swapped != day)
                expected.insert(swapped < day ? 0 : 1, swapped);
            wrong += SheetReading::dates(day.toString(form)) != expected;
        }
    EXPECT_EQ(wrong, 0);
    for (const char* text :
         {"2026-02-29", "31-4-2026", "10-3-26", "2026/3/10", "2026.3.10", "10 3 2026",
          "10-3-2026 09:00", "0000-01-01", "", "-", "1-1-1-2026", "١٠-٣-٢٠٢٦", "+10-3-2026"})
        EXPECT_EQ(SheetReading::dates(QString::fromUtf8(text)), QList<QDate>()) << text;

    const std::pair<const char*, std::optional<double>> numbers[] = {
        {"1.50", 1.5},
        {"1,50", 1.5},
        {"5400,00", 5400},
        {"-0,25", -0.25},
        {"+2", 2},
        {"1e3", 1000},
        {"1.000,00", std::nullopt},
        {"1,000,000", std::nullopt},
        {"1 000", std::nullopt},
        {" 60", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1,5 h", std::nullopt},
        {"١٫٥", std::nullopt},
    };
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(SheetReading::number(QString::fromUtf8(text)), value) << text;
    EXPECT_EQ(SheetReading::number(u"1e999"), std::numeric_limits<double>::infinity());

    const std::pair<const char*, QList<double>> twoWays[] = {
        {"5,400", {5.4, 5400}},
        {"3.600", {3.6, 3600}},
        {"-1,800", {-1.8, -1800}},
        {"123,456", {123.456, 123456}},
        {"1,5", {1.5}},
        {"5400,00", {5400}},
        {"0,500", {0.5}},
        {"1234,567", {1234.567}},
        {"1,000,000", {}},
        {"1e3", {1000}},
        {"abc", {}},
    };
    for (const auto& [text, values] : twoWays)
        EXPECT_EQ(SheetReading::numbers(QString::fromUtf8(text)), values) << text;
}

namespace {

using Kind = TimesheetPeriod::Kind;

// A sheet of the program's columns with one session's row, its cells given by column name.
QString oneRowSheet(const QList<std::pair<const char*, QString>>& given) {
    const QStringList& columns = Timesheet::columns();
    QStringList row(columns.size());
    row[0] = QString::fromLatin1(kReadId1);
    for (const auto& [column, text] : given)
        row[columns.indexOf(QLatin1String(column))] = text;
    QString text = columns.join(u',') + u'\n';
    CsvText::appendLine(text, row);
    return text;
}

const QString& cellOf(const SheetReading::Row& row, const char* column) {
    return row.cells[Timesheet::columns().indexOf(QLatin1String(column))];
}

} // namespace

// A row's day is the reading of its day cell that its start and the sheet's period confirm,
// for every day of a year in every form a spreadsheet writes, with its start as written, in
// another zone, rewritten or gone, on its week's and its month's sheet. On another period's
// sheet (where no other reading is confirmed), or beside a start of another day, the row is
// not counted and the sheet not whole.
TEST(SheetReading, ADayIsTheReadingItsStartAndItsSheetConfirm) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const QStringList forms = {u"yyyy-MM-dd"_qs, u"d-M-yyyy"_qs, u"d.M.yyyy"_qs, u"d/M/yyyy"_qs,
                               u"M/d/yyyy"_qs};
    QStringList wrong;
    const auto expect = [&](bool ok, const QDate& day, const QString& form, const char* what) {
        if (!ok)
            wrong << day.toString(form) + u' ' + QString::fromUtf8(what);
    };
    for (QDate day(2026, 1, 1); day.year() == 2026; day = day.addDays(1)) {
        const Instant start = studiotest::at(zone, day.year(), day.month(), day.day(), 9);
        const struct {
            QString text;
            const char* what;
            bool readable;
        } starts[] = {
            {iso8601String(start), "start as written", true},
            {QString(), "no start", false},
            {QDateTime::fromSecsSinceEpoch(qint64(start), QTimeZone::utc())
                 .toString(u"M/d/yyyy h:mm"),
             "start rewritten", false},
            // Written in Tokyo or New York: its day there, a day off here.
            {iso8601String(start - 86400 + 3600), "start a day before", true},
            {iso8601String(start + 86400 - 3600), "start a day after", true},
        };
        for (const Kind kind : {Kind::week, Kind::month}) {
            const TimesheetPeriod period(kind, start, calendar);
            const SheetReading::Period days = SheetReading::Period::of(period, calendar);
            const SheetReading::Period next =
                SheetReading::Period::of(period.offset(1, calendar), calendar);
            const SheetReading::Period year =
                SheetReading::Period::of(TimesheetPeriod(Kind::year, start, calendar), calendar);
            for (const QString& form : forms)
                for (const auto& startCell : starts) {
                    const QString text = oneRowSheet({{"date", day.toString(form)},
                                                      {"hours", u"1.00"_qs},
                                                      {"duration_seconds", u"3600"_qs},
                                                      {"started_at_utc", startCell.text}});
                    const SheetReading sheet = SheetReading::read(text, days, zone).value();
                    expect(sheet.isWhole() && sheet.rows[0].day == day &&
                               cellOf(sheet.rows[0], "date") == day.toString(u"yyyy-MM-dd"),
                           day, form, startCell.what);
                    // Not there, unless the other reading of a/b is and no start says
                    // otherwise.
                    const QList<QDate> readings = SheetReading::dates(day.toString(form));
                    const bool otherInNext = !startCell.readable &&
                                             std::any_of(readings.begin(), readings.end(),
                                                         [&](QDate d) { return next.contains(d); });
                    const SheetReading onNext = SheetReading::read(text, next, zone).value();
                    expect(onNext.isWhole() == otherInNext &&
                               onNext.uncountedRows() ==
                                   (otherInNext ? QList<qsizetype>() : QList<qsizetype>{2}),
                           day, form, "on the next period's sheet");
                    // A year holds both readings of a day written a/b: only its start tells.
                    const bool oneReading = readings.size() == 1;
                    expect(SheetReading::read(text, year, zone)->isWhole() ==
                               (startCell.readable || oneReading),
                           day, form, "on the year's sheet");
                }
            // A start two days off says another day than the cell.
            const QString moved =
                oneRowSheet({{"date", day.toString(u"d/M/yyyy")},
                             {"hours", u"1.00"_qs},
                             {"started_at_utc", iso8601String(start + 2 * 86400)}});
            expect(!SheetReading::read(moved, days, zone)->isWhole(), day, u"d/M/yyyy"_qs,
                   "beside a start two days later");
        }
    }
    EXPECT_EQ(wrong, QStringList());
    // A day cell that is no day at all takes the day of the start, as before; wall times are
    // written as the program writes them.
    const SheetReading noDay =
        SheetReading::read(oneRowSheet({{"date", u"Tue 10 Mar"_qs},
                                        {"start", u"9:00"_qs},
                                        {"end", u"10:00"_qs},
                                        {"hours", u"1.00"_qs},
                                        {"started_at_utc", u"2026-03-10T08:00:00Z"_qs}}),
                           SheetReading::Period::ofFile(u"2026-03.csv"), zone)
            .value();
    EXPECT_TRUE(noDay.isWhole());
    EXPECT_EQ(noDay.rows[0].day, QDate(2026, 3, 10));
    EXPECT_EQ(cellOf(noDay.rows[0], "start"), u"09:00"_qs);
    EXPECT_EQ(cellOf(noDay.rows[0], "end"), u"10:00"_qs);
}

// A row whose day cell holds no day takes the day its start is on in the zone the sheets are
// written in: for moments around every change of the zone's offset over two centuries and at
// random, read in time order and out of it, in zones whose days began at another hour, whose
// clocks moved by half an hour or that skipped a day.
TEST(SheetReading, ARowWithoutADayTakesTheDayOfItsStartInTheZone) {
    const QStringList& columns = Timesheet::columns();
    const qsizetype startColumn = columns.indexOf(QLatin1String("started_at_utc"));
    const qsizetype durationColumn = columns.indexOf(QLatin1String("duration_seconds"));
    const QDateTime from(QDate(1900, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime to(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc());
    std::mt19937 random(73);
    for (const char* name : {"Europe/Amsterdam", "America/Sao_Paulo", "Australia/Lord_Howe",
                             "Pacific/Apia", "America/St_Johns", "Asia/Kolkata", "UTC"}) {
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid()) << name;
        std::vector<qint64> moments;
        for (const QTimeZone::OffsetData& change : zone.transitions(from, to)) {
            for (const qint64 step : {-3601, -1, 0, 1, 3599})
                moments.push_back(change.atUtc.toSecsSinceEpoch() + step);
        }
        const qint64 span = from.secsTo(to);
        for (int i = 0; i < 1000; ++i)
            moments.push_back(from.toSecsSinceEpoch() + qint64(random() % quint64(span)));
        for (const bool inOrder : {true, false}) {
            if (inOrder)
                std::sort(moments.begin(), moments.end());
            else
                std::shuffle(moments.begin(), moments.end(), random);
            QString text = columns.join(u',') + u'\n';
            for (size_t i = 0; i < moments.size(); ++i) {
                QStringList row(columns.size());
                row[0] = QString::number(i);
                row[startColumn] = QDateTime::fromSecsSinceEpoch(moments[i], QTimeZone::utc())
                                       .toString(Qt::ISODate);
                row[durationColumn] = QStringLiteral("60");
                CsvText::appendLine(text, row);
            }
            const SheetReading sheet = SheetReading::read(text, std::nullopt, zone).value();
            ASSERT_EQ(sheet.rows.size(), qsizetype(moments.size()));
            for (size_t i = 0; i < moments.size(); ++i)
                EXPECT_EQ(sheet.rows[qsizetype(i)].day,
                          QDateTime::fromSecsSinceEpoch(moments[i], zone).date())
                    << name << " " << moments[i];
        }
    }
}

// Hours and seconds written both agree within the hours' rounding, and a number that reads
// two ways is read the way they agree; where no reading agrees, or a number alone reads two
// ways, the row is not counted. What is counted is written back as the program writes it.
TEST(SheetReading, ANumberIsTheReadingItsRowConfirms) {
    const struct {
        const char* hours;
        const char* seconds;
        std::optional<double> counted;
        const char* hoursCell;
        const char* secondsCell;
    } cases[] = {
        {"1.50", "5400", 5400, "1.50", "5400"},
        {"1.5", "5400", 5400, "1.50", "5400"},
        {"1,50", "5400,00", 5400, "1.50", "5400"},
        {"1,5", "5400", 5400, "1.50", "5400"},
        {"1.00", "3,600", 3600, "1.00", "3600"},
        {"1.00", "3.600", 3600, "1.00", "3600"},
        {"1,00", "3.600", 3600, "1.00", "3600"},
        {"1,000", "3,600", 3600, "1.00", "3600"},
        {"1.500", "5.400", 5400, "1.50", "5400"},
        {"0.29", "1062", 1062, "0.29", "1062"}, // 0.29 h is 1044 s: 18 s off
        {"1,50", "5.400", 5400, "1.50", "5400"},
        {"", "5400", 5400, "", "5400"},
        {"1.50", "", 5400, "1.50", ""},
        {"1.50", "inf", 5400, "1.50", "inf"}, // not finite: missing
        {"2.00", "5400", std::nullopt, "2.00", "5400"},
        {"0.29", "1063", std::nullopt, "0.29", "1063"},
        {"1.50", "5,4", std::nullopt, "1.50", "5,4"},
        {"", "5,400", std::nullopt, "", "5,400"},
        {"1,500", "", std::nullopt, "1,500", ""},
        {"", "", std::nullopt, "", ""},
    };
    const std::optional<SheetReading::Period> march = SheetReading::Period::ofFile(u"2026-03.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + " beside " + c.seconds);
        const SheetReading sheet =
            SheetReading::read(oneRowSheet({{"date", u"10/3/2026"_qs},
                                            {"hours", QString::fromUtf8(c.hours)},
                                            {"duration_seconds", QString::fromUtf8(c.seconds)}}),
                               march, amsterdam())
                .value();
        const SheetReading::Row& row = sheet.rows.value(0);
        EXPECT_EQ(row.readable, c.counted.has_value());
        EXPECT_EQ(sheet.isWhole(), c.counted.has_value());
        EXPECT_EQ(sheet.uncountedRows(),
                  c.counted ? QList<qsizetype>() : QList<qsizetype>{qsizetype(2)});
        if (c.counted) {
            EXPECT_EQ(row.seconds, c.counted);
        }
        EXPECT_EQ(cellOf(row, "hours"), QString::fromUtf8(c.hoursCell));
        EXPECT_EQ(cellOf(row, "duration_seconds"), QString::fromUtf8(c.secondsCell));
    }

    // The time paused, where it reads two ways, is what the start and end leave beside the
    // seconds.
    const auto paused = [&](const char* cell, const char* end) {
        return SheetReading::read(oneRowSheet({{"date", u"3/10/2026"_qs},
                                               {"hours", u"1.50"_qs},
                                               {"duration_seconds", u"5,400"_qs},
                                               {"paused_seconds", QString::fromUtf8(cell)},
                                               {"started_at_utc", u"2026-03-10T08:00:00Z"_qs},
                                               {"ended_at_utc", QString::fromUtf8(end)}}),
                                  march, amsterdam())
            ->rows.value(0);
    };
    EXPECT_EQ(cellOf(paused("1,800", "2026-03-10T10:00:00Z"), "paused_seconds"), u"1800"_qs);
    EXPECT_EQ(cellOf(paused("1,800", "2026-03-10T09:30:01Z"), "paused_seconds"), u"1.8"_qs);
    EXPECT_FALSE(paused("1,800", "").readable);
    EXPECT_TRUE(paused("1,8", "").readable);
}

// Every sheet the program writes reads back whole, each row's hours agreeing with its
// seconds, and its total gives the hours of its own seconds: over random lengths, with
// fractions of a second and the edges of hundredths of an hour, and kept rows.
TEST(SheetReading, EverySheetTheProgramWritesReadsBackWholeAndItsTotalAgrees) {
    const QTimeZone zone = amsterdam();
    const Calendar calendar = isoIn(zone);
    const TimesheetPeriod week(Kind::week, studiotest::at(zone, 2026, 3, 10), calendar);
    const SheetReading::Period days = SheetReading::Period::of(week, calendar);
    const qsizetype hoursColumn = Timesheet::columns().indexOf(u"hours"_qs);
    const qsizetype secondsColumn = Timesheet::columns().indexOf(u"duration_seconds"_qs);
    std::mt19937 random(71);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        QList<TimeEntry> entries;
        for (int n = 0; n < 1 + int(random() % 4); ++n) {
            const Instant start = week.start + double(random() % (7 * 86400));
            // Near a hundredth of an hour's middle (18 s past a multiple of 36 s), or anywhere.
            const double length =
                random() % 2 ? double(random() % 300) * 36 + 18 + (double(random() % 21) - 10) / 10
                             : double(random() % 40000) + double(random() % 1000) / 1000;
            entries << session(
                {.id = vok::test::uuid(n + 1), .startedAt = start, .endedAt = start + length});
        }
        Timesheet sheet(week, u"Sam"_qs, entries);
        // A kept row from other books: written as the program writes them.
        if (random() % 2) {
            Timesheet other(week, u"Sam"_qs,
                            {session({.id = vok::test::uuid(99),
                                      .startedAt = week.start + 3600,
                                      .endedAt = week.start + 3600 + 17.6})});
            sheet.keptRows = Timesheet::rows(other.csv(zone), days).value();
        }
        const QString text = sheet.csv(zone);
        const std::optional<SheetReading> read = SheetReading::read(text, days, zone);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->isWhole()) << text.toStdString();
        const QStringList total = CsvText::records(text).value(read->rows.size() + 1);
        ASSERT_EQ(total.value(4), u"TOTAL"_qs);
        const double seconds = SheetReading::number(total[secondsColumn]).value();
        EXPECT_EQ(total[hoursColumn], fixed2(decimalHours(seconds))) << text.toStdString();
        EXPECT_EQ(sheet.totalHours(), decimalHours(seconds));
    }
}
