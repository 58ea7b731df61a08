/*
 * Runs the export of tracked sessions end to end, from a store with saved sessions, through the
 * fake file panel, to the bytes on disk and the status shown. Tests queue the panel's answer
 * first, then run exportSessions, then look at the file, the recorded panel requests, the status
 * and the revealed paths. An empty queue counts as a cancelled panel, so a forgotten answer turns
 * a test into a cancellation. Most comparisons take their expected bytes from EntryExporter itself
 * and so check which sessions were chosen; one test spells out both formats literally and pins the
 * format.
 */
#include "Fixtures.h"
#include "FullDisk.h"
#include "ModelHarness.h"

#include "common/Records.h"
#include "common/TestFiles.h"
#include "export/EntryExporter.h"
#include "support/Calendar.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;
using vok::test::session;
using vok::test::uuid;
using vok::testfiles::readFile;
using Format = EntryExporter::Format;

namespace {

// Both are in seconds, the unit in which instants are added and subtracted here.
constexpr double kHour = 3600;
constexpr double kDay = 86400;

class ExportTest : public ModelTest {
protected:
    // Has no extension: each test appends what it needs, so the path handed to the panel is the
    // full name of the file. The initializer reads computer, which the base class has already
    // built by then.
    QString target = computer.root.filePath(QStringLiteral("out/export"));

    // The machine name set here is the one the tests pass to EntryExporter::data for comparison,
    // and it ends up in the CSV's "who" column. The out folder has to be made in advance, because
    // an export into a missing folder is reported as a failure.
    void SetUp() override {
        model->settings()->setMachineName(QStringLiteral("Sam"));
        QDir().mkpath(computer.root.filePath(QStringLiteral("out")));
    }

    // An hour of work `hours` after the start of the shown day.
    TimeEntry onShownDay(int n, double hours) const {
        // The number n becomes the session's id, so two sessions in one test need different
        // numbers. With hours = 9 the session starts 32400 seconds after the start of the shown
        // day and ends at 36000.
        const Instant start = model->historyDay() + hours * kHour;
        return session({.id = uuid(n), .startedAt = start, .endedAt = start + kHour});
    }

    // Has to be called before the export starts, because the panel asks while exportSessions is
    // running. Each export that should succeed needs an answer of its own.
    void answer(const QString& path) { computer.dialogs->answers.push_back(path); }
};

TEST_F(ExportTest, TheShownDayGoesToTheChosenFileAndIsShown) {
    const QList<TimeEntry> day{onShownDay(1, 9), onShownDay(2, 11)};
    TimeEntry yesterday = onShownDay(3, 9);
    // Both ends move by 86400 seconds, so the session keeps its length and differs from the first
    // one by its day and id. It must be missing from the file.
    yesterday.startedAt -= kDay;
    *yesterday.endedAt -= kDay;
    model->store()->saveAll(day + QList<TimeEntry>{yesterday});
    answer(target + QStringLiteral(".csv"));

    run(model->exportSessions(ExportScope::day, Format::csv));

    // The expected bytes come from the two sessions of the day alone, so yesterday's session
    // slipping in, or a wrong order, breaks the equality. The layout itself is not judged here,
    // since the same exporter makes both sides.
    EXPECT_EQ(readFile(target + QStringLiteral(".csv")),
              EntryExporter::data(day, Format::csv, QStringLiteral("Sam")));
    // An assertion rather than an expectation, since the next line indexes the first request and
    // would read past the end of an empty list.
    ASSERT_EQ(computer.dialogs->requests.size(), 1u);
    const FileDialogs::Request& panel = computer.dialogs->requests[0];
    EXPECT_EQ(panel.title, QStringLiteral("Export tracked time"));
    // The suggestion is worked out from the exported sessions, the format, the machine name and
    // the calendar, so the test computes it from the same four instead of writing it out.
    EXPECT_EQ(panel.suggestedName,
              EntryExporter::suggestedFilename(day, Format::csv, QStringLiteral("Sam"),
                                               Calendar::current()));
    EXPECT_THAT(panel.nameFilters,
                ::testing::ElementsAre(QStringLiteral("Comma-separated text (*.csv)")));
    EXPECT_EQ(panel.defaultSuffix, QStringLiteral("csv"));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(model->status()->text, QStringLiteral("Exported 2 sessions."));
    EXPECT_THAT(computer.workspace->revealed,
                ::testing::ElementsAre(target + QStringLiteral(".csv")));
}

TEST_F(ExportTest, OneSessionIsCountedInTheSingular) {
    struct Case {
        int sessions;
        QString message;
    };
    for (const Case& c : {Case{1, QStringLiteral("Exported 1 session.")},
                          Case{3, QStringLiteral("Exported 3 sessions.")}}) {
        // Starts each case from an empty store, so the number in the message comes from this case
        // alone.
        model->store()->eraseEverything();
        // The sessions start at 9, 10 and 11 hours into the day and last an hour each, so they
        // touch without overlapping and stay within the shown day.
        for (int n = 1; n <= c.sessions; ++n)
            model->store()->save(onShownDay(n, 8 + n));
        answer(target + QString::number(c.sessions));
        run(model->exportSessions(ExportScope::day, Format::json));
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->text, c.message);
    }
}

