/*
 * Tests how the contents of an hours archive are compared with a store and then brought into it.
 * ImportPlan::make() sorts projects into same, different and new, and sessions into new, already
 * here and clashing; ImportPlan::apply() then writes what the choices allow and reports counts.
 * apply() takes the plan together with the archive it was made from, and the store may have
 * changed between the two calls. One test checks the sorting against a simple model on random
 * data, and another makes every write fail in turn to show that an import happens wholly or not at
 * all.
 */
#include "export/ImportPlan.h"
#include "Sessions.h"
#include "common/Printers.h"
#include "common/Records.h"
#include "model/TaskList.h"
#include "store/EntryStore.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vok {
namespace {

using test::ids;
using test::project;
using testing::at;
using testing::session;

class ImportPlanTest : public ::testing::Test {
protected:
    HoursArchive archive(QList<Project> projects, QList<TimeEntry> entries,
                         std::optional<TaskList> tasks = std::nullopt) {
        // Built with an empty session list, because the constructor would drop the open sessions
        // that several tests depend on. The list is assigned afterwards.
        HoursArchive a(QStringLiteral("Studio"), QStringLiteral("Their Mac"), std::move(projects),
                       {}, std::move(tasks), at("2024-03-08T00:00:00Z"));
        a.entries = std::move(entries); // as read from a file: open sessions stay
        return a;
    }

