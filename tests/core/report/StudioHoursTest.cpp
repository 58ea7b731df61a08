#include "common/StudioTestSupport.h"

#include "report/CSVReader.h"
#include "report/StudioHours.h"
#include "support/Parallel.h"
#include "sync/TimesheetFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace vok;
using namespace vok::studiotest;
using Kind = TimesheetPeriod::Kind;

namespace {

struct Row {
    QString id;
    QString date;
    QString seconds;
    QString who = QStringLiteral("Sam");
};

QByteArray sheet(const QList<Row>& rows) {
    QString text = QStringLiteral("id,date,hours,duration_seconds,project_number,client,"
                                  "project_name,internal,task,note,who,computer\n");
    for (const Row& row : rows)
        text += row.id + u',' + row.date + QStringLiteral(",,") + row.seconds +
                QStringLiteral(",2025-014,Acme,Website,no,Design,,") + row.who +
                QStringLiteral(",Mac\n");
    return (text + QStringLiteral(",TOTAL,,,,,,,,,,\n")).toUtf8();
}

// A studio of three people with weeks and months that overlap, a superseded sheet, a legacy
// file name, a damaged file, and links and hidden folders where people should be.
class StudioHoursTest : public testing::Test {
protected:
    QTemporaryDir temp;
    QString studio = temp.path() + QStringLiteral("/Studio");
    QString hours = studio + QStringLiteral("/.vok/hours");
    QTimeZone zone = amsterdam();
    Calendar calendar = isoIn(zone);

    QString put(const QString& relative, const QByteArray& bytes, Instant modified = 1.7e9) {
        const QString path = hours + u'/' + relative;
        writeFile(path, bytes);
        setModified(path, modified);
        return path;
    }

    void SetUp() override {
        QDir().mkpath(hours);
        writeFile(hours + QStringLiteral("/Sam-Lee/.person.json"),
                  TimesheetFolder::Marker{"M1", QStringLiteral("Sam Lee"), 1.7e9}.encoded());
        const Instant ten = at(zone, 2025, 3, 12, 10), eleven = at(zone, 2025, 3, 12, 11);
        // s1 is in both sheets (the month sheet is newer); s2 only in the older week sheet.
        put("Sam-Lee/2025/weeks/2025-W10.csv",
            sheet({{"s1", "2025-03-04", "100"}, {"s2", "2025-03-05", "200"}}), ten);
        put("Sam-Lee/2025/months/2025-03.csv",
            sheet({{"s1", "2025-03-04", "150"}, {"s3", "2025-03-20", "300"}}), eleven);
        put("Sam-Lee/2025/weeks/2025-W14.csv",
            sheet({{"s4", "2025-03-31", "400"}, {"s5", "2025-04-02", "500"}}));
        put("Sam-Lee/2025/months/2025-04.csv",
            sheet({{"s5", "2025-04-02", "500"}, {"s6", "2025-04-10", "600"}}));
        put("Sam-Lee/2025/weeks/2025-W52.csv", sheet({{"s7", "2025-12-24", "700"}}));
        put("Sam-Lee/2025/months/2025-12.csv", sheet({{"s8", "2025-12-30", "800"}}));
        put("Sam-Lee/2026/weeks/2026-W01.csv", sheet({{"s9", "2026-01-02", "900"}}));
        put("Sam-Lee/2026/months/2026-01.csv", sheet({{"s10", "2026-01-20", "1000"}}));
        put("Sam-Lee/2023/months/2023-01.csv", sheet({{"s11", "2023-01-10", "1100"}}));
        put("Sam-Lee/2025/weeks/2025-W11-Sam-Lee.csv", sheet({{"s12", "2025-03-11", "1200"}}));
        put("Sam-Lee/archive/old.csv", sheet({{"s13", "2020-01-01", "1300"}}));
        put("Sam-Lee/loose.csv", sheet({{"s14", "2025-03-03", "1400"}}));

        // No marker: the folder's name, dashes as blanks, stands for the person.
        put("anna-de-vries/2025/months/2025-03.csv",
            sheet({{"a1", "2025-03-03", "60", "Anna de Vries"}, {"a2", "2025-03-04", "60", ""}}));
        put("anna-de-vries/2025/weeks/2025-W11.csv",
            QByteArray("id,date\n\"\xff\xfe,2025-03-10\n"));
        put("anna-de-vries/2025/months/._2025-03.csv", sheet({{"a3", "2025-03-05", "60"}}));
        // Too large to be a timesheet.
        QFile huge(put("anna-de-vries/2025/weeks/2025-W12.csv", sheet({})));
        huge.resize(33 * 1024 * 1024);

        // A blank marker name counts as none.
        writeFile(hours + QStringLiteral("/Kim/.person.json"),
                  TimesheetFolder::Marker{"M3", QStringLiteral(" \t"), 1.7e9}.encoded());

        put(".trash/2025/months/2025-03.csv", sheet({{"t1", "2025-03-05", "60"}}));
        // A link where a person folder should be, to a folder with a readable sheet.
        const QString elsewhere = temp.path() + QStringLiteral("/elsewhere");
        writeFile(elsewhere + QStringLiteral("/2025/months/2025-03.csv"),
                  sheet({{"x1", "2025-03-05", "60"}}));
        QFile::link(elsewhere, hours + QStringLiteral("/Bob"));
        // And a link where a sheet should be.
        QDir().mkpath(hours + QStringLiteral("/Kim/2025/months"));
        QFile::link(elsewhere + QStringLiteral("/2025/months/2025-03.csv"),
                    hours + QStringLiteral("/Kim/2025/months/2025-03.csv"));
    }