TEST_F(ExportTest, EverythingMeansEveryLiveSessionNotOnlyTheFoundOnes) {
    TimeEntry old = onShownDay(1, 9);
    // Moved back 400 days, far from the shown day, to prove that the wide scope has no bound in
    // time that would drop it.
    old.startedAt -= 400 * kDay;
    *old.endedAt -= 400 * kDay;
    const TimeEntry gone = onShownDay(3, 13);
    model->store()->saveAll({old, onShownDay(2, 11), gone});
    // Saved first and deleted afterwards, so the store has known this session. Together with the
    // search results below, which hold one session, it leaves two live sessions to export where a
    // search-bound export would write one.
    model->store()->deleteEntry(gone.id);
    model->setSearchResults({onShownDay(2, 11)});
    answer(target + QStringLiteral(".json"));

    run(model->exportSessions(ExportScope::everything, Format::json));

    // The limit of 10 is merely larger than the two live sessions. The JSON also carries the time
    // of export, so the two sides match only because the clock reads the same for both.
    EXPECT_EQ(readFile(target + QStringLiteral(".json")),
              EntryExporter::data(model->store()->recentEntries(10), Format::json,
                                  QStringLiteral("Sam")));
    // Looks for the deleted id directly. The comparison above takes its sessions from the store's
    // own listing, so it would not notice if that listing returned deleted sessions too.
    EXPECT_THAT(readFile(target + QStringLiteral(".json")).toStdString(),
                ::testing::Not(::testing::HasSubstr(uuid(3).toStdString())));
    EXPECT_THAT(computer.dialogs->requests.at(0).nameFilters,
                ::testing::ElementsAre(QStringLiteral("JSON (*.json)")));
    EXPECT_EQ(computer.dialogs->requests.at(0).defaultSuffix, QStringLiteral("json"));
    EXPECT_EQ(model->status()->text, QStringLiteral("Exported 2 sessions."));
}