    ScopedClock clock{at("2024-03-08T12:00:00Z")};
    // Members are initialised in the order they are declared, so the clock is in place before the
    // store is created. Each test gets an empty store, since GoogleTest makes a new fixture object
    // for it.
    std::unique_ptr<EntryStore> store = EntryStore::inMemory();
};

TEST_F(ImportPlanTest, ProjectsCompareByNormalNumberNameAndClient) {
    // Differs from its counterpart in the archive by lower case, a trailing blank and the active
    // flag. None of these makes it a different project.
    store->addManualProject(
        project({.serial = "p-7 ", .name = "Site", .clientName = "Acme", .isActive = false}));
    store->addManualProject(project({.serial = "Q-1", .name = "Old", .clientName = "Beta"}));
    store->addManualProject(project({.serial = " ", .name = "Blank", .clientName = ""}));
    const Project sameButActive =
        project({.serial = "P-7", .name = "Site", .clientName = "Acme", .isActive = true});
    const Project otherClient = project({.serial = "q-1", .name = "Old", .clientName = "Gamma"});
    const Project emptySerial = project({.serial = "", .name = "Nothing", .clientName = ""});
    const Project blankSerial = project({.serial = "  ", .name = "Blank", .clientName = ""});
    const Project fresh = project({.serial = "R-2", .name = "New", .clientName = "Delta"});

    // Of the five incoming projects, two are the same, one differs and one is new. The one with
    // the empty number and the name Nothing appears in none of the three results.
    const ImportPlan plan = ImportPlan::make(
        archive({sameButActive, otherClient, emptySerial, blankSerial, fresh}, {}), *store);
    EXPECT_EQ(plan.sameProjects, 2); // P-7 and the blank number
    ASSERT_EQ(plan.differences.size(), 1);
    EXPECT_EQ(plan.differences[0].incoming, otherClient);
    // The archive spells the number q-1. The id of a difference is the number as stored here, not
    // as it came in.
    EXPECT_EQ(plan.differences[0].id(), QStringLiteral("Q-1"));
    EXPECT_EQ(plan.newProjects, QList<Project>{fresh});
    EXPECT_TRUE(plan.newEntries.isEmpty());
    EXPECT_TRUE(plan.alreadyHere.isEmpty());
    EXPECT_TRUE(plan.clashes.isEmpty());
    EXPECT_FALSE(plan.isEmpty());
}

TEST_F(ImportPlanTest, DifferenceIdKeepsTheLocalSerialAsStored) {
    store->addManualProject(project({.serial = "p-7 ", .name = "Site", .clientName = "Acme"}));
    const ImportPlan plan = ImportPlan::make(
        archive({project({.serial = "P-7", .name = "Site", .clientName = "Other"})}, {}), *store);
    ASSERT_EQ(plan.differences.size(), 1);
    // Numbers are matched in a normal form, yet the id keeps the stored text with its lower case
    // and trailing blank. Returning the normal form would give P-7, which is not how the row is
    // stored.
    EXPECT_EQ(plan.differences[0].id(), QStringLiteral("p-7 "));
}

TEST_F(ImportPlanTest, NumbersNamesAndClientsCompareByCanonicalEquivalence) {
    // Precomposed here, decomposed in the archive: the same texts.
    store->addManualProject(
        project({.serial = "P-\u00C9", .name = "Caf\u00E9", .clientName = "Zo\u00EB"}));
    store->addManualProject(
        project({.serial = "P-1", .name = "R\u00E9sum\u00E9", .clientName = "Acme"}));
    // The first number differs in case and in composition at once: a capital U+00C9 here against a
    // small e with a combining accent there. The normal form therefore has to handle both
    // together.
    const ImportPlan plan = ImportPlan::make(
        archive({project({.serial = "p-e\u0301", .name = "Cafe\u0301", .clientName = "Zoe\u0308"}),
                 project({.serial = "P-1", .name = "Re\u0301sume\u0301", .clientName = "Acme"})},
                {}),
        *store);
    EXPECT_EQ(plan.sameProjects, 2);
    EXPECT_TRUE(plan.newProjects.isEmpty());
    EXPECT_TRUE(plan.differences.isEmpty());
}

TEST_F(ImportPlanTest, SessionsSortIntoNewAlreadyHereAndClashes) {
    TimeEntry deletedHere = session("0A1B2C3D-0000-4000-8000-000000000001", "2024-03-01T08:00:00Z",
                                    "2024-03-01T09:00:00Z");
    store->save(deletedHere);
    // Deleting must leave the id known to the store. Otherwise the archive's copy would count as
    // new, and the import would bring back a session the user had removed.
    store->deleteEntry(deletedHere.id);
    store->save(session("0A1B2C3D-0000-4000-8000-0000000000A1", "2024-03-05T11:00:00Z",
                        "2024-03-05T12:00:00Z"));
    store->save(session("0A1B2C3D-0000-4000-8000-0000000000A2", "2024-03-06T10:59:00Z",
                        "2024-03-06T12:00:00Z"));
    store->save(session("0A1B2C3D-0000-4000-8000-0000000000A3", "2024-03-06T10:30:00Z",
                        "2024-03-06T10:45:00Z"));
    store->save(session("0A1B2C3D-0000-4000-8000-0000000000A4", "2024-03-07T09:00:00Z",
                        nullptr)); // running: never clashes

    // Ends at 11:00, exactly when a stored session starts. Touching ends do not overlap, so this
    // one is new.
    const TimeEntry touching = session("0A1B2C3D-0000-4000-8000-000000000002",
                                       "2024-03-05T10:00:00Z", "2024-03-05T11:00:00Z");
    // Runs from 10:00 to 11:00 and meets two stored sessions: one that starts at 10:59, sharing a
    // single minute, and one that lies wholly inside it.
    const TimeEntry overlapping = session("0A1B2C3D-0000-4000-8000-000000000003",
                                          "2024-03-06T10:00:00Z", "2024-03-06T11:00:00Z");
    const TimeEntry overRunning = session("0A1B2C3D-0000-4000-8000-000000000004",
                                          "2024-03-07T10:00:00Z", "2024-03-07T11:00:00Z");
    // Overlaps a stored session, but without an end it goes into none of the plan's lists.
    const TimeEntry open =
        session("0A1B2C3D-0000-4000-8000-000000000005", "2024-03-06T10:10:00Z", nullptr);
    TimeEntry sameAsDeleted = deletedHere;
    // The id alone decides that a session is already here. A changed note neither makes it new nor
    // turns it into an update.
    sameAsDeleted.note = QStringLiteral("changed elsewhere");

    const ImportPlan plan = ImportPlan::make(
        archive({}, {overRunning, overlapping, open, sameAsDeleted, touching}), *store);
    // The archive lists the session of 7 March first. The plan puts its sessions in order of
    // start, so the one of 5 March leads.
    EXPECT_EQ(ids(plan.newEntries.entries.toList()), (QStringList{touching.id, overRunning.id}));
    EXPECT_EQ(plan.alreadyHere.entries, QList<TimeEntry>{sameAsDeleted});
    ASSERT_EQ(plan.clashes.size(), 1);
    EXPECT_EQ(plan.clashes[0].id(), overlapping.id);
    // Latest start first: 10:59 before 10:30.
    EXPECT_EQ(ids(plan.clashes[0].existing),
              (QStringList{QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000A2"),
                           QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000A3")}));
    EXPECT_EQ(plan.newEntries.seconds(), 2 * 3600);
    EXPECT_EQ(plan.newEntries.count(), 2);
}

TEST_F(ImportPlanTest, OnlyTheWindowIsSearchedForClashes) {
    // Starts 86,400 s and one second before the earliest incoming start: outside the window,
    // however long it runs.
    store->save(session("0A1B2C3D-0000-4000-8000-0000000000A1", "2024-03-04T09:59:59Z",
                        "2024-03-06T00:00:00Z"));
    // Starts exactly 86,400 seconds before the incoming session at 10:00 on 5 March, so the window
    // includes its lower bound. It ends at 10:30 and overlaps by half an hour.
    store->save(session("0A1B2C3D-0000-4000-8000-0000000000A2", "2024-03-04T10:00:00Z",
                        "2024-03-05T10:30:00Z"));
    const TimeEntry incoming = session("0A1B2C3D-0000-4000-8000-000000000001",
                                       "2024-03-05T10:00:00Z", "2024-03-05T11:00:00Z");
    const ImportPlan plan = ImportPlan::make(archive({}, {incoming}), *store);
    ASSERT_EQ(plan.clashes.size(), 1);
    // The other stored session covers the incoming one completely and is still not listed, because
    // the window goes by start time.
    EXPECT_EQ(ids(plan.clashes[0].existing),
              QStringList{QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000A2")});
}

TEST_F(ImportPlanTest, ARepeatedIdInTheArchiveIsBroughtInOnce) {
    const TimeEntry first = session("0A1B2C3D-0000-4000-8000-000000000001", "2024-03-05T10:00:00Z",
                                    "2024-03-05T11:00:00Z");
    TimeEntry again = first;
    again.startedAt = at("2024-03-06T10:00:00Z");
    again.endedAt = at("2024-03-06T11:00:00Z");
    // The later session comes first in the archive. Sessions are taken by start, so the one of 5
    // March claims the id and the one of 6 March counts as already here, whatever their order in
    // the file.
    const ImportPlan plan = ImportPlan::make(archive({}, {again, first}), *store);
    EXPECT_EQ(plan.newEntries.entries, QList<TimeEntry>{first});
    EXPECT_EQ(plan.alreadyHere.entries, QList<TimeEntry>{again});
}

TEST_F(ImportPlanTest, AnOpenSessionSharingAnIdWithASavedOneStillCountsAsSkipped) {
    // Starts an hour before the finished session with the same id, so it is looked at first. It
    // must not claim the id, or the finished session would be taken for a repeat and lost.
    const TimeEntry open =
        session("0A1B2C3D-0000-4000-8000-000000000001", "2024-03-05T09:00:00Z", nullptr);
    TimeEntry finished = open;
    finished.startedAt = at("2024-03-05T10:00:00Z");
    finished.endedAt = at("2024-03-05T11:00:00Z");
    const HoursArchive a = archive({}, {finished, open});
    const ImportPlan plan = ImportPlan::make(a, *store);
    ASSERT_EQ(plan.newEntries.entries, QList<TimeEntry>{finished});
    // The fields of the result are sessions saved, their seconds, projects added, projects renamed
    // and sessions skipped. The open session is the one skipped.
    EXPECT_EQ(ImportPlan::apply(plan, a, *store, {}, {}), (ImportPlan::Result{1, 3600, 0, 0, 1}));
}

TEST_F(ImportPlanTest, SessionsTheArchiveCouldNotReadCountAsSkipped) {
    const TimeEntry good = session("0A1B2C3D-0000-4000-8000-000000000001", "2024-03-05T10:00:00Z",
                                   "2024-03-05T11:00:00Z");
    TimeEntry badId = good;
    badId.id = QStringLiteral("legacy-42");
    // Goes through encoding and reading because the count of unreadable rows arises while reading.
    // An archive built in memory would simply hold the bad id as an ordinary session.
    const HoursArchive a = HoursArchive::read(archive({}, {badId, good}).encoded());

    const ImportPlan plan = ImportPlan::make(a, *store);
    EXPECT_EQ(plan.newEntries.entries, QList<TimeEntry>{good});
    EXPECT_EQ(plan.unreadableEntries, 1);
    // The session with the bad id never reached the plan's lists, but its count travels with the
    // plan and ends up among the skipped.
    EXPECT_EQ(ImportPlan::apply(plan, a, *store, {}, {}), (ImportPlan::Result{1, 3600, 0, 0, 1}));
    EXPECT_EQ(store->allIds(), QSet<QString>{good.id});
}

// The rule the plan keeps, taking the archive's sessions one at a time in start order: one
// whose id is stored, or brought in by an earlier session of the archive, is already here; an
// open one is left out; any other brings its id in, as new or as a clash with the finished
// sessions here that it overlaps.
struct OneByOne {
    QList<TimeEntry> fresh, here, clashing;

    OneByOne(const QList<TimeEntry>& archived, EntryStore& store) {
        QList<TimeEntry> incoming = archived;
        // The sort has to be stable: of two sessions with the same id and the same start, the one
        // listed first in the archive claims the id.
        std::stable_sort(
            incoming.begin(), incoming.end(),
            [](const TimeEntry& a, const TimeEntry& b) { return a.startedAt < b.startedAt; });
        QSet<QString> known = store.allIds();
        // The bounds are seconds around the epoch, wide enough for every stored session in these
        // tests. Unlike the plan, the model searches no narrower window.
        const QList<TimeEntry> local = store.entries(-1e12, 1e12);
        for (const TimeEntry& entry : incoming) {
            // Asked before the check for an end, so an open session whose id is already known
            // counts as here instead of being left out.
            if (known.contains(entry.id)) {
                here.append(entry);
                continue;
            }
            if (!entry.endedAt)
                continue;
            known.insert(entry.id);
            // Both comparisons are strict, so sessions that merely touch do not overlap: with
            // 10:00 to 11:00 and 11:00 to 12:00, the start at 11:00 is not before the end at
            // 11:00.
            const bool overlaps =
                std::any_of(local.begin(), local.end(), [&](const TimeEntry& other) {
                    return other.endedAt &&
                           other.startedAt<*entry.endedAt&& * other.endedAt> entry.startedAt;
                });
            (overlaps ? clashing : fresh).append(entry);
        }
    }
};

TEST_F(ImportPlanTest, EverySessionIsSortedAsTakingThemOneByOneWould) {
    // Random archives with repeated ids (also in other forms), open sessions, equal starts,
    // sessions stored here and overlaps, against random books.
    std::mt19937 random(47);
    const auto id = [](unsigned n) {
        return QStringLiteral("0A1B2C3D-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    };
    for (int run = 0; run < 60; ++run) {
        SCOPED_TRACE(run);
        store = EntryStore::inMemory();
        const unsigned localCount = random() % 6;
        for (unsigned k = 0; k < localCount; ++k) {
            // Starts fall on one of 40 quarter hours, a range of under ten hours. Equal starts,
            // touching ends and overlaps therefore come up often.
            const Instant start = 1'709'000'000 + double(random() % 40) * 900;
            TimeEntry local = session(id(random() % 30).toLatin1().constData(),
                                      "2024-03-05T10:00:00Z", "2024-03-05T11:00:00Z");
            local.startedAt = start;
            // Stored sessions last half an hour, far less than the 86,400 seconds the plan looks
            // back. The window thus cannot hide an overlap that the model finds.
            local.endedAt = start + 1800;
            store->save(local);
        }
        QList<TimeEntry> incoming;
        const unsigned incomingCount = 1 + random() % 40;
        for (unsigned k = 0; k < incomingCount; ++k) {
            TimeEntry e = session("", "2024-03-05T10:00:00Z", "2024-03-05T11:00:00Z");
            // Up to 40 sessions share 30 numbers, so ids repeat. About one in eight is put in
            // lower case; the model compares ids as plain text, so such a form counts as an id of
            // its own.
            e.id = random() % 8 ? id(random() % 30) : id(random() % 30).toLower();
            e.startedAt = 1'709'000'000 + double(random() % 40) * 900;
            // About one session in four stays open. The others last 10, 25 or 40 minutes.
            if (random() % 4 == 0)
                e.endedAt.reset();
            else
                e.endedAt = e.startedAt + 600 + double(random() % 3) * 900;
            // Gives each session a text of its own, so two that share an id and both times still
            // differ, and the comparison shows which of them was chosen.
            e.note = QStringLiteral("note %1").arg(k);
            incoming.append(e);
        }
        const ImportPlan plan = ImportPlan::make(archive({}, incoming), *store);
        const OneByOne expected(incoming, *store);
        // Lists are compared with their order, so the plan has to agree with the model about the
        // sequence as well as the sorting.
        EXPECT_EQ(plan.newEntries.entries, expected.fresh);
        EXPECT_EQ(plan.alreadyHere.entries, expected.here);
        QList<TimeEntry> clashing;
        for (const ImportPlan::Clash& clash : plan.clashes)
            clashing.append(clash.incoming);
        EXPECT_EQ(clashing, expected.clashing);
    }
}

// 3 new, 2 already here, 1 clash, 1 open.
class ApplyTest : public ImportPlanTest {
protected:
    void SetUp() override {
        for (const char* id :
             {"0A1B2C3D-0000-4000-8000-0000000000A1", "0A1B2C3D-0000-4000-8000-0000000000A2"})
            store->save(session(id, "2024-03-01T08:00:00Z", "2024-03-01T08:30:00Z"));
        store->save(session("0A1B2C3D-0000-4000-8000-0000000000B1", "2024-03-02T09:00:00Z",
                            "2024-03-02T10:00:00Z"));
        // One hour each on 4, 5 and 6 March, clear of everything stored. They carry an upload time
        // so that a test can see whether the import takes it over.
        for (int i = 1; i <= 3; ++i) {
            TimeEntry e = session("", "2024-03-03T09:00:00Z", "2024-03-03T10:00:00Z");
            e.id = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000%1").arg(i);
            e.startedAt += i * 86400;
            *e.endedAt += i * 86400;
            e.uploadedAt = at("2024-03-07T00:00:00Z");
            incoming.append(e);
        }
        incoming.append(session("0A1B2C3D-0000-4000-8000-0000000000A1", "2024-03-01T08:00:00Z",
                                "2024-03-01T08:30:00Z"));
        incoming.append(session("0A1B2C3D-0000-4000-8000-0000000000A2", "2024-03-01T08:00:00Z",
                                "2024-03-01T08:30:00Z"));
        // Shares the half hour from 09:30 to 10:00 with the stored session of that morning. Its
        // own length of 45 minutes is what counts once it is saved.
        incoming.append(session("0A1B2C3D-0000-4000-8000-000000000009", "2024-03-02T09:30:00Z",
                                "2024-03-02T10:15:00Z")); // 45 min clash
        incoming.append(
            session("0A1B2C3D-0000-4000-8000-000000000008", "2024-03-07T09:00:00Z", nullptr));
    }

    QList<TimeEntry> incoming;
};

TEST_F(ApplyTest, DefaultsSaveTheNewSessionsAndSkipTheRest) {
    const HoursArchive a = archive({}, incoming);
    const ImportPlan plan = ImportPlan::make(a, *store);
    ASSERT_EQ(plan.newEntries.count(), 3);
    ASSERT_EQ(plan.alreadyHere.count(), 2);
    ASSERT_EQ(plan.clashes.size(), 1);

    const auto result = ImportPlan::apply(plan, a, *store, {}, QStringLiteral("This Mac"));
    // Three sessions of an hour give 10,800 seconds. With the four skipped, all seven of the
    // archive's sessions are accounted for.
    EXPECT_EQ(result, (ImportPlan::Result{3, 3 * 3600, 0, 0, 4})); // 2 + clash + open
    for (const TimeEntry& e : plan.newEntries.entries) {
        const auto saved = store->entry(e.id);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->machineName, QStringLiteral("This Mac"));
        // An upload recorded in the archive says nothing about these books, so the mark is cleared
        // while the times of creation and start are kept.
        EXPECT_EQ(saved->uploadedAt, std::nullopt);
        EXPECT_EQ(saved->createdAt, e.createdAt);
        EXPECT_EQ(saved->startedAt, e.startedAt);
    }
    EXPECT_FALSE(store->entry(QStringLiteral("0A1B2C3D-0000-4000-8000-000000000009")));
    EXPECT_FALSE(store->entry(QStringLiteral("0A1B2C3D-0000-4000-8000-000000000008")));
}

TEST_F(ApplyTest, ClashesAreSavedWhenChosen) {
    const HoursArchive a = archive({}, incoming);
    // The first choice takes the clashes, the second the names of projects that differ and the
    // third the task list. Defaults leave the first two off and the third on.
    const auto result = ImportPlan::apply(ImportPlan::make(a, *store), a, *store,
                                          ImportPlan::Choices(true, false, true), std::nullopt);
    EXPECT_EQ(result, (ImportPlan::Result{4, 3 * 3600 + 45 * 60, 0, 0, 3})); // 2 + open
    // No machine name given: each keeps its own.
    EXPECT_EQ(store->entry(QStringLiteral("0A1B2C3D-0000-4000-8000-000000000009"))->machineName,
              QStringLiteral("Studio Mac"));
}

TEST_F(ApplyTest, AnEmptyMachineNameKeepsTheSessionsOwn) {
    const HoursArchive a = archive({}, incoming);
    // An empty text has to act like no name at all. Taken literally, it would blank the machine
    // name of every imported session.
    ImportPlan::apply(ImportPlan::make(a, *store), a, *store, {}, QString());
    EXPECT_EQ(store->entry(QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001"))->machineName,
              QStringLiteral("Studio Mac"));
}

TEST_F(ApplyTest, AppliedAgainItNeverSavesOverStoredRows) {
    const HoursArchive a = archive({}, incoming);
    const ImportPlan plan = ImportPlan::make(a, *store);
    ImportPlan::apply(plan, a, *store, {}, QStringLiteral("This Mac"));
    const QString id = plan.newEntries.entries.first().id;
    // Makes the stored row differ from the one in the archive. If the second import wrote the
    // session again, the upload mark would be lost and the comparison at the end would show it.
    store->markUploaded({id}, at("2024-03-08T12:30:00Z"));
    const TimeEntry before = *store->entry(id);

    const auto again = ImportPlan::apply(plan, a, *store, {}, QStringLiteral("Other"));
    EXPECT_EQ(again.entries, 0);
    EXPECT_EQ(again.seconds, 0);
    // The plan still lists three sessions as new, but their ids are now stored. Those three, the
    // two already here, the clash and the open one make seven, so apply() has to look at the store
    // itself and not rely on the plan.
    EXPECT_EQ(again.skipped, 7);
    EXPECT_EQ(*store->entry(id), before);
}

// A failure at any write, as a full disk or a kill would cause it, leaves the books as they
// were: no project, no rename, no session and no task list of the archive.
TEST_F(ApplyTest, AFailureAtAnyWriteAddsNothing) {
    store->addManualProject(project({.serial = "P-1", .name = "Old name", .clientName = "Acme"}));
    const TaskList tasks(true, {QStringLiteral("Review")}, at("2024-03-05T00:00:00Z"));
    const HoursArchive a =
        archive({project({.serial = "P-1", .name = "New name", .clientName = "Acme"}),
                 project({.serial = "P-2", .name = "Fresh", .clientName = "Delta"})},
                incoming, tasks);
    const ImportPlan plan = ImportPlan::make(a, *store);
    // All choices are on, so that every kind of write takes part and has its turn at failing.
    const ImportPlan::Choices everything(true, true, true);
    const QList<TimeEntry> before = store->entries(-1e12, 1e12);
    const QList<Project> projectsBefore = store->projects(true);

    // Fails the first write, then the second, and so on until the import goes through.
    int failing = 1;
    for (;; ++failing) {
        SCOPED_TRACE(failing);
        int writes = 0;
        // The hook sees the text of each statement. The counter starts at zero on each pass, and
        // the new hook takes the place of the one before.
        store->setStatementHook([&](const QString& sql) {
            const bool write = sql.startsWith(QStringLiteral("INSERT")) ||
                               sql.startsWith(QStringLiteral("UPDATE"));
            // Statements that are not writes are not counted, because the second condition is
            // evaluated for writes alone. Just the one write whose number equals failing throws.
            if (write && ++writes == failing)
                throw SQLiteDatabase::Error(QStringLiteral("disk I/O error"));
        });
        try {
            const auto result = ImportPlan::apply(plan, a, *store, everything, {});
            // Reached once failing exceeds the number of writes, so that no statement threw. The
            // four sessions are the three new ones and the clash.
            EXPECT_EQ(result.entries, 4);
            break;
        } catch (const SQLiteDatabase::Error&) {
        }
        // Checked after every failed attempt. It also shows that the next pass starts from the
        // same books, which lets one plan serve for all passes.
        EXPECT_EQ(ids(store->entries(-1e12, 1e12)), ids(before));
        EXPECT_EQ(store->projects(true), projectsBefore);
        EXPECT_EQ(store->taskList(), TaskList());
    }
    // Two projects, a rename (project and sessions), four sessions and the task list.
    EXPECT_GE(failing, 9);
    EXPECT_EQ(store->project(QStringLiteral("P-1"))->name, QStringLiteral("New name"));
    EXPECT_EQ(store->taskList(), tasks);
}

TEST_F(ImportPlanTest, ApplyAddsAndRenamesProjects) {
    store->addManualProject(project({.serial = "P-1", .name = "Old name", .clientName = "Acme"}));
    const Project renamed = project({.serial = "p-1", .name = "New name", .clientName = "Acme BV"});
    const Project fresh = project({.serial = "P-2",
                                   .name = "Fresh",
                                   .clientName = "Delta",
                                   .isActive = true,
                                   .updatedAt = at("2024-03-01T00:00:00Z"),
                                   .createdAt = at("2024-03-01T00:00:00Z")});
    const HoursArchive a = archive({renamed, fresh}, {});
    const ImportPlan plan = ImportPlan::make(a, *store);

    // Added here after planning, with an earlier creation time that must stay.
    store->addManualProject(project({.serial = "P-2",
                                     .name = "Mine",
                                     .clientName = "",
                                     .isActive = true,
                                     .updatedAt = at("2024-02-01T00:00:00Z"),
                                     .createdAt = at("2024-02-01T00:00:00Z")}));

    const auto result =
        ImportPlan::apply(plan, a, *store, ImportPlan::Choices(false, true, true), std::nullopt);
    // P-2 counts as added even though a row with that number was there, and P-1 counts as renamed.
    EXPECT_EQ(result, (ImportPlan::Result{0, 0, 1, 1, 0}));
    const auto one = store->project(QStringLiteral("P-1"));
    ASSERT_TRUE(one);
    // The archive writes the number as p-1. A rename takes over name and client but leaves the
    // stored spelling of the number.
    EXPECT_EQ(one->serial, QStringLiteral("P-1"));
    EXPECT_EQ(one->name, QStringLiteral("New name"));
    EXPECT_EQ(one->clientName, QStringLiteral("Acme BV"));
    const auto two = store->project(QStringLiteral("P-2"));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->name, QStringLiteral("Fresh"));
    EXPECT_EQ(two->createdAt, at("2024-02-01T00:00:00Z"));
}

TEST_F(ImportPlanTest, DifferencesKeepLocalNamesUnlessChosen) {
    store->addManualProject(project({.serial = "P-1", .name = "Old name", .clientName = "Acme"}));
    const HoursArchive a =
        archive({project({.serial = "P-1", .name = "New name", .clientName = "Acme"})}, {});
    // Default choices leave renaming off, so the difference is found by the plan but not acted on.
    const auto result = ImportPlan::apply(ImportPlan::make(a, *store), a, *store, {}, {});
    EXPECT_EQ(result.renamedProjects, 0);
    EXPECT_EQ(store->project(QStringLiteral("P-1"))->name, QStringLiteral("Old name"));
}

TEST_F(ImportPlanTest, TaskListIsTakenOnlyWhenStrictlyNewer) {
    const TaskList here(true, {QStringLiteral("Design")}, at("2024-03-01T00:00:00Z"));
    store->saveTaskList(here);
    const TaskList same(true, {QStringLiteral("Review")}, at("2024-03-01T00:00:00Z"));
    const TaskList newer(true, {QStringLiteral("Review")}, at("2024-03-02T00:00:00Z"));

    // Both lists carry the same time, and a tie goes to the list already here. Taking it would let
    // two machines swap lists back and forth without either being newer.
    HoursArchive a = archive({}, {}, same);
    ImportPlan::apply(ImportPlan::make(a, *store), a, *store, {}, {});
    EXPECT_EQ(store->taskList(), here);

    a = archive({}, {}, newer);
    // The list is newer now, but the third choice is off. With the same archive and default
    // choices it is taken below, so that choice alone makes the difference.
    ImportPlan::apply(ImportPlan::make(a, *store), a, *store,
                      ImportPlan::Choices(false, false, false), {});
    EXPECT_EQ(store->taskList(), here);

    ImportPlan::apply(ImportPlan::make(a, *store), a, *store, {}, {});
    EXPECT_EQ(store->taskList(), newer);
}

TEST_F(ImportPlanTest, ASessionKeepsTheProjectItCarries) {
    TimeEntry e = session("0A1B2C3D-0000-4000-8000-000000000001", "2024-03-05T10:00:00Z",
                          "2024-03-05T11:00:00Z");
    e.projectSerial = QStringLiteral("Z-9");
    e.projectName = QStringLiteral("Unlisted");
    const HoursArchive a = archive({}, {e});
    ImportPlan::apply(ImportPlan::make(a, *store), a, *store, {}, {});
    const auto saved = store->entry(e.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->projectSerial, QStringLiteral("Z-9"));
    EXPECT_EQ(saved->projectName, QStringLiteral("Unlisted"));
    // The session keeps its project number and name as plain values. Saving it does not create a
    // project, since the archive lists none with that number.
    EXPECT_FALSE(store->project(QStringLiteral("Z-9")));
}

TEST_F(ImportPlanTest, AnArchiveFileWithinTheSizeLimitImportsAndOneOverItIsRefusedAsTooLarge) {
    QList<TimeEntry> sessions;
    for (int i = 0; i < 40; ++i)
        sessions.append(session(
            qPrintable(
                QStringLiteral("0A1B2C3D-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))),
            "2024-03-01T09:00:00Z", "2024-03-01T10:00:00Z"));
    // Moves each session a day further than the one before. With equal times they would overlap
    // one another, and distinct days keep the totals easy to follow.
    for (int i = 0; i < sessions.size(); ++i) {
        sessions[i].startedAt += i * 86400.0;
        *sessions[i].endedAt += i * 86400.0;
    }
    const HoursArchive header = archive({project({.serial = "P-1", .name = "Site"})}, {});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hours.vok"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header has no sessions of its own; all 40 come through the callback, so the file is made
    // by the piecewise write and not by encoded().
    header.write(file, [&](const auto& take) { take(sessions); });
    file.close();

    try {
        // A limit one byte below the real size stands for a file that is too large, without one of
        // 2 GB having to be made. The sentence keeps its fixed figure regardless.
        HoursArchive::readFile(path, file.size() - 1);
        ADD_FAILURE() << "read over the limit";
    } catch (const HoursArchive::ReadError& error) {
        EXPECT_EQ(error.reason(), HoursArchive::ReadError::Reason::tooLarge);
        EXPECT_EQ(error.description(),
                  QStringLiteral("This file is too large to open: Vok opens files of up to 2 GB."));
    }
    EXPECT_EQ(store->allIds(), QSet<QString>());

    // A limit equal to the size is enough, which shows that the bound is inclusive for files too.
    const HoursArchive read = HoursArchive::readFile(path, file.size());
    const ImportPlan::Result result =
        ImportPlan::apply(ImportPlan::make(read, *store), read, *store, {}, {});
    // Forty sessions of an hour give 144,000 seconds. The header's single project is added, and
    // nothing is renamed or skipped.
    EXPECT_EQ(result, (ImportPlan::Result{40, 40 * 3600, 1, 0, 0}));
    const QStringList expected = ids(sessions);
    EXPECT_EQ(store->allIds(), QSet<QString>(expected.begin(), expected.end()));
}

} // namespace
} // namespace vok
