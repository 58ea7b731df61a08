#include "model/SessionRow.h"
#include "Sessions.h"
#include "export/EntryExporter.h"
#include "sync/Timesheet.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

using testing::session;

const QTimeZone kAmsterdam("Europe/Amsterdam");

// Sessions of one export on both sides of both clock changes of 2024, given out of order, so
// the remembered offsets are reused forward and back across a change.
const struct {
    const char* start;
    const char* end;
    const char* date;
    const char* day;
    const char* from;
    const char* to;
} kAcrossChanges[] = {
    {"2024-07-01T07:00:00Z", "2024-07-01T08:00:00Z", "2024-07-01", "Monday", "09:00", "10:00"},
    {"2024-03-30T08:00:00Z", "2024-03-30T09:00:00Z", "2024-03-30", "Saturday", "09:00", "10:00"},
    // Over the spring change: 01:59 winter time to 03:30 summer time.
    {"2024-03-31T00:59:00Z", "2024-03-31T01:30:00Z", "2024-03-31", "Sunday", "01:59", "03:30"},
    {"2024-11-01T08:00:00Z", "2024-11-01T09:00:00Z", "2024-11-01", "Friday", "09:00", "10:00"},
    // The hour that happens twice in autumn: summer time, then winter time.
    {"2024-10-27T00:30:00Z", "2024-10-27T00:45:00Z", "2024-10-27", "Sunday", "02:30", "02:45"},
    {"2024-10-27T01:30:00Z", "2024-10-27T01:45:00Z", "2024-10-27", "Sunday", "02:30", "02:45"},
    {"2024-03-31T01:00:00Z", "2024-03-31T02:00:00Z", "2024-03-31", "Sunday", "03:00", "04:00"},
    {"2024-10-27T00:59:59Z", "2024-10-27T01:00:00Z", "2024-10-27", "Sunday", "02:59", "02:00"},
};

TEST(SessionRow, AnExportAcrossClockChangesGivesEachSessionItsOwnLocalTimes) {
    QList<TimeEntry> entries;
    for (const auto& c : kAcrossChanges)
        entries.append(session("6F9619FF-8B86-D011-B42D-00C04FC964FF", c.start, c.end));

    // The row by itself, the rows of the whole list and the lines of the export agree.
    const QList<QStringList> rows = EntryExporter::rows(entries, QString(), kAmsterdam);
    ASSERT_EQ(rows.size(), std::size(kAcrossChanges));
    const QString csv = EntryExporter::csv(entries, QString(), kAmsterdam);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto& c = kAcrossChanges[i];
        const QStringList expected{c.date, c.day, c.from, c.to};
        EXPECT_EQ(rows[i].mid(1, 4), expected) << c.start;
        EXPECT_EQ(EntryExporter::row(entries[i], QString(), kAmsterdam), rows[i]) << c.start;
        EXPECT_TRUE(csv.contains(rows[i].join(u',') + u'\n')) << c.start;
    }
}

TEST(SessionRow, TimesheetAndExportShareTheColumnsAndTheRow) {
    EXPECT_EQ(Timesheet::columns(), SessionRow::columns());
    EXPECT_EQ(EntryExporter::columns(), SessionRow::columns());
    EXPECT_EQ(SessionRow::columns().size(), SessionRow::columnCount);

    const TimeEntry e = session("6F9619FF-8B86-D011-B42D-00C04FC964FF", "2024-03-31T00:59:00Z",
                                "2024-03-31T01:30:00Z");
    const Timesheet sheet(
        TimesheetPeriod(TimesheetPeriod::Kind::week, e.startedAt, Calendar::iso8601(kAmsterdam)),
        QStringLiteral("Sam"), {e});
    const QStringList lines = sheet.csv(kAmsterdam).split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], EntryExporter::row(e, QStringLiteral("Sam"), kAmsterdam).join(u','));
}

} // namespace
} // namespace vok