    StudioHours::Snapshot read(std::optional<TimesheetPeriod> period) {
        return StudioHours::read(studio, period, zone);
    }

    TimesheetPeriod period(Kind kind, int y, int m, int d) {
        return TimesheetPeriod(kind, at(zone, y, m, d, 12), calendar);
    }

    static QStringList ids(const StudioHours::Snapshot& snapshot) {
        QStringList result;
        for (const auto& record : snapshot.records)
            result << record.id;
        return result;
    }

    static const StudioHours::Record* find(const StudioHours::Snapshot& snapshot, const char* id) {
        for (const auto& record : snapshot.records) {
            if (record.id == QLatin1String(id))
                return &record;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(StudioHoursTest, ReadsAMonthFromTheSheetsThatOverlapIt) {
    const ScopedClock clock(1.8e9);
    const auto snapshot = read(period(Kind::month, 2025, 3, 1));
    EXPECT_EQ(snapshot.readAt, 1.8e9);
    EXPECT_EQ(snapshot.people, (QStringList{"anna de vries", "Kim", "Sam Lee"}));
    EXPECT_EQ(snapshot.unreadable, (QStringList{"2025-W11.csv", "2025-W12.csv"}));
    // By day, then person; W14 overlaps March so s5 (in April) comes along; the legacy name
    // and the archive folder are read for every period; the loose file is not.
    EXPECT_EQ(ids(snapshot), (QStringList{"s13", "a1", "s1", "a2", "s2", "s12", "s3", "s4", "s5"}));

    // The newer month sheet wins for s1; s2, which it no longer holds, stays from the week.
    EXPECT_EQ(find(snapshot, "s1")->seconds, 150);
    EXPECT_EQ(find(snapshot, "s2")->seconds, 200);
    EXPECT_EQ(find(snapshot, "s1")->person, QStringLiteral("Sam Lee"));
    EXPECT_EQ(find(snapshot, "a1")->person, QStringLiteral("Anna de Vries"));
    EXPECT_EQ(find(snapshot, "a2")->person, QStringLiteral("anna de vries"));
    EXPECT_EQ(find(snapshot, "s3")->day, at(zone, 2025, 3, 20));
}

TEST_F(StudioHoursTest, ReadsEverySheetWhenNoReaderThreadCanStart) {
    const auto expected = read(std::nullopt);
    const Parallel::FailingStarts failing(0);
    const auto snapshot = read(std::nullopt);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(failing.tried(), 0U);
    }
    EXPECT_EQ(ids(snapshot), ids(expected));
    EXPECT_EQ(snapshot.unreadable, expected.unreadable);
}

TEST_F(StudioHoursTest, OnEqualTimesTheSheetReadLastWins) {
    setModified(hours + QStringLiteral("/Sam-Lee/2025/weeks/2025-W10.csv"), 1.7e9);
    setModified(hours + QStringLiteral("/Sam-Lee/2025/months/2025-03.csv"), 1.7e9);
    const auto snapshot = read(period(Kind::month, 2025, 3, 1));
    // 2025-03.csv sorts before 2025-W10.csv, so the week's row is read later.
    EXPECT_EQ(find(snapshot, "s1")->seconds, 100);
}

TEST_F(StudioHoursTest, AYearTakesMonthSheetsInPlaceOfTheirWeeks) {
    const auto snapshot = read(period(Kind::year, 2025, 6, 1));
    const QStringList read = ids(snapshot);
    // W10 lies inside March and is not opened, so s2 is gone; W14 crosses into April and is.
    EXPECT_FALSE(read.contains("s2"));
    EXPECT_EQ(find(snapshot, "s1")->seconds, 150);
    EXPECT_TRUE(read.contains("s4"));
    EXPECT_TRUE(read.contains("s9")) << "2026-W01 overlaps the year";
    EXPECT_FALSE(read.contains("s10"));
    EXPECT_FALSE(read.contains("s11"));
    EXPECT_FALSE(read.contains("s14"));
}

TEST_F(StudioHoursTest, AWeekAcrossTheYearEnd) {
    const auto snapshot = read(period(Kind::week, 2025, 12, 31));
    // 2025-12, 2026-01 and 2026-W01 overlap it; 2025-W52 does not.
    EXPECT_EQ(ids(snapshot), (QStringList{"s13", "s12", "s8", "s9", "s10"}));
}

TEST_F(StudioHoursTest, EverythingWithoutAPeriod) {
    const auto snapshot = read(std::nullopt);
    EXPECT_EQ(snapshot.records.size(), 16);
    EXPECT_TRUE(ids(snapshot).contains("s14"));
    EXPECT_FALSE(ids(snapshot).contains("x1"));
    EXPECT_FALSE(ids(snapshot).contains("t1"));
    EXPECT_FALSE(ids(snapshot).contains("a3"));
}

TEST_F(StudioHoursTest, MissingFoldersAndErrors) {
    try {
        StudioHours::read(std::nullopt, std::nullopt);
        FAIL();
    } catch (const StudioHours::ReadError& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("No studio folder chosen yet. Set one in Setup, Studio."));
    }
    try {
        StudioHours::read(QStringLiteral("/nonexistent/Studio Hoürs"), std::nullopt);
        FAIL();
    } catch (const StudioHours::ReadError& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Cannot reach /nonexistent/Studio Hoürs. Is the NAS mounted?"));
    }
    const ScopedClock clock(1.8e9);
    const auto empty = StudioHours::read(temp.path(), std::nullopt, zone);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.people.isEmpty());
    EXPECT_EQ(empty.readAt, 1.8e9);

