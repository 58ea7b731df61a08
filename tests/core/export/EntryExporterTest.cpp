/*
 * Checks the export of sessions to CSV and JSON, from single fields up to whole files. Most tests
 * start from fixtureSessions or one session built in place, and compare rows, escaped texts or
 * bytes with written-out values or fixture files. Where an open session or the time of export
 * plays a part, a ScopedClock pins the clock to kNow or kNow is passed in, so results do not
 * depend on when the tests run. The last tests build thousands of sessions and compare different
 * ways of producing the same bytes.
 */
#include "export/EntryExporter.h"
#include "Sessions.h"
#include "common/Printers.h"
#include "report/CSVReader.h"
#include "support/Calendar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace vok {
namespace {

using testing::at;
using testing::fixture;
using testing::session;

const QTimeZone amsterdam("Europe/Amsterdam");

// The sessions of the fixtures, given out of order.
QList<TimeEntry> fixtureSessions() {
    // Finished, handed in; guarded note and client.
    TimeEntry website = session("6F9619FF-8B86-D011-B42D-00C04FC964FF", "2024-03-05T09:00:00Z",
                                "2024-03-05T10:30:18Z");
    // Starts with a minus sign, so a spreadsheet could take it for a formula. The note below does
    // the same with an equals sign.
    website.clientName = QStringLiteral("-5 Acme");
    website.note = QStringLiteral("=SUM(A1)");
    website.task = QStringLiteral("Design");
    // The fraction shows when rounding happens: 5418 s less 300.4 s is 5117.6 s, which exports as
    // 5118, with the pause itself as 300.
    website.pausedSeconds = 300.4;
    website.uploadedAt = at("2024-03-06T08:00:00Z");

    // Same start, given later: stays after the first.
    TimeEntry local = session("0A1B2C3D-0000-4000-8000-000000000001", "2024-03-05T09:00:00Z",
                              "2024-03-05T09:00:54Z");
    // A serial with the LOCAL: prefix is exported without a project number, as the row and
    // ExportedEntry tests check.
    local.projectSerial = QStringLiteral("LOCAL:11111111-2222-3333-4444-555555555555");
    local.projectName = QStringLiteral("New pitch / draft");
    // Needs both protections: the apostrophe for its equals sign and quotes for its comma.
    local.note = QStringLiteral("=a,b");
    local.machineName = QStringLiteral("@home");

    // Open and paused: counts up to the clock, the pause in progress included.
    TimeEntry open =
        session("0A1B2C3D-0000-4000-8000-000000000002", "2024-03-05T12:00:00Z", nullptr);
    // At kNow this pause has run 1800 s. With the 89.5 s of earlier pauses that makes 1889.5 s
    // paused, and leaves 1710.5 s of the hour since the start as work.
    open.pausedAt = at("2024-03-05T12:30:00Z");
    open.pausedSeconds = 89.5;
    open.isInternal = true;
    open.projectSerial.clear();
    open.clientName.clear();
    open.projectName = QStringLiteral("Admin, mail");
    // Holds quotes and a CRLF, so its CSV record spans two lines of the file.
    open.note = QStringLiteral("say \"hi\"\r\nline two");

    // The day before, with a long note on two lines.
    TimeEntry earlier = session("0A1B2C3D-0000-4000-8000-000000000003", "2024-03-04T22:30:00Z",
                                "2024-03-04T23:45:00Z");
    earlier.note = QStringLiteral("one\ntwo");
    earlier.task = QStringLiteral("\tTabbed");

    // Tests pick sessions by position: 0 is the open one, 1 the finished website one, 2 the local
    // project. Keep this order when adding a session.
    return {open, website, local, earlier};
}

constexpr Instant kNow = 1709643600; // 2024-03-05T13:00:00Z

// Reading a format back from its raw value is exact about case, so "CSV" gives nothing, and
// neither does an empty text.
TEST(EntryExporter, FormatsHaveTheirRawValuesExtensionsAndNames) {
    ASSERT_EQ(
        EntryExporter::allFormats(),
        (QList<EntryExporter::Format>{EntryExporter::Format::csv, EntryExporter::Format::json}));
    EXPECT_EQ(EntryExporter::rawValue(EntryExporter::Format::csv), QStringLiteral("csv"));
    EXPECT_EQ(EntryExporter::fileExtension(EntryExporter::Format::json), QStringLiteral("json"));
    EXPECT_EQ(EntryExporter::displayName(EntryExporter::Format::csv),
              QStringLiteral("CSV (spreadsheet)"));
    EXPECT_EQ(EntryExporter::displayName(EntryExporter::Format::json), QStringLiteral("JSON"));
    EXPECT_EQ(EntryExporter::format(QStringLiteral("json")), EntryExporter::Format::json);
    EXPECT_EQ(EntryExporter::format(QStringLiteral("CSV")), std::nullopt);
    EXPECT_EQ(EntryExporter::format(QString()), std::nullopt);
}

TEST(EntryExporter, CsvMatchesTheFixtureByteForByte) {
    // The open session is counted up to this clock; without the pin its hours and pauses would
    // change with each run.
    ScopedClock clock(kNow);
    const QString text = EntryExporter::csv(fixtureSessions(), QStringLiteral(" Anna "), amsterdam);
    EXPECT_EQ(text.toUtf8(), fixture("sessions.csv"));
}

TEST(EntryExporter, EmptyCsvIsTheHeaderLine) {
    EXPECT_EQ(EntryExporter::data({}, EntryExporter::Format::csv, QStringLiteral("Anna")),
              QByteArray("id,date,day,start,end,hours,duration_seconds,paused_seconds,"
                         "project_number,client,project_name,internal,task,note,who,computer,"
                         "started_at_utc,ended_at_utc,uploaded\n"));
    EXPECT_EQ(EntryExporter::columns().size(), 19);
}

// Row hands out the plain values. The apostrophe and the quotes are added for the CSV text, so
// here the client still reads -5 Acme and the note =SUM(A1).
TEST(EntryExporter, RowGivesRawFieldsWithoutGuardOrQuotes) {
    ScopedClock clock(kNow);
    const auto sessions = fixtureSessions();
    EXPECT_EQ(EntryExporter::row(sessions[1], QStringLiteral("Anna"), amsterdam),
              (QStringList{"6F9619FF-8B86-D011-B42D-00C04FC964FF", "2024-03-05", "Tuesday", "10:00",
                           "11:30", "1.42", "5118", "300", "P24001", "-5 Acme", "Website", "no",
                           "Design", "=SUM(A1)", "Anna", "Studio Mac", "2024-03-05T09:00:00Z",
                           "2024-03-05T10:30:18Z", "yes"}));
    const QStringList open = EntryExporter::row(sessions[0], QStringLiteral(" "), amsterdam);
    // Positions follow the header line: 4 is end, 8 project_number, 14 who and 17 ended_at_utc.
    EXPECT_EQ(open[4], QString());              // end
    EXPECT_EQ(open[5], QStringLiteral("0.48")); // 1710.5 s
    EXPECT_EQ(open[6], QStringLiteral("1711")); // halves away from zero
    EXPECT_EQ(open[7], QStringLiteral("1890")); // 89.5 s plus the pause in progress
    EXPECT_EQ(open[8], QString());              // internal time has no number
    EXPECT_EQ(open[11], QStringLiteral("yes")); // internal
    EXPECT_EQ(open[14], QStringLiteral(" "));   // who as given
    EXPECT_EQ(open[17], QString());             // ended_at_utc
    EXPECT_EQ(EntryExporter::row(sessions[2], QString(), amsterdam)[8], QString()); // LOCAL:
}

// 54 s is 0.015 h, which as a double lies just below the half, so formatting it straight to two
// decimals would give 0.01 where 0.02 is expected. 5418 s (1.505 h) and 18 s (0.005 h) are halves
// as well. Whole seconds follow the same rule: 89.5 becomes 90.
TEST(EntryExporter, HoursRoundHalvesAwayFromZeroBeforeFormatting) {
    const struct {
        double seconds;
        const char* hours;
        const char* whole;
    } cases[] = {{54, "0.02", "54"}, {5418, "1.51", "5418"},      {900, "0.25", "900"},
                 {1, "0.00", "1"},   {89.5, "0.02", "90"},        {18, "0.01", "18"},
                 {0, "0.00", "0"},   {360000, "100.00", "360000"}};
    for (const auto& c : cases) {
        TimeEntry e = session("6F9619FF-8B86-D011-B42D-00C04FC964FF", "2024-03-05T09:00:00Z",
                              "2024-03-05T09:00:00Z");
        // Replaces the end given above, so the length is exactly the case's seconds, fractions
        // included, with no pause to subtract.
        e.endedAt = e.startedAt + c.seconds;
        const QStringList fields = EntryExporter::row(e, QString(), QTimeZone::utc());
        EXPECT_EQ(fields[5], QLatin1String(c.hours)) << c.seconds;
        EXPECT_EQ(fields[6], QLatin1String(c.whole)) << c.seconds;
    }
}

TEST(EntryExporter, DaysAndTimesAreLocalAndFollowDaylightSaving) {
    // 2024-03-31 01:30 UTC is 03:30 summer time; 00:59 UTC was 01:59 winter time.
    TimeEntry e = session("6F9619FF-8B86-D011-B42D-00C04FC964FF", "2024-03-31T00:59:00Z",
                          "2024-03-31T01:30:59Z");
    // The clocks go forward at 01:00 UTC, between start and end: 31 minutes of work read as 01:59
    // to 03:30. The end's 59 seconds are dropped.
    const QStringList fields = EntryExporter::row(e, QString(), amsterdam);
    EXPECT_EQ(fields[1], QStringLiteral("2024-03-31"));
    EXPECT_EQ(fields[2], QStringLiteral("Sunday"));
    EXPECT_EQ(fields[3], QStringLiteral("01:59"));
    EXPECT_EQ(fields[4], QStringLiteral("03:30"));
    // Before 1970 and across the year: minutes are cut, not rounded.
    e.startedAt = at("1969-12-31T22:59:59Z") + 0.9;
    // The start is now 3600.1 s before 1970. Cutting toward zero would give -3600, or 23:00:00;
    // the expected 22:59:59 needs rounding down to -3601.
    e.endedAt = at("1970-01-01T00:00:00Z");
    const QStringList old = EntryExporter::row(e, QString(), QTimeZone::utc());
    EXPECT_EQ(old[1], QStringLiteral("1969-12-31"));
    EXPECT_EQ(old[2], QStringLiteral("Wednesday"));
    EXPECT_EQ(old[3], QStringLiteral("22:59"));
    EXPECT_EQ(old[16], QStringLiteral("1969-12-31T22:59:59Z"));
}

// The six are =, +, -, @, tab and carriage return. Just the first character counts, so a space
// before the equals sign or a minus further on changes nothing. CRLF has to be seen as starting
// with a carriage return, and the full-width equals sign U+FF1D is no starter.
TEST(EntryExporter, GuardPutsAnApostropheBeforeTheSixFormulaStarters) {
    const struct {
        const char16_t* field;
        const char16_t* guarded;
    } cases[] = {{u"=SUM(A1)", u"'=SUM(A1)"},
                 {u"+1", u"'+1"},
                 {u"-5", u"'-5"},
                 {u"@x", u"'@x"},
                 {u"\tx", u"'\tx"},
                 {u"\r\nx", u"'\r\nx"},
                 {u"", u""},
                 {u" =x", u" =x"},
                 {u"a-b", u"a-b"},
                 {u"'x", u"'x"},
                 {u"\uFF1Dx", u"\uFF1Dx"}};
    for (const auto& c : cases)
        EXPECT_EQ(EntryExporter::spreadsheetSafe(QString::fromUtf16(c.field)),
                  QString::fromUtf16(c.guarded));
}

// A quote inside is doubled and the whole field then wrapped, so a lone quote becomes four.
// Semicolons, tabs and spaces at the ends stay bare. Escape adds no apostrophe; that is
// spreadsheetSafe's part.
TEST(EntryExporter, EscapeQuotesOnlyCommasQuotesAndLineBreaks) {
    const struct {
        const char16_t* field;
        const char16_t* escaped;
    } cases[] = {{u"a, b", u"\"a, b\""},     {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
                 {u"a\nb", u"\"a\nb\""},     {u"a\rb", u"\"a\rb\""},
                 {u"a\r\nb", u"\"a\r\nb\""}, {u"\"", u"\"\"\"\""},
                 {u"a;b\tc ", u"a;b\tc "},   {u"", u""},
                 {u" lead", u" lead"}};
    for (const auto& c : cases)
        EXPECT_EQ(EntryExporter::escape(QString::fromUtf16(c.field)),
                  QString::fromUtf16(c.escaped));
}

TEST(EntryExporter, EscapedFieldsReadBackExactly) {
    // U+0301 is a combining accent that joins the character before it. At the start of a field or
    // after a quote it would hide a comma or quote from code that works on whole visible
    // characters instead of code units.
    const QStringList fields = {u"a, b"_qs, u"say \"hi\""_qs, u"x\r\ny"_qs,
                                u"x\ry"_qs, u"\u0301lead"_qs, u"\"\u0301"_qs,
                                u","_qs,    u""_qs,           u"\U0001F600,"_qs};
    QStringList line;
    for (const QString& f : fields)
        line.append(EntryExporter::escape(f));
    // The header names one column while the row has nine fields, so this also relies on the reader
    // keeping fields beyond the header.
    const auto table = CSVReader::parse(u"h\n"_qs + line.join(u',') + u'\n');
    // More than one row would mean that a line break inside quotes had ended the record.
    ASSERT_EQ(table.rows.size(), 1);
    EXPECT_EQ(table.rows.first(), fields);
}

TEST(EntryExporter, CsvBytesAreUtf8WithoutAByteOrderMark) {
    TimeEntry e = session("6F9619FF-8B86-D011-B42D-00C04FC964FF", "2024-03-05T09:00:00Z",
                          "2024-03-05T10:00:00Z");
    e.clientName = QStringLiteral("\u00C9mile & Z\u00F6e");
    e.note = QStringLiteral("\u5C71\u7530, \U0001F600");
    e.machineName = QStringLiteral("Mac \u2013 2");
    const QByteArray bytes =
        EntryExporter::data({e}, EntryExporter::Format::csv, QStringLiteral("J\u00FCrgen"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // The first line is the header. No field of this session holds a line break, so the second
    // line is the whole record.
    const QByteArray line = bytes.split('\n').at(1);
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows, and e is one.
    EXPECT_TRUE(line.contains(",\xC3\x89mile & Z\xC3\xB6"
                              "e,"))
        << line.toStdString();
    EXPECT_TRUE(line.contains(",\"\xE5\xB1\xB1\xE7\x94\xB0, \xF0\x9F\x98\x80\",J\xC3\xBCrgen,Mac "
                              "\xE2\x80\x93 2,"))
        << line.toStdString();
    // Decoding puts U+FFFD in place of bad bytes, so getting the same bytes back shows they were
    // valid UTF-8.
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);
}

TEST(EntryExporter, JsonMatchesTheFixtureByteForByte) {
    // The JSON file records when it was exported, so its bytes depend on the clock even apart from
    // the open session.
    ScopedClock clock(kNow);
    EXPECT_EQ(EntryExporter::json(fixtureSessions()), fixture("sessions.json"));
}

TEST(EntryExporter, EmptyJsonHasVersionCountAndAnEmptyList) {
    ScopedClock clock(kNow);
    EXPECT_EQ(EntryExporter::data({}, EntryExporter::Format::json, QStringLiteral("Anna")),
              fixture("empty.json"));
}

// A long export, written into one buffer sized up front, has the bytes of its sessions
// written a few at a time.
TEST(EntryExporter, LongExportsHaveTheBytesOfEverySessionInTurn) {
    ScopedClock clock(kNow);
    const QList<TimeEntry> sample = fixtureSessions();
    QList<TimeEntry> many;
    for (int i = 0; i < 10'000; ++i) {
        TimeEntry e = sample[i % sample.size()];
        e.id = QStringLiteral("0A1B2C3D-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        // Starts rise by two hours per session up to two hours before kNow. The list is thus in
        // time order already, and parts of it can be joined without changing the order.
        e.startedAt = kNow - 7200.0 * (10'000 - i);
        if (e.endedAt)
            e.endedAt = e.startedAt + 1800 + i % 97;
        // Two of three notes get characters whose UTF-8 is longer than their UTF-16: æ takes 2
        // bytes for 1 unit, the emoji 4 bytes for 2. A buffer sized by text length alone would
        // come out too small.
        e.note += QString::number(i) + (i % 3 ? QStringLiteral(" æ😀") : QString());
        many.append(e);
    }
    const QString who = QStringLiteral("Anna");

    QString csv = EntryExporter::csv({}, who, amsterdam);
    for (qsizetype from = 0; from < many.size(); from += 100) {
        const QString part = EntryExporter::csv(many.mid(from, 100), who, amsterdam);
        // Each part brings its own header line. Cutting through the first line feed leaves its
        // records, as the header was put in once above.
        csv += part.mid(part.indexOf(u'\n') + 1);
    }
    EXPECT_EQ(EntryExporter::csv(many, who, amsterdam), csv);

    // Builds the same document through the JSON objects, entry by entry, as a second way to the
    // bytes that json writes.
    EntryExporter::ExportFile file;
    file.exportedAt = kNow;
    file.entryCount = many.size();
    for (const TimeEntry& e : many)
        file.entries.append(EntryExporter::ExportedEntry::from(e, kNow));
    EXPECT_EQ(EntryExporter::json(many), toJson(file.toJson()));
}

// Pieces encoded on several threads join to the bytes of the whole file, whatever the cut.
TEST(EntryExporter, PiecesJoinToTheWholeFile) {
    ScopedClock clock(kNow);
    const QList<TimeEntry> sample = fixtureSessions();
    QList<TimeEntry> many;
    for (int i = 0; i < 9'000; ++i) {
        TimeEntry e = sample[i % sample.size()];
        e.id = QStringLiteral("0A1B2C3D-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        // Newest first, as the store lists them, with some starts shared.
        e.startedAt = kNow - 3600.0 * (i / 3);
        if (e.endedAt)
            e.endedAt = e.startedAt + 1800 + i % 97;
        e.note += QString::number(i) + (i % 2 ? QStringLiteral(" æ😀") : QString());
        many.append(e);
    }
    const QString who = QStringLiteral("Anna");
    struct Case {
        qsizetype sessions;
        std::size_t threads;
    };
    // Covers no sessions, a single one, 4097 as the first count past 4096, and a long list with
    // one thread and with several.
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{4097, 2}, Case{9'000, 1}, Case{9'000, 3}}) {
        const QList<TimeEntry> entries = many.first(c.sessions);
        for (const EntryExporter::Format format : EntryExporter::allFormats()) {
            SCOPED_TRACE(::testing::Message()
                         << c.sessions << " sessions, " << c.threads << " threads, "
                         << EntryExporter::rawValue(format).toStdString());
            const QList<QByteArray> pieces =
                EntryExporter::dataInPieces(entries, format, who, c.threads);
            EXPECT_EQ(pieces.join(), EntryExporter::data(entries, format, who));
            // More than 4096 sessions on more than one thread must really be split. Otherwise one
            // piece will do, but even an empty export has one, since it still holds the header or
            // the JSON frame.
            EXPECT_GE(pieces.size(), c.sessions > 4096 && c.threads > 1 ? 2 : 1);
        }
    }
}

// No clock is pinned here because `from` takes the moment to count up to as an argument.
TEST(EntryExporter, ExportedEntryLeavesOutWhatIsAbsent) {
    const auto sessions = fixtureSessions();
    const auto open = EntryExporter::ExportedEntry::from(sessions[0], kNow);
    EXPECT_EQ(open.projectNumber, std::nullopt);
    EXPECT_EQ(open.endedAt, std::nullopt);
    EXPECT_EQ(open.durationSeconds, 1711);
    // The hours are stored rounded: 1710.5 s is about 0.4751 h, and the entry holds 0.48.
    EXPECT_EQ(open.durationHours, 0.48);
    EXPECT_EQ(open.pausedSeconds, 1890);
    EXPECT_FALSE(EntryExporter::ExportedEntry::from(sessions[2], kNow).projectNumber);
    EXPECT_EQ(EntryExporter::ExportedEntry::from(sessions[1], kNow).projectNumber,
              QStringLiteral("P24001"));
}

TEST(EntryExporter, SuggestedFilenames) {
    const Calendar calendar = Calendar::gregorian(amsterdam);
    ScopedClock clock(at("2024-03-05T23:30:00Z")); // already the 6th in Amsterdam
    const auto csv = EntryExporter::Format::csv;
    const auto json = EntryExporter::Format::json;

    // Without sessions the name carries today's date in the calendar's zone. A blank name is left
    // out, while one with no usable characters, such as "!!!", becomes Onbekend.
    EXPECT_EQ(EntryExporter::suggestedFilename({}, csv, QString(), calendar),
              QStringLiteral("vok-2024-03-06.csv"));
    EXPECT_EQ(EntryExporter::suggestedFilename({}, json, QStringLiteral(" \n"), calendar),
              QStringLiteral("vok-2024-03-06.json"));
    EXPECT_EQ(EntryExporter::suggestedFilename({}, csv, QStringLiteral("!!!"), calendar),
              QStringLiteral("vok-Onbekend-2024-03-06.csv"));

    // Only starts count: 23:30 local running past midnight is the 1st.
    const TimeEntry lateNight = session("0A1B2C3D-0000-4000-8000-000000000001",
                                        "2024-03-01T22:30:00Z", "2024-03-01T23:30:00Z");
    const TimeEntry later = session("0A1B2C3D-0000-4000-8000-000000000002", "2024-03-28T09:00:00Z",
                                    "2024-03-28T10:00:00Z");
    EXPECT_EQ(
        EntryExporter::suggestedFilename({lateNight}, json, QStringLiteral(" Anna "), calendar),
        QStringLiteral("vok-Anna-2024-03-01.json"));
    // The dates run from the earliest start to the latest, whatever the order of the list and with
    // duplicates in it. Starts on a single day give one date, as in the case above. Spaces in the
    // name become hyphens.
    EXPECT_EQ(EntryExporter::suggestedFilename({later, lateNight, later}, csv,
                                               QStringLiteral("Anne-Marie de Vries"), calendar),
              QStringLiteral("vok-Anne-Marie-de-Vries-2024-03-01_2024-03-28.csv"));
}

} // namespace
} // namespace vok
