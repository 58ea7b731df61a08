/*
 * Checks how time records are totalled, grouped, searched and written out as CSV, on small lists
 * whose results can be worked out by hand. Records and periods are built in one fixed zone and
 * calendar, so a day means the same in the input and in the expected value. A Snapshot picks the
 * records of a week, month or year, and the grouping functions sum what they are given. Later
 * tests take the same selection as Rows, which point into the snapshot's own list, and compare
 * them with copied records, also after edits.
 */
#include "common/StudioTestSupport.h"

#include "report/StudioHours.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vok;
using namespace vok::studiotest;
using Kind = TimesheetPeriod::Kind;
using Record = StudioHours::Record;
using Snapshot = StudioHours::Snapshot;

namespace {

const QTimeZone kTotalsZone = amsterdam();
const Calendar kTotalsCalendar = isoIn(kTotalsZone);

// The day goes through the same at() call as the days in the expected buckets, so the two compare
// equal to the instant. Task, note and computer are left for the test to set.
Record totalsRecord(const char* id, const QDate& day, double seconds,
                    const QString& person = "Sam") {
    Record r;
    r.id = QString::fromLatin1(id);
    r.person = person;
    r.day = at(kTotalsZone, day.year(), day.month(), day.day());
    r.seconds = seconds;
    return r;
}

// Works on its own copy and replaces all three fields, so a record that already has a project can
// be given another. isInternal is left as it was.
Record project(Record r, const QString& number, const QString& client, const QString& name) {
    r.projectNumber = number;
    r.clientName = client;
    r.projectName = name;
    return r;
}

Record internal(Record r, const QString& description) {
    r.isInternal = true;
    r.projectName = description;
    return r;
}

// Any day inside a period names it: 5 March 2025 gives the week from Monday 3 March, or the whole
// year from 1 January.
TimesheetPeriod totalsPeriod(Kind kind, int y, int m, int d) {
    return TimesheetPeriod(kind, at(kTotalsZone, y, m, d, 12), kTotalsCalendar);
}

QStringList idsOf(const QList<Record>& records) {
    QStringList ids;
    for (const Record& r : records)
        ids << r.id;
    return ids;
}

QStringList titles(const QList<StudioHours::Total>& totals) {
    QStringList result;
    for (const auto& total : totals)
        result << total.title;
    return result;
}

} // namespace

TEST(StudioTotals, AnEmptySnapshotStillHasItsBuckets) {
    Snapshot snapshot;
    snapshot.people = QStringList{"Ann", "Sam"};
    const TimesheetPeriod march = totalsPeriod(Kind::month, 2025, 3, 1);
    EXPECT_TRUE(snapshot.isEmpty());
    EXPECT_EQ(snapshot.totalSeconds(), 0);
    EXPECT_TRUE(Snapshot::byPerson(snapshot.records).isEmpty());
    EXPECT_TRUE(snapshot.byClient(march).isEmpty());
    EXPECT_EQ(snapshot.peopleWithNothing(march, kTotalsCalendar), snapshot.people);
    // Days without work get a bucket too, so the size follows the calendar alone: 31 for March, 29
    // for February in the leap year 2024.
    EXPECT_EQ(snapshot.byDay(march, kTotalsCalendar).size(), 31);
    EXPECT_EQ(snapshot.byDay(totalsPeriod(Kind::month, 2024, 2, 1), kTotalsCalendar).size(), 29);
    EXPECT_EQ(snapshot.byDay(totalsPeriod(Kind::week, 2025, 3, 5), kTotalsCalendar).size(), 7);
    // A year is split by month, so each of its 12 buckets starts on the first of a month.
    const auto year = snapshot.byDay(totalsPeriod(Kind::year, 2025, 3, 5), kTotalsCalendar);
    ASSERT_EQ(year.size(), 12);
    EXPECT_EQ(year[0], (StudioHours::Bucket{at(kTotalsZone, 2025, 1, 1), 0}));
    EXPECT_EQ(year[11].day, at(kTotalsZone, 2025, 12, 1));
}