TEST_F(ExportTest, EverythingStopsAtTheLimitAndSaysWhenItLeftSessionsOut) {
    // The limit stands at 3 here, for the 100000 of the program.
    model->setExportLimit(3);
    // Sessions a minute apart before the shown day, the newest first.
    QList<TimeEntry> sessions;
    // The starts lie 60, 120, 180 and 240 seconds before the shown day and each session lasts 50
    // seconds, which leaves gaps of 10 seconds and one clear order by age.
    for (int n = 1; n <= 4; ++n) {
        const Instant start = model->historyDay() - n * 60.0;
        sessions.append(session({.id = uuid(n), .startedAt = start, .endedAt = start + 50}));
    }
    // Takes the session with n = 4 out of the list, so three remain to be saved now. It is held
    // back until the first case has run.
    const TimeEntry oldest = sessions.takeLast();
    model->store()->saveAll(sessions);

    struct Case {
        const char* name;
        QString message;
    };
    // The order matters: the first case runs with three sessions stored, and the save at the end
    // of its pass makes them four for the second.
    const Case cases[] = {
        {"exactly as many as an export holds", QStringLiteral("Exported 3 sessions.")},
        {"one more", QStringLiteral("Exported the newest 3 sessions: one export holds no more, "
                                    "so older ones were left out.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(target + QStringLiteral(".csv"));
        run(model->exportSessions(ExportScope::everything, Format::csv));
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
        EXPECT_EQ(model->status()->text, c.message);
        const QByteArray written = readFile(target + QStringLiteral(".csv"));
        // The last session in the list is the oldest one that still fits. If the limit cut from
        // the wrong end, this one or its newer neighbours would give way to the oldest, and one of
        // these two checks would fail.
        EXPECT_TRUE(written.contains(sessions.last().id.toUtf8()));
        EXPECT_FALSE(written.contains(oldest.id.toUtf8()));
        // Brings the store to four sessions, one over the limit, for the next case. After the last
        // case it has no further effect on the test.
        model->store()->save(oldest);
    }
}

// Sessions that exercise every rule of both files: quotes, commas and line breaks inside
// fields, text beyond ASCII, empty fields, guarded formula starts, a zero and a negative
// length, a negative pause, a session still open and paused. Stored out of order.
QList<TimeEntry> awkwardSessions() {
    const Instant monday = 1'772'438'400; // 2026-03-02 08:00 UTC
    // Lasts 5400 seconds with 600 paused, which gives 4800 seconds, written as 1.33 hours. The
    // comma and quotes in the project name force CSV quoting with doubled quotes, and the task
    // starting with "=" gets a leading apostrophe in the CSV but stays as it is in the JSON.
    TimeEntry quoted = session({.id = uuid(1),
                                .machineName = QStringLiteral("B\u00FCro \u5C71\u7530 \U0001F600"),
                                .startedAt = monday,
                                .endedAt = monday + 5400,
                                .pausedSeconds = 600,
                                .projectSerial = QStringLiteral("P-7"),
                                .projectName = QStringLiteral("Logo, \"new\""),
                                .clientName = QStringLiteral("Caf\u00E9 M\u00FCller"),
                                .note = QStringLiteral("line one\nline two"),
                                .task = QStringLiteral("=1+1")});
    quoted.uploadedAt = monday + 86400;
    // Start and end are the same instant, so the duration is 0. The empty serial leaves a blank
    // CSV column, while the JSON drops the projectNumber key altogether. The note keeps its
    // carriage return in both formats.
    const TimeEntry empty = session({.id = uuid(2),
                                     .startedAt = monday + 4 * kHour,
                                     .endedAt = monday + 4 * kHour,
                                     .projectSerial = QString(),
                                     .projectName = QStringLiteral("Admin"),
                                     .isInternal = true,
                                     .clientName = QString(),
                                     .note = QStringLiteral("a\r\nb")});
    // Ends an hour before it starts. The sum would be -3600 + 30.5 = -3569.5 seconds, and both
    // files show 0. The pause of -30.5 is written as -31, with an apostrophe in the CSV because it
    // starts with a minus. A serial starting with "LOCAL:" is left out like an empty one.
    const TimeEntry backwards =
        session({.id = uuid(3),
                 .machineName = QStringLiteral("@home"),
                 .startedAt = monday + kDay + 2 * kHour,
                 .endedAt = monday + kDay + kHour,
                 .pausedSeconds = -30.5,
                 .projectSerial = QStringLiteral("LOCAL:11111111-2222-3333-4444-555555555555"),
                 .clientName = QStringLiteral("-5 Acme"),
                 .note = QStringLiteral("say \"hi\"")});
    // Open and paused at once, so its figures depend on the clock, which stands at 10:00 UTC. The
    // running pause of 3600 seconds plus the earlier 120 gives 3720, and 7200 - 3720 leaves 3480
    // seconds, or 0.97 hours. With no end, the CSV columns stay blank and the JSON has no endedAt.
    const TimeEntry open = session({.id = uuid(4),
                                    .startedAt = kWednesdayMorning - 2 * kHour,
                                    .pausedAt = kWednesdayMorning - kHour,
                                    .pausedSeconds = 120,
                                    .task = QStringLiteral("Design")});
    // The files list the sessions by start, ids 1 to 4, so the order here has to differ from that
    // for the sorting to be tested.
    return {backwards, open, quoted, empty};
}

// The exact bytes of both files, from the store to the disk, so a faster writer is held to
// them.
TEST_F(ExportTest, EverythingIsWrittenToTheByte) {
    model->store()->saveAll(awkwardSessions());
    // The date, day, start and end columns are in local time, here an hour ahead of UTC: 08:00Z
    // appears as 09:00. The two last time columns are in UTC. Rows end in a plain line feed, and
    // the carriage return in the second row belongs to its note.
    const QByteArray csv =
        "id,date,day,start,end,hours,duration_seconds,paused_seconds,project_number,client,"
        "project_name,internal,task,note,who,computer,started_at_utc,ended_at_utc,uploaded\n"
        "00000000-0000-4000-8000-000000000001,2026-03-02,Monday,09:00,10:30,1.33,4800,600,P-7,"
        "Caf\xC3\xA9 M\xC3\xBCller,\"Logo, \"\"new\"\"\",no,'=1+1,\"line one\nline two\",Sam,"
        "B\xC3\xBCro \xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x98\x80,2026-03-02T08:00:00Z,"
        "2026-03-02T09:30:00Z,yes\n"
        "00000000-0000-4000-8000-000000000002,2026-03-02,Monday,13:00,13:00,0.00,0,0,,,Admin,yes,,"
        "\"a\r\nb\",Sam,Studio Mac,2026-03-02T12:00:00Z,2026-03-02T12:00:00Z,no\n"
        "00000000-0000-4000-8000-000000000003,2026-03-03,Tuesday,11:00,10:00,0.00,0,'-31,,"
        "'-5 Acme,Website,no,,\"say \"\"hi\"\"\",Sam,'@home,2026-03-03T10:00:00Z,"
        "2026-03-03T09:00:00Z,no\n"
        "00000000-0000-4000-8000-000000000004,2026-03-04,Wednesday,09:00,,0.97,3480,3720,P-1,Acme,"
        "Website,no,Design,,Sam,Studio Mac,2026-03-04T08:00:00Z,,no\n";
    // Keys stand in alphabetical order, with two spaces per level and a space on both sides of the
    // colon, and no line feed follows the last brace. Zero hours are written as 0, not as the
    // CSV's 0.00.
    const QByteArray json = "{\n"
                            "  \"entries\" : [\n"
                            "    {\n"
                            "      \"client\" : \"Caf\xC3\xA9 M\xC3\xBCller\",\n"
                            "      \"computer\" : \"B\xC3\xBCro \xE5\xB1\xB1\xE7\x94\xB0 "
                            "\xF0\x9F\x98\x80\",\n"
                            "      \"durationHours\" : 1.33,\n"
                            "      \"durationSeconds\" : 4800,\n"
                            "      \"endedAt\" : \"2026-03-02T09:30:00Z\",\n"
                            "      \"id\" : \"00000000-0000-4000-8000-000000000001\",\n"
                            "      \"note\" : \"line one\\nline two\",\n"
                            "      \"pausedSeconds\" : 600,\n"
                            "      \"projectName\" : \"Logo, \\\"new\\\"\",\n"
                            "      \"projectNumber\" : \"P-7\",\n"
                            "      \"startedAt\" : \"2026-03-02T08:00:00Z\",\n"
                            "      \"task\" : \"=1+1\",\n"
                            "      \"uploaded\" : true\n"
                            "    },\n"
                            "    {\n"
                            "      \"client\" : \"\",\n"
                            "      \"computer\" : \"Studio Mac\",\n"
                            "      \"durationHours\" : 0,\n"
                            "      \"durationSeconds\" : 0,\n"
                            "      \"endedAt\" : \"2026-03-02T12:00:00Z\",\n"
                            "      \"id\" : \"00000000-0000-4000-8000-000000000002\",\n"
                            "      \"note\" : \"a\\r\\nb\",\n"
                            "      \"pausedSeconds\" : 0,\n"
                            "      \"projectName\" : \"Admin\",\n"
                            "      \"startedAt\" : \"2026-03-02T12:00:00Z\",\n"
                            "      \"task\" : \"\",\n"
                            "      \"uploaded\" : false\n"
                            "    },\n"
                            "    {\n"
                            "      \"client\" : \"-5 Acme\",\n"
                            "      \"computer\" : \"@home\",\n"
                            "      \"durationHours\" : 0,\n"
                            "      \"durationSeconds\" : 0,\n"
                            "      \"endedAt\" : \"2026-03-03T09:00:00Z\",\n"
                            "      \"id\" : \"00000000-0000-4000-8000-000000000003\",\n"
                            "      \"note\" : \"say \\\"hi\\\"\",\n"
                            "      \"pausedSeconds\" : -31,\n"
                            "      \"projectName\" : \"Website\",\n"
                            "      \"startedAt\" : \"2026-03-03T10:00:00Z\",\n"
                            "      \"task\" : \"\",\n"
                            "      \"uploaded\" : false\n"
                            "    },\n"
                            "    {\n"
                            "      \"client\" : \"Acme\",\n"
                            "      \"computer\" : \"Studio Mac\",\n"
                            "      \"durationHours\" : 0.97,\n"
                            "      \"durationSeconds\" : 3480,\n"
                            "      \"id\" : \"00000000-0000-4000-8000-000000000004\",\n"
                            "      \"note\" : \"\",\n"
                            "      \"pausedSeconds\" : 3720,\n"
                            "      \"projectName\" : \"Website\",\n"
                            "      \"projectNumber\" : \"P-1\",\n"
                            "      \"startedAt\" : \"2026-03-04T08:00:00Z\",\n"
                            "      \"task\" : \"Design\",\n"
                            "      \"uploaded\" : false\n"
                            "    }\n"
                            "  ],\n"
                            "  \"entryCount\" : 4,\n"
                            "  \"exportedAt\" : \"2026-03-04T10:00:00Z\",\n"
                            "  \"version\" : 1\n"
                            "}";
    // Holds references to the two arrays above rather than copies, so those must outlive the loop.
    const struct {
        Format format;
        const QByteArray& bytes;
    } cases[] = {{Format::csv, csv}, {Format::json, json}};
    for (const auto& c : cases) {
        SCOPED_TRACE(EntryExporter::rawValue(c.format).toStdString());
        const QString file = target + u'.' + EntryExporter::fileExtension(c.format);
        answer(file);
        run(model->exportSessions(ExportScope::everything, c.format));
        EXPECT_EQ(readFile(file), c.bytes);
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->text, QStringLiteral("Exported 4 sessions."));
    }
}

TEST_F(ExportTest, AnEmptyDayShowsNoPanel) {
    // Gives the store a session on the next day, so the test tells an empty day apart from an
    // empty store.
    TimeEntry tomorrow = onShownDay(1, 9);
    tomorrow.startedAt += kDay;
    *tomorrow.endedAt += kDay;
    model->store()->save(tomorrow);

    run(model->exportSessions(ExportScope::day, Format::csv));

    EXPECT_TRUE(computer.dialogs->requests.empty());
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::info);
    EXPECT_EQ(model->status()->text, QStringLiteral("Nothing to export."));
}

