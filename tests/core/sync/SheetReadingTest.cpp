#include "common/Records.h"
#include "common/StudioTestSupport.h"

#include "support/CsvText.h"
#include "support/Error.h"
#include "sync/SheetKeeping.h"
#include "sync/SheetReading.h"
#include "sync/Timesheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <limits>

#include <sys/fsuid.h>
#include <unistd.h>

using namespace vok;
using namespace vok::studiotest;
using vok::test::session;

namespace {

const char* const kReadId1 = "11111111-1111-1111-1111-111111111111";
const char* const kReadId2 = "22222222-2222-2222-2222-222222222222";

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
    const QList<QStringList> rows = Timesheet::rows(written).value();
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
        EXPECT_EQ(Timesheet::rows(Timesheet::text(c.bytes)), c.expected);
    }
    // A column the program does not write is read while it holds nothing.
    QString emptyColumn;
    for (QStringList record : CsvText::records(written)) {
        record << (emptyColumn.isEmpty() ? QStringLiteral("checked") : QString());
        CsvText::appendLine(emptyColumn, record);
    }
    EXPECT_EQ(Timesheet::rows(emptyColumn), rows);
    // A byte order mark and CR LF line ends, as spreadsheet programs save UTF-8.
    QByteArray saved = written.toUtf8();
    saved.replace("\n", "\r\n");
    saved.prepend("\xEF\xBB\xBF");
    QList<QStringList> crlfRows = rows;
    crlfRows[1][Timesheet::columns().indexOf(QStringLiteral("note"))] =
        QStringLiteral("plans, \"final\"\r\nround");
    EXPECT_EQ(Timesheet::rows(Timesheet::text(saved)), crlfRows);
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
// day; a number reads with a point or a comma as its decimal sign, and nothing else is taken
// for a day or a number.
TEST(SheetReading, DaysAndNumbersReadAsSpreadsheetsWriteThem) {
    const QStringList forms = {u"yyyy-MM-dd"_qs, u"yyyy-M-d"_qs, u"d-M-yyyy"_qs,
                               u"dd-MM-yyyy"_qs, u"d/M/yyyy"_qs, u"d.M.yyyy"_qs};
    int wrong = 0;
    for (QDate day(1900, 1, 1); day.year() <= 2100; day = day.addDays(1))
        for (const QString& form : forms)
            wrong += SheetReading::date(day.toString(form)) != day;
    EXPECT_EQ(wrong, 0);
    for (const char* text :
         {"2026-02-29", "31-4-2026", "10-3-26", "2026/3/10", "2026.3.10", "10 3 2026",
          "10-3-2026 09:00", "0000-01-01", "", "-", "1-1-1-2026", "١٠-٣-٢٠٢٦", "+10-3-2026"})
        EXPECT_EQ(SheetReading::date(QString::fromUtf8(text)), std::nullopt) << text;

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
}