TEST(StudioTotals, BucketsByDayAcrossAClockChangeAndByMonth) {
    // The clocks go forward on 30 March 2025, so that Sunday has 23 hours and the week is an hour
    // short of 7 times 24. Records b and c share it, for 100 + 20 = 120 seconds, and d lies
    // outside the week.
    const QList<Record> records{
        totalsRecord("a", QDate(2025, 3, 24), 60), totalsRecord("b", QDate(2025, 3, 30), 100),
        totalsRecord("c", QDate(2025, 3, 30), 20), totalsRecord("d", QDate(2025, 4, 7), 999)};
    const auto week =
        Snapshot::buckets(totalsPeriod(Kind::week, 2025, 3, 26), records, kTotalsCalendar);
    ASSERT_EQ(week.size(), 7);
    EXPECT_EQ(week[0], (StudioHours::Bucket{at(kTotalsZone, 2025, 3, 24), 60}));
    EXPECT_EQ(week[6], (StudioHours::Bucket{at(kTotalsZone, 2025, 3, 30), 120}));
    const auto year =
        Snapshot::buckets(totalsPeriod(Kind::year, 2025, 1, 1), records, kTotalsCalendar);
    EXPECT_EQ(year[2].seconds, 180);
    EXPECT_EQ(year[3], (StudioHours::Bucket{at(kTotalsZone, 2025, 4, 1), 999}));
}

TEST(StudioTotals, PeriodsAndPeopleWithNothing) {
    Snapshot snapshot;
    // Names are compared with their case, so the record of Anna de Vries does not count for anna
    // de vries. Kim's only record is on 1 April, a day too late for March.
    snapshot.people = QStringList{"anna de vries", "Kim", "Sam"};
    snapshot.records = {totalsRecord("a", QDate(2025, 3, 3), 60, "Anna de Vries"),
                        totalsRecord("b", QDate(2025, 3, 31), 60, "Sam"),
                        totalsRecord("c", QDate(2025, 4, 1), 60, "Kim")};
    const TimesheetPeriod march = totalsPeriod(Kind::month, 2025, 3, 1);
    EXPECT_EQ(idsOf(snapshot.recordsIn(march, kTotalsCalendar)), (QStringList{"a", "b"}));
    EXPECT_EQ(snapshot.peopleWithNothing(march, kTotalsCalendar),
              (QStringList{"anna de vries", "Kim"}));
    // The totals take in the whole snapshot, not just March: 3 times 60 is 180 seconds, and 180 /
    // 3600 is 0.05 hours.
    EXPECT_EQ(snapshot.totalSeconds(), 180);
    EXPECT_EQ(snapshot.totalHours(), 0.05);
}