TEST_F(ExportTest, CancellingThePanelWritesAndSaysNothing) {
    model->store()->save(onShownDay(1, 9));
    run(model->exportSessions(ExportScope::day, Format::csv)); // no answer queued: cancel

    EXPECT_EQ(computer.dialogs->requests.size(), 1u);
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_TRUE(computer.workspace->revealed.empty());
    // SetUp made this folder, so an empty listing means that the export left nothing in it, not
    // even an unfinished file.
    EXPECT_TRUE(QDir(computer.root.filePath(QStringLiteral("out"))).isEmpty());
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsReportedAndNotShown) {
    model->store()->save(onShownDay(1, 9));
    answer(computer.root.filePath(QStringLiteral("missing/folder/export.csv")));

    run(model->exportSessions(ExportScope::day, Format::csv));

    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    // Compares the beginning up to the missing folder and leaves open how the message goes on from
    // there.
    EXPECT_THAT(
        model->status()->text.toStdString(),
        ::testing::StartsWith("Could not write " +
                              computer.root.filePath(QStringLiteral("missing")).toStdString()));
    EXPECT_TRUE(model->status()->undoableDeletions.isEmpty());
    EXPECT_TRUE(computer.workspace->revealed.empty());
}

// A disk that fills up midway: the message names the cause, the file that was there stays as
// it was, and nothing is shown in the file manager.
TEST_F(ExportTest, AFullDiskIsNamedAndTheFileThereStays) {
    model->store()->saveAll({onShownDay(1, 9), onShownDay(2, 11)});
    const QString good = target + QStringLiteral(".csv");
    {
        // The braces around this block close the file, and so flush it, before the exports begin.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the good file");
    }
    struct Case {
        ExportScope scope;
        Format format;
        long long room;
    };
    for (const Case& c :
         {Case{ExportScope::day, Format::csv, 0}, Case{ExportScope::everything, Format::csv, 100},
          Case{ExportScope::everything, Format::json, 700}}) {
        SCOPED_TRACE(c.room);
        answer(good);
        // Lives until the end of the pass, so it covers the whole export and each case gets a new
        // one with its own room. The answer is queued before it is made.
        const FullDisk full({.room = c.room});
        run(model->exportSessions(c.scope, c.format));

        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
        EXPECT_EQ(model->status()->text,
                  QStringLiteral("Could not write %1: No space left on device.").arg(good));
        EXPECT_EQ(readFile(good), QByteArray("the good file"));
        // Lists the whole folder, so a partly written helper file left beside the good one would
        // also fail the test.
        EXPECT_EQ(QDir(computer.root.filePath(QStringLiteral("out"))).entryList(QDir::Files),
                  QStringList{QStringLiteral("export.csv")});
        EXPECT_TRUE(computer.workspace->revealed.empty());
    }
}

} // namespace