    // A container that is a link to another studio's is not followed.
    const QString linked = temp.path() + QStringLiteral("/Linked");
    QDir().mkpath(linked);
    ASSERT_TRUE(QFile::link(studio + QStringLiteral("/.vok"), linked + QStringLiteral("/.vok")));
    EXPECT_TRUE(StudioHours::read(linked, std::nullopt, zone).people.isEmpty());
}

TEST(StudioHoursRows, ReadsCellsByHeaderAndNamesTheRowsItCannotCount) {
    const QTimeZone zone = amsterdam();
    const QString text =
        QStringLiteral("who,id,hours,date,duration_seconds,internal,extra\n"
                       "Ann,r1,1.50,2025-03-04,,yes,x\n"  // hours when the seconds are empty
                       "Ann,r2,abc,2025-03-04,abc,Yes\n"  // neither reads: not counted
                       ",r3,1.00,2025-03-04,inf\n"        // not finite: falls through to hours
                       "Ann,r4,0.02,5.3.2025,60,no\n"     // a day as a spreadsheet writes it
                       "Ann,,1,2025-03-04,60,no\n"        // no id: not counted
                       "Ann,r5,1, 2025-03-04,60,no\n"     // values are not trimmed
                       "Ann,r6,1,2025-03-05, 60,no\n"     // nor numbers
                       "Ann,r7,1e999,2025-03-05,nan,no\n" // nothing finite at all
                       ",r8");                            // a short row
    const StudioHours::SheetRecords sheet =
        StudioHours::readRecords(text, std::nullopt, QStringLiteral("ann b"), zone);
    const auto& records = sheet.records;
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].id, QStringLiteral("r1"));
    EXPECT_EQ(records[0].seconds, 5400);
    EXPECT_TRUE(records[0].isInternal);
    EXPECT_EQ(records[0].day, at(zone, 2025, 3, 4));
    EXPECT_EQ(records[1].id, QStringLiteral("r3"));
    EXPECT_EQ(records[1].seconds, 3600);
    EXPECT_EQ(records[1].person, QStringLiteral("ann b"));
    EXPECT_EQ(records[2].id, QStringLiteral("r4"));
    EXPECT_EQ(records[2].seconds, 60);
    EXPECT_EQ(records[2].day, at(zone, 2025, 3, 5));
    QList<qsizetype> uncounted;
    for (const StudioHours::UncountedRow& row : sheet.uncountedRows)
        uncounted << row.number;
    EXPECT_EQ(uncounted, (QList<qsizetype>{3, 6, 7, 8, 9, 10}));
    // A session's row tells its day where it reads; a row without an id tells none.
    EXPECT_EQ(sheet.uncountedRows[0].day, QDate(2025, 3, 4));
    EXPECT_EQ(sheet.uncountedRows[1].day, std::nullopt);
    EXPECT_FALSE(sheet.unreadable);

    const auto marked = StudioHours::records(text, QStringLiteral("Ann Marker"), QString(), zone);
    EXPECT_EQ(marked[0].person, QStringLiteral("Ann Marker"));
}