TEST(StudioTotals, SearchIgnoresCaseDiacriticsAndWidthButNotTheTask) {
    Snapshot snapshot;
    Record r1 =
        project(totalsRecord("1", QDate(2025, 3, 3), 60), "2025-014", "ACME Ltd.", "Website");
    Record r2 = project(totalsRecord("2", QDate(2025, 3, 4), 60), "", "\u00C1cme", "Logo");
    Record r3 = internal(totalsRecord("3", QDate(2025, 3, 5), 60, "Kim"), "Admin");
    r3.task = QStringLiteral("Review");
    Record r4 = project(totalsRecord("4", QDate(2025, 3, 6), 60), "7", "Other", "Stra\u00DFe");
    r4.computer = QStringLiteral("Studio-iMac");
    Record r5 = project(totalsRecord("5", QDate(2025, 4, 6), 60), "8", "Acme", "Later");
    snapshot.records = {r1, r2, r3, r4, r5};
    const TimesheetPeriod march = totalsPeriod(Kind::month, 2025, 3, 1);
    const auto search = [&](const QString& query) {
        return idsOf(snapshot.recordsIn(march, query, kTotalsCalendar));
    };
    EXPECT_EQ(search(QStringLiteral(" \n\t")), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(search(QStringLiteral("acme")), (QStringList{"1", "2"}));
    EXPECT_EQ(search(QStringLiteral("\uFF21CME")), (QStringList{"1", "2"}));
    // No text field of record 3 holds this word; it is found through isInternal.
    EXPECT_EQ(search(QStringLiteral("INTERNAL")), QStringList{"3"});
    EXPECT_EQ(search(QStringLiteral("review")), QStringList());
    EXPECT_EQ(search(QStringLiteral("imac")), QStringList{"4"});
    EXPECT_EQ(search(QStringLiteral("STRASSE")), QStringList{"4"});
    EXPECT_EQ(search(QStringLiteral("kim")), QStringList{"3"});
    // Record 2 has a client ending in me and a project starting with L. Were the fields joined
    // with a null character for searching, this query would span the two, so it has to find
    // nothing.
    EXPECT_EQ(search(QStringLiteral("me\u0000L")), QStringList()) << "no match across fields";
    EXPECT_EQ(search(QStringLiteral("site")), QStringList{"1"});

    // The index follows a changed copy.
    Snapshot copy = snapshot;
    // The searches above have already run on the original, so a copy that went on using an index
    // built from the old notes would miss this one.
    copy.records[0].note = QStringLiteral("zebra");
    EXPECT_EQ(idsOf(copy.recordsIn(march, QStringLiteral("zebra"), kTotalsCalendar)),
              QStringList{"1"});
    EXPECT_EQ(search(QStringLiteral("zebra")), QStringList());
}

TEST(StudioTotals, ClientsAreTitledByTheirCommonestSpelling) {
    const QList<Record> records{
        project(totalsRecord("1", QDate(2025, 3, 1), 10), "1", "Acme", "A"),
        project(totalsRecord("2", QDate(2025, 2, 1), 10), "2", "Acme ", "B"),
        project(totalsRecord("3", QDate(2025, 2, 1), 10), "1", "Acme", "A"),
        project(totalsRecord("4", QDate(2025, 3, 5), 10), "1", "ACME", "A"),
        project(totalsRecord("5", QDate(2025, 3, 2), 10), "1", "ACME", "A"),
        project(totalsRecord("6", QDate(2025, 3, 2), 10), "1", "  ACME", "A"),
        project(totalsRecord("7", QDate(2025, 3, 2), 10), "1", "", "A"),
        internal(totalsRecord("8", QDate(2025, 3, 2), 5), "Admin"),
    };
    const auto totals = Snapshot::byClient(records);
    ASSERT_EQ(totals.size(), 3);
    // Without case and outer spaces, records 1 to 6 are one client. Trimmed, Acme and ACME occur
    // three times each, and the tie goes to the spelling used last: ACME on 5 March against Acme
    // on 1 March.
    EXPECT_EQ(totals[0], (StudioHours::Total{"acme", "ACME", "2 projects", 60, 6}));
    // Internal time keeps its own group; without client names both read "No client".
    EXPECT_EQ(totals[1], (StudioHours::Total{"\u2022no-client", "No client", "1 project", 10, 1}));
    EXPECT_EQ(totals[2], (StudioHours::Total{"Internal", "No client", "1 project", 5, 1}));

    // Client names met only on internal time make no group of their own.
    Record labelled = internal(totalsRecord("9", QDate(2025, 3, 2), 5), "Admin");
    labelled.clientName = QStringLiteral("Studio");
    // The internal group takes the one client name found in it, and the record without a client
    // does not compete. Its 5 + 5 = 10 seconds are two records but one project.
    EXPECT_EQ(Snapshot::byClient({records[0], records[7], labelled}),
              (QList<StudioHours::Total>{{"acme", "Acme", "1 project", 10, 1},
                                         {"Internal", "Studio", "1 project", 10, 2}}));

    // Equal counts and days: the first in standard order.
    const QList<Record> tie{project(totalsRecord("1", QDate(2025, 3, 1), 10), "1", "acme", "A"),
                            project(totalsRecord("2", QDate(2025, 3, 1), 10), "1", "Acme", "A")};
    EXPECT_EQ(StudioHours::spelling(tie, &Record::clientName, "x"), QStringLiteral("Acme"));
    EXPECT_EQ(StudioHours::spelling({}, &Record::clientName, "fallback"),
              QStringLiteral("fallback"));
}

TEST(StudioTotals, ProjectsTasksAndPeople) {
    Record plain =
        project(totalsRecord("1", QDate(2025, 3, 1), 3600), "2025-014", "Acme", "Website");
    plain.task = QStringLiteral("Review");
    // The task differs in case and by a trailing space but still joins Review, for 3600 + 3600 =
    // 7200 seconds. The person differs in case alone and yet becomes a group apart.
    Record loose = project(totalsRecord("2", QDate(2025, 3, 1), 3600, "sam"), "", "", "Sketches");
    loose.task = QStringLiteral("review ");
    Record noClient = project(totalsRecord("3", QDate(2025, 3, 1), 1800), "10", "", "Poster");
    Record admin = internal(totalsRecord("4", QDate(2025, 3, 1), 900), "Admin");
    const QList<Record> records{plain, loose, noClient, admin};

    // A project without a number is keyed by its name behind a bullet, and internal time by a
    // fixed word behind one, which keeps them apart from plain numbers. The client comes before
    // the name only when there is one, as with Website but not with Poster.
    EXPECT_EQ(Snapshot::byProject(records),
              (QList<StudioHours::Total>{
                  {"2025-014", "2025-014", "Acme \u00B7 Website", 3600, 1},
                  {"\u2022Sketches", "no number", "Sketches", 3600, 1},
                  {"10", "10", "Poster", 1800, 1},
                  {"\u2022internal", "Internal", "Time that belongs to no project", 900, 1}}));
    EXPECT_EQ(Snapshot::byTask(records),
              (QList<StudioHours::Total>{{"review", "Review", "2 projects", 7200, 2},
                                         {"\u2022no-task", "No task", "2 projects", 2700, 2}}));
    EXPECT_EQ(Snapshot::byPerson(records),
              (QList<StudioHours::Total>{{"Sam", "Sam", "3 projects", 6300, 3},
                                         {"sam", "sam", "1 project", 3600, 1}}));

    const QList<Record> numbered{
        project(totalsRecord("1", QDate(2025, 3, 1), 3600), "x", "", "Project 10"),
        project(totalsRecord("2", QDate(2025, 3, 1), 3600), "y", "", "Project 2")};
    // The second call to project moves the names into the client field. With equal seconds the
    // titles decide, and numbers in them compare by value; character by character, 10 would come
    // before 2.
    EXPECT_EQ(titles(Snapshot::byClient({project(numbered[0], "", "Project 10", ""),
                                         project(numbered[1], "", "Project 2", "")})),
              (QStringList{"Project 2", "Project 10"}));
}

TEST(StudioCsv, RendersGuardedSortedLinesAndATotal) {
    Record bob = project(totalsRecord("b1", QDate(2025, 3, 4), 5400.5, "Bob"), "", "Acme", "Web");
    // A cell that starts with a minus or equals sign gets an apostrophe in front, so that a
    // spreadsheet takes it as text and not as a formula.
    bob.note = QStringLiteral("- bullet");
    Record alice =
        project(totalsRecord("a1", QDate(2025, 3, 4), 5399.5, "alice"), "7", "=A,B", "Logo");
    alice.person = QStringLiteral("al\"ice");
    Record early = totalsRecord("e1", QDate(2025, 3, 3), 450, "Zed");
    early.isInternal = true;
    // These two differ only in their ids and are passed in as z2, z1. They come out that way too:
    // lines that tie keep the order of the input.
    Record sameA = totalsRecord("z1", QDate(2025, 3, 5), 20, "Sam");
    Record sameB = totalsRecord("z2", QDate(2025, 3, 5), 20, "Sam");
    const QString text = StudioHours::csv({sameB, alice, bob, sameA, early}, kTotalsZone);
    // The total is taken from the unrounded seconds: 5400.5 + 5399.5 + 450 + 20 + 20 = 11290,
    // whereas the written column adds up to 11291, because both halves round up.
    EXPECT_EQ(text,
              QStringLiteral("id,date,hours,duration_seconds,project_number,client,project_name,"
                             "internal,task,note,who,computer\n"
                             "e1,2025-03-03,0.12,450,,,,yes,,,Zed,\n"
                             "b1,2025-03-04,1.50,5401,,Acme,Web,no,,'- bullet,Bob,\n"
                             "a1,2025-03-04,1.50,5400,7,\"'=A,B\",Logo,no,,,\"al\"\"ice\",\n"
                             "z2,2025-03-05,0.01,20,,,,no,,,Sam,\n"
                             "z1,2025-03-05,0.01,20,,,,no,,,Sam,\n"
                             ",TOTAL,3.14,11290,,,,,,,,\n"));
    EXPECT_EQ(StudioHours::csv({}, kTotalsZone),
              QStringLiteral("id,date,hours,duration_seconds,project_number,client,project_name,"
                             "internal,task,note,who,computer\n,TOTAL,0.00,0,,,,,,,,\n"));
    EXPECT_TRUE(StudioHours::csv({sameA, sameB}, kTotalsZone).endsWith(",TOTAL,0.01,40,,,,,,,,\n"));
    // 30 December 2025 falls in the week of Thursday 1 January 2026, which is week 1 of 2026 by
    // ISO rules. The name takes the year of the week, not that of the day.
    EXPECT_EQ(StudioHours::fileName(totalsPeriod(Kind::week, 2025, 12, 30), kTotalsCalendar),
              QStringLiteral("vok-2026-W01-studio.csv"));
}

TEST(StudioTotals, RowsAreTheSnapshotsOwnRecordsAndOutliveItsEdits) {
    Snapshot snapshot;
    snapshot.records = {project(totalsRecord("1", QDate(2025, 3, 3), 60), "1", "Acme", "Site"),
                        project(totalsRecord("2", QDate(2025, 3, 4), 60), "2", "Other", "Logo"),
                        project(totalsRecord("3", QDate(2025, 4, 1), 60), "3", "Acme", "Later")};
    const TimesheetPeriod march = totalsPeriod(Kind::month, 2025, 3, 1);
    for (const QString query : {"", "acme", "zzz", "  "}) {
        const StudioHours::Rows rows = snapshot.rowsIn(march, query, kTotalsCalendar);
        EXPECT_EQ(idsOf(rows.toList()), idsOf(snapshot.recordsIn(march, query, kTotalsCalendar)))
            << query.toStdString();
        // A row must lie inside the snapshot's own array, which shows that it is no copy.
        // constData is used because plain data() can give a shared list new storage and so move
        // it.
        for (const Record& row : rows)
            EXPECT_TRUE(&row >= snapshot.records.constData() &&
                        &row < snapshot.records.constData() + snapshot.records.size());
    }

    const StudioHours::Rows all(snapshot.records);
    EXPECT_EQ(&all[0], snapshot.records.constData());
    const StudioHours::Rows rows = snapshot.rowsIn(march, QStringLiteral("acme"), kTotalsCalendar);
    // Qt lists are shared until written to, so this write gives the snapshot a new array and
    // leaves the old one to the rows, which keep record 1 with its empty note.
    snapshot.records[0].note = QStringLiteral("edited");
    snapshot.records.clear();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, QStringLiteral("1"));
    EXPECT_TRUE(rows[0].note.isEmpty());
}