TEST(StudioHoursRows, DaysStartAtTheFirstMomentOfTheDay) {
    // Santiago skipped midnight on 8 September 2024: the day starts at 01:00.
    const QTimeZone santiago("America/Santiago");
    const auto records = StudioHours::records(QStringLiteral("id,date,hours\nr1,2024-09-08,1\n"),
                                              std::nullopt, {}, santiago);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].day, at(santiago, 2024, 9, 8, 1));
}

TEST(StudioHoursRows, ReadCellsAsTheCsvReaderDoes) {
    const QString header = QStringLiteral("id,date,who,client,note\n");
    const QStringList texts{
        header + QStringLiteral("r1,2025-03-04,Sam,Acme,\"a, b\"\nr2,2025-03-04,Sam,\"Ac\"\"me\","
                                "\"line\nbreak\"\nr3,2025-03-04,Sam,x,\"cr\r\nlf\"\n"),
        QStringLiteral("id,date,who,client,note\r\nr1,2025-03-04,Sam,Acme,n1\r\n\r\n"
                       "r2,2025-03-04,Ann,B,n2\r\n"),
        QStringLiteral(
            "id,date,who,client,note\rr1,2025-03-04,Sam,Acme,n1\rr2,2025-03-04,Ann,B,n2"),
        header + QStringLiteral("\n\nr1,2025-03-04,Sam,ab\"c,d\"e,f\nr2,2025-03-04,\u0301x,y,z"),
        header + QStringLiteral("r1,2025-03-04,Sam,Acme,\"open quote\nr2,2025-03-04,Ann,B,n2\n"),
        QStringLiteral("\nid,date\nr1,2025-03-04\n"),
        QStringLiteral("\"id\",\"date\",who\n\"r1\",2025-03-04,\"\"\nr2,2025-03-04,\"S\"am"),
        header,
        QString(),
    };
    int notSheets = 0;
    for (QString text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Each row an hour long: a row without a length is not counted.
        text.replace(QStringLiteral("2025-03-04"), QStringLiteral("2025-03-04,1"))
            .replace(QStringLiteral("id,date"), QStringLiteral("id,date,hours"))
            .replace(QStringLiteral("\"date\""), QStringLiteral("\"date\",hours"));
        const CSVReader::Table table = CSVReader::parse(text);
        QStringList expected;
        for (const QStringList& row : table.rows) {
            if (!table.value("id", row).isEmpty())
                expected << table.value("id", row) + u'|' + table.value("who", row) + u'|' +
                                table.value("client", row) + u'|' + table.value("note", row);
        }
        QStringList actual;
        const auto sheet = StudioHours::readRecords(text, std::nullopt, "folder", amsterdam());
        for (const auto& r : sheet.records) {
            actual << r.id + u'|' + (r.person == QLatin1String("folder") ? QString() : r.person) +
                          u'|' + r.clientName + u'|' + r.note;
        }
        // A text without a header or with a quote left open is no sheet: it is named instead.
        if (sheet.unreadable) {
            ++notSheets;
            expected.clear();
        }
        EXPECT_EQ(actual, expected);
    }
    EXPECT_EQ(notSheets, 3);
}