TEST(StudioTotals, ProjectsAreCountedByTheirKeys) {
    const Record base = totalsRecord("r", QDate(2025, 3, 3), 60);
    // In the second case a number written as a bullet plus Site equals the key of an unnumbered
    // project named Site. In the third, all three records arrive at the key of internal time. In
    // the last, number 7 is one project whatever its client and name, and the unnumbered project
    // called 7 is a second.
    const struct {
        QList<Record> records;
        qsizetype projects;
    } cases[] = {
        {{}, 0},
        {{project(base, "\u2022Site", "", ""), project(base, "", "", "Site")}, 1},
        {{project(base, "\u2022internal", "", ""), internal(base, "Admin"),
          project(base, "", "", "internal")},
         1},
        {{project(base, "7", "A", "x"), project(base, "7", "B", "y"), project(base, "", "", "7")},
         2},
    };
    for (const auto& c : cases) {
        QSet<QString> keys;
        for (const Record& r : c.records)
            keys.insert(r.projectKey());
        EXPECT_EQ(Snapshot::projectCount(c.records), c.projects);
        EXPECT_EQ(keys.size(), c.projects) << "the keys agree";
    }
}

TEST(StudioTotals, SharedRowsGroupAsTheirRecordsDoAndFollowEdits) {
    Snapshot snapshot;
    snapshot.records = {
        project(totalsRecord("1", QDate(2025, 3, 3), 60, "Ann"), "1", "Acme", "Site"),
        project(totalsRecord("2", QDate(2025, 3, 4), 30, "Kim"), "2", "Other", "Logo"),
        project(totalsRecord("3", QDate(2025, 3, 4), 20, "Ann"), "", "Acme", "Sketches"),
        internal(totalsRecord("4", QDate(2025, 3, 5), 10, "Sam"), "Admin"),
        project(totalsRecord("5", QDate(2025, 4, 1), 90, "Zoe"), "3", "Acme", "Later")};
    const TimesheetPeriod march = totalsPeriod(Kind::month, 2025, 3, 1);
    // Groups one selection twice, through rows that share the snapshot's list and through copied
    // records. The rows end with the call, so none hold the list when the snapshot is edited
    // further down.
    const auto expectSame = [&](const Snapshot& s, const QString& query) {
        const StudioHours::Rows rows = s.rowsIn(march, query, kTotalsCalendar);
        const QList<Record> copied = s.recordsIn(march, query, kTotalsCalendar);
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(Snapshot::byPerson(rows), Snapshot::byPerson(copied));
        EXPECT_EQ(Snapshot::byProject(rows), Snapshot::byProject(copied));
        EXPECT_EQ(Snapshot::byClient(rows), Snapshot::byClient(copied));
        EXPECT_EQ(Snapshot::peopleCount(rows), Snapshot::peopleCount(copied));
        EXPECT_EQ(Snapshot::projectCount(rows), Snapshot::projectCount(copied));
    };
    for (const QString query : {"", "acme", "kim", "internal", "zzz"})
        expectSame(snapshot, query);
    EXPECT_EQ(Snapshot::peopleCount(snapshot.rowsIn(march, "acme", kTotalsCalendar)), 1);
    EXPECT_EQ(Snapshot::projectCount(snapshot.rowsIn(march, "", kTotalsCalendar)), 4);

    // Edited in place once no rows hold the records, and edited in a copy.
    snapshot.records[1].person = QStringLiteral("Ann");
    // With record 2 moved to Ann and number 1, March has Ann and Sam, and number 1, Sketches and
    // internal time. Answers kept from before the edit would still say 3 people and 4 projects.
    snapshot.records[1].projectNumber = QStringLiteral("1");
    EXPECT_EQ(Snapshot::peopleCount(snapshot.rowsIn(march, "", kTotalsCalendar)), 2);
    EXPECT_EQ(Snapshot::projectCount(snapshot.rowsIn(march, "", kTotalsCalendar)), 3);
    Snapshot copy = snapshot;
    copy.records[3].person = QStringLiteral("Ann");
    for (const QString query : {"", "ann"}) {
        expectSame(snapshot, query);
        expectSame(copy, query);
    }
    EXPECT_EQ(Snapshot::peopleCount(copy.rowsIn(march, "", kTotalsCalendar)), 1);
    EXPECT_EQ(Snapshot::peopleCount(snapshot.rowsIn(march, "", kTotalsCalendar)), 2);
}
