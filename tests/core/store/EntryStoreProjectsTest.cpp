/*
 * Exercises the projects and the task list that EntryStore keeps, against a real SQLite file in a
 * temporary directory. Each test writes through a store of its own and reads back through that
 * store, or over a second SQLiteDatabase connection to the same path where the raw rows matter.
 * Sessions carry their own copy of a project's number, name and client, so the tests that rename,
 * renumber or delete a project look at the session rows too. Times are either given outright or
 * follow the fixture's `now`, which makes every expected creation and edit time exact.
 */
#include "StoreTestSupport.h"

#include "model/Project.h"
#include "model/TaskList.h"
#include "store/EntryStore.h"

#include <QTemporaryDir>
#include <functional>
#include <gmock/gmock.h>
#include <utility>
#include <vector>

using namespace vok;
using namespace vok::test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Seconds since 1970; the task list test subtracts kSecondsFrom1970To2001 from it to get the
// stored number.
const Instant kProjectsNow = 1'710'000'000;

// A project this computer has held since a while before kNow, unless the test names its times.
Project existing(ProjectFields f) {
    // Only the times a test leaves out are filled in, each on its own. With `.createdAt = 500`
    // alone, the project is created at 500 and edited at 1,709,999,000.
    f.updatedAt = f.updatedAt.value_or(kProjectsNow - 1000);
    f.createdAt = f.createdAt.value_or(kProjectsNow - 1000);
    return test::project(f);
}

// Keeps the order of the list, so that ElementsAre on the result checks sorting as well as
// membership.
QStringList serials(const QList<Project>& projects) {
    QStringList result;
    for (const Project& p : projects)
        result.append(p.serial);
    return result;
}

// The order of the members matters: `path` needs `dir`, and `store` needs `path`. Destruction runs
// the other way, so the store closes its file before the temporary directory is removed.
class EntryStoreProjects : public testing::Test {
protected:
    // The lambda reads `now` at each call, so a test moves time on simply by assigning to `now`.
    ScopedClock clock{[this] { return now; }};
    Instant now = kProjectsNow;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    EntryStore store{path};

    // is_manual is the store's own: read it from the file.
    QString manualFlags() {
        // A connection of its own, open only for this call, so it sees what the store has
        // committed.
        SQLiteDatabase db(path);
        // Folds all rows into one string such as "M-1=1 R-1=0", where 1 marks a project added by
        // hand. The inner SELECT sorts by number so that the order of insertion does not show in
        // the result.
        return db
            .query<QString>(QStringLiteral("SELECT group_concat(serial || '=' || is_manual, ' ') "
                                           "FROM (SELECT * FROM projects ORDER BY serial);"),
                            {}, [](const SQLiteDatabase::Row& r) { return r.text(0); })
            .value(0);
    }
};

} // namespace

// Projects are added as P-3, P-1, P-2, P-4, which is not the expected order, so insertion order
// cannot pass for sorting.
TEST_F(EntryStoreProjects, ProjectsComeByClientThenNameIgnoringCaseAndArchivedOnlyWhenAsked) {
    store.addManualProject(existing({.serial = QStringLiteral("P-3"),
                                     .name = QStringLiteral("beta"),
                                     .clientName = QStringLiteral("acme")}));
    store.addManualProject(existing({.serial = QStringLiteral("P-1"),
                                     .name = QStringLiteral("Alpha"),
                                     .clientName = QStringLiteral("Acme")}));
    store.addManualProject(project(
        {.serial = QStringLiteral("P-2"), .name = QStringLiteral("Zed"), .clientName = QString()}));
    store.addManualProject(existing({.serial = QStringLiteral("P-4"),
                                     .name = QStringLiteral("Old"),
                                     .clientName = QStringLiteral("Bolt")}));
    // One second later than the projects' own times, so the stamp checked below can only come from
    // the archiving.
    now = kProjectsNow + 1;
    store.setProjectActive(QStringLiteral("P-4"), false);

    EXPECT_THAT(serials(store.projects(false)), ElementsAre("P-2", "P-1", "P-3"));
    const auto all = store.projects(true);
    // "acme" and "Acme" count as one client, within which "Alpha" precedes "beta"; the project
    // without a client comes first. A case-sensitive sort would put "Bolt" before "acme" and give
    // P-2, P-1, P-4, P-3.
    EXPECT_THAT(serials(all), ElementsAre("P-2", "P-1", "P-3", "P-4"));
    EXPECT_FALSE(all[3].isActive);
    // Archiving counts as an edit: it stamps the project with the current time.
    EXPECT_EQ(all[3].updatedAt, kProjectsNow + 1);
    store.setProjectActive(QStringLiteral("P-4"), true);
    EXPECT_EQ(store.projects(false).size(), 4);
}

TEST_F(EntryStoreProjects, ANumberIsFoundTrimmedAndUpperCased) {
    store.addManualProject(existing({.serial = QStringLiteral("P-12"),
                                     .name = QStringLiteral("Dock"),
                                     .clientName = QString()}));
    // The text is cleaned before the lookup: " p-12\n" becomes "P-12".
    EXPECT_EQ(store.project(QStringLiteral(" p-12\n"))->name, QStringLiteral("Dock"));
    EXPECT_FALSE(store.project(QString()));
    // Text that is blank once trimmed finds no project, just as empty text does.
    EXPECT_FALSE(store.project(QStringLiteral(" \t ")));
    // The whole number must match; "P-1" is only the beginning of the stored "P-12".
    EXPECT_FALSE(store.project(QStringLiteral("P-1")));
}

TEST_F(EntryStoreProjects, AddingAKnownNumberEditsItAndKeepsTheEarlierCreation) {
    store.addManualProject(existing({.serial = QStringLiteral("P-1"),
                                     .name = QStringLiteral("Old"),
                                     .clientName = QString(),
                                     .createdAt = 500}));
    // The second call meets the row of the first. Name, client and edit time are taken from it,
    // but of the creation times 500 and 900 the earlier stays, since merging decides by creation
    // time who owns a number.
    store.addManualProject(existing({.serial = QStringLiteral("P-1"),
                                     .name = QStringLiteral("New"),
                                     .clientName = QStringLiteral("C"),
                                     .updatedAt = kProjectsNow,
                                     .createdAt = 900}));
    const auto p = store.project(QStringLiteral("P-1"));
    EXPECT_EQ(p->name, QStringLiteral("New"));
    EXPECT_EQ(p->clientName, QStringLiteral("C"));
    EXPECT_EQ(p->createdAt, 500);
    EXPECT_EQ(p->updatedAt, kProjectsNow);
}

TEST_F(EntryStoreProjects, ReplacingReceivedProjectsKeepsThoseTypedHere) {
    store.addManualProject(existing({.serial = QStringLiteral("M-1"),
                                     .name = QStringLiteral("Mine"),
                                     .clientName = QString()}));
    // Received projects are stored with is_manual 0, which is how the next replacement tells them
    // from the one added by hand.
    store.replaceRemoteProjects({existing({.serial = QStringLiteral("R-1"),
                                           .name = QStringLiteral("One"),
                                           .clientName = QString()}),
                                 existing({.serial = QStringLiteral("R-2"),
                                           .name = QStringLiteral("Two"),
                                           .clientName = QString()})});
    EXPECT_EQ(manualFlags(), QStringLiteral("M-1=1 R-1=0 R-2=0"));

    // R-1 is missing from this list and so goes. M-1 is in it although it was added here: it takes
    // the received name but keeps its flag of 1.
    store.replaceRemoteProjects({existing({.serial = QStringLiteral("R-2"),
                                           .name = QStringLiteral("Two b"),
                                           .clientName = QString()}),
                                 existing({.serial = QStringLiteral("M-1"),
                                           .name = QStringLiteral("Theirs"),
                                           .clientName = QString()})});
    EXPECT_EQ(manualFlags(), QStringLiteral("M-1=1 R-2=0"));
    EXPECT_EQ(store.project(QStringLiteral("M-1"))->name, QStringLiteral("Theirs"));

    // An empty list is a valid replacement that removes every received project. M-1 survives even
    // though its name last came from a received list, because the flag decides and not the source
    // of the details.
    store.replaceRemoteProjects({});
    EXPECT_EQ(manualFlags(), QStringLiteral("M-1=1"));
}

// A number may have been given to two different projects on two computers. Creation times that
// nearly agree mean one project edited in two places, where the later edit wins; otherwise the
// project created first owns the number. The cases pin the tolerance from both sides: half a
// second apart is still the same project, one and a half seconds is not.
TEST_F(EntryStoreProjects, MergingSettlesOwnershipByCreationTime) {
    const Instant created = kProjectsNow - 100'000;
    Project local = existing({.serial = QStringLiteral("P-1"),
                              .name = QStringLiteral("Local"),
                              .clientName = QStringLiteral("Acme"),
                              .updatedAt = kProjectsNow - 50'000,
                              .createdAt = created});
    struct Case {
        const char* what;
        Project received;
        Project expected;
    };
    // Created 1.5 seconds before the local project but also last edited 10,000 seconds before it.
    // It must win on creation alone, with the edit times pointing the other way.
    Project older = existing({.serial = QStringLiteral("P-1"),
                              .name = QStringLiteral("Theirs"),
                              .clientName = QStringLiteral("Bolt"),
                              .updatedAt = kProjectsNow - 60'000,
                              .createdAt = created - 1.5});
    // Differs from the local project here as well, so the case shows that the archived state is
    // taken over with the rest.
    older.isActive = false;
    // Created within half a second of the local project and edited 40,000 seconds later, so it
    // counts as a newer edit of the same project.
    Project sameLineage = existing({.serial = QStringLiteral("P-1"),
                                    .name = QStringLiteral("Renamed"),
                                    .clientName = QStringLiteral("Acme"),
                                    .updatedAt = kProjectsNow - 10'000,
                                    .createdAt = created - 0.5});
    Project expectedSameLineage = sameLineage;
    // The stored creation time stays, even though the received one is half a second earlier.
    expectedSameLineage.createdAt = created;
    // Has the latest edit time of all the received projects except the one with unchanged details,
    // which ties with it; being created 1.5 seconds too late still makes it lose.
    const Project younger = existing({.serial = QStringLiteral("P-1"),
                                      .name = QStringLiteral("Younger"),
                                      .clientName = QString(),
                                      .updatedAt = kProjectsNow,
                                      .createdAt = created + 1.5});
    const Project staleEdit = existing({.serial = QStringLiteral("P-1"),
                                        .name = QStringLiteral("Stale"),
                                        .clientName = QStringLiteral("Acme"),
                                        .updatedAt = kProjectsNow - 60'000,
                                        .createdAt = created});
    // Only the edit time differs from the local project. Nothing is written, so the stored edit
    // time stays at the earlier value rather than moving up.
    Project sameDetails = local;
    sameDetails.updatedAt = kProjectsNow;

    const Case cases[] = {
        {"an older claim owns the number", older, older},
        {"a later edit in the same lineage wins but keeps the creation", sameLineage,
         expectedSameLineage},
        {"a younger claim changes nothing", younger, local},
        {"an earlier edit changes nothing", staleEdit, local},
        {"a later edit with the same details changes nothing", sameDetails, local},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must start from the local project alone; otherwise the winner of one case
        // would be the stored project of the next.
        store.eraseEverything();
        store.addManualProject(local);
        const int written = store.mergeProjects({c.received});
        // An expected result equal to the local project means that nothing was to be written, so
        // the count follows from the table without a column of its own.
        EXPECT_EQ(written, c.expected == local ? 0 : 1);
        // Compares an optional with a project, so a missing row fails here instead of being
        // dereferenced.
        EXPECT_EQ(store.project(QStringLiteral("P-1")), c.expected);
    }
}

TEST_F(EntryStoreProjects, MergingSkipsUnnumberedProjectsAndSeesItsOwnEarlierWrites) {
    // A project without a number, or with a "LOCAL:" one, has no number that two computers could
    // share, so merging passes over it and does not count it.
    EXPECT_EQ(
        store.mergeProjects(
            {existing({.serial = QString(), .name = QStringLiteral("A"), .clientName = QString()}),
             existing({.serial = QStringLiteral("LOCAL:X"),
                       .name = QStringLiteral("B"),
                       .clientName = QString()})}),
        0);
    EXPECT_THAT(store.projects(true), IsEmpty());

    // The second copy of N-1 in one list meets the first one's row: a younger claim.
    EXPECT_EQ(store.mergeProjects({existing({.serial = QStringLiteral("N-1"),
                                             .name = QStringLiteral("First"),
                                             .clientName = QString(),
                                             .createdAt = 100}),
                                   existing({.serial = QStringLiteral("N-1"),
                                             .name = QStringLiteral("Second"),
                                             .clientName = QString(),
                                             .createdAt = 200}),
                                   existing({.serial = QStringLiteral(" local:x"),
                                             .name = QStringLiteral("Spaced"),
                                             .clientName = QString()})}),
              2);
    // The count of 2 stands for "First" and "Spaced". "Second" was created 100 seconds after
    // "First" and loses to it, which works only if each project is compared with what the same
    // call has already written.
    EXPECT_EQ(store.project(QStringLiteral("N-1"))->name, QStringLiteral("First"));
    // The leading blank and the small letters keep " local:x" from being taken for a "LOCAL:"
    // number, and it is stored as received. Merged projects carry the flag 1, so
    // replaceRemoteProjects would not remove them. The blank sorts before "N", hence the order.
    EXPECT_EQ(manualFlags(), QStringLiteral(" local:x=1 N-1=1"));
}

TEST_F(EntryStoreProjects, ChangedProjectsComeOldestEditFirst) {
    store.addManualProject(existing({.serial = QStringLiteral("A"),
                                     .name = QStringLiteral("a"),
                                     .clientName = QString(),
                                     .updatedAt = 30,
                                     .createdAt = 1}));
    store.addManualProject(existing({.serial = QStringLiteral("B"),
                                     .name = QStringLiteral("b"),
                                     .clientName = QString(),
                                     .updatedAt = 10,
                                     .createdAt = 1}));
    store.addManualProject(existing({.serial = QStringLiteral("C"),
                                     .name = QStringLiteral("c"),
                                     .clientName = QString(),
                                     .updatedAt = 20,
                                     .createdAt = 1}));
    // The bound is exclusive: B, edited at exactly 10, is left out. C at 20 comes before A at 30.
    EXPECT_THAT(serials(store.projectsChanged(10, 10)), ElementsAre("C", "A"));
    // The limit cuts off the newest edits, since the oldest come first.
    EXPECT_THAT(serials(store.projectsChanged(0, 1)), ElementsAre("B"));
}

TEST_F(EntryStoreProjects, LinkingGivesALocalProjectAndItsSessionsTheNumber) {
    store.addManualProject(existing({.serial = QStringLiteral("LOCAL:1"),
                                     .name = QStringLiteral("Draft"),
                                     .clientName = QString()}));
    TimeEntry e = session(1, 1000, 5000);
    e.projectSerial = QStringLiteral("LOCAL:1");
    e.projectName = QStringLiteral("Draft");
    store.save(e);
    // The same session again under a second id and marked as deleted, so that linking has a live
    // and a deleted session to move.
    e.id = uuid(2);
    e.deletedAt = 6000;
    store.save(e);

    now = kProjectsNow + 5;
    // The new number is trimmed before use: " P-9\t" is stored as "P-9".
    store.linkProject(QStringLiteral("LOCAL:1"), QStringLiteral(" P-9\t"));
    // The project row itself changes its number; no "LOCAL:1" row stays behind.
    EXPECT_THAT(serials(store.projects(true)), ElementsAre("P-9"));
    const auto moved = store.entry(uuid(1));
    EXPECT_EQ(moved->projectSerial, QStringLiteral("P-9"));
    EXPECT_EQ(moved->projectName, QStringLiteral("Draft"));
    // A moved session is stamped as edited now, although only its project's number has changed.
    EXPECT_EQ(moved->updatedAt, kProjectsNow + 5);
    EXPECT_EQ(store.deletedEntries(5)[0].projectSerial, QStringLiteral("P-9")); // deleted too
}

TEST_F(EntryStoreProjects, RenumberingOntoAHeldNumberJoinsTheTwo) {
    store.addManualProject(existing({.serial = QStringLiteral("P-1"),
                                     .name = QStringLiteral("First"),
                                     .clientName = QStringLiteral("Acme")}));
    store.addManualProject(existing({.serial = QStringLiteral("P-2"),
                                     .name = QStringLiteral("Second"),
                                     .clientName = QStringLiteral("Bolt")}));
    TimeEntry e = session(1, 1000, 5000);
    e.projectSerial = QStringLiteral("P-1");
    e.projectName = QStringLiteral("First");
    store.save(e);

    // The target number already has a project. The row of P-1 disappears, and its sessions go over
    // to P-2 and take on that project's name.
    store.linkProject(QStringLiteral("P-1"), QStringLiteral("P-2"));
    EXPECT_THAT(serials(store.projects(true)), ElementsAre("P-2"));
    const auto moved = store.entry(uuid(1));
    EXPECT_EQ(moved->projectSerial, QStringLiteral("P-2"));
    EXPECT_EQ(moved->projectName, QStringLiteral("Second"));
    EXPECT_EQ(moved->clientName, QStringLiteral("Acme")); // the client is left alone
}

TEST_F(EntryStoreProjects, UpdatingAProjectRenamesItsSessionsAndCanRenumber) {
    store.addManualProject(existing({.serial = QStringLiteral("P-1"),
                                     .name = QStringLiteral("Old"),
                                     .clientName = QStringLiteral("Acme")}));
    // session() gives its session the project P-1 unless told otherwise, so this one belongs to
    // the project above.
    store.save(session(1, 1000, 5000));
    TimeEntry other = session(2, 6000, 9000);
    // Only the number is changed. The session keeps the helper's name "Harbour", which the rename
    // must leave alone.
    other.projectSerial = QStringLiteral("P-8");
    store.save(other);

    now = kProjectsNow + 7;
    // Name and client are trimmed before they are stored, and an empty last argument leaves the
    // number as it is.
    store.updateProject(QStringLiteral("P-1"), QStringLiteral("  New name\n"),
                        QStringLiteral(" Bolt "), QString());
    auto p = store.project(QStringLiteral("P-1"));
    EXPECT_EQ(p->name, QStringLiteral("New name"));
    EXPECT_EQ(p->clientName, QStringLiteral("Bolt"));
    EXPECT_EQ(p->updatedAt, kProjectsNow + 7);
    auto e = store.entry(uuid(1));
    // Sessions hold copies of the name and client, so the update has to rewrite them and stamp
    // each one as edited.
    EXPECT_EQ(e->projectName, QStringLiteral("New name"));
    EXPECT_EQ(e->clientName, QStringLiteral("Bolt"));
    EXPECT_EQ(e->updatedAt, kProjectsNow + 7);
    EXPECT_EQ(store.entry(uuid(2))->projectName, QStringLiteral("Harbour"));

    // Stored as adding stores it: line breaks go with the blanks.
    store.updateProject(QStringLiteral("P-1"), QStringLiteral("Newer"), QString(),
                        QStringLiteral(" P-5\t\n"));
    // Renumbering to a free number moves the row, so P-1 is gone rather than kept beside P-5.
    EXPECT_THAT(serials(store.projects(true)), ElementsAre("P-5"));
    e = store.entry(uuid(1));
    EXPECT_EQ(e->projectSerial, QStringLiteral("P-5"));
    EXPECT_EQ(e->projectName, QStringLiteral("Newer"));
    // An empty client clears the one held before, in the sessions too. QString compares null and
    // empty text as equal, so this holds for either.
    EXPECT_EQ(e->clientName, QString());
}

TEST_F(EntryStoreProjects, ABlankNameChangesNothingEvenWithANewNumber) {
    store.addManualProject(project(
        {.serial = QStringLiteral("P-1"), .name = QStringLiteral("Old"), .clientName = QString()}));
    store.save(session(1, 1000, 5000));
    store.updateProject(QStringLiteral("P-1"), QStringLiteral(" \n "), QStringLiteral("C"),
                        QStringLiteral("P-2"));
    // " \n " is blank once trimmed, and that stops the whole update: the new number is not applied
    // on its own, neither to the project nor to its session.
    EXPECT_THAT(serials(store.projects(true)), ElementsAre("P-1"));
    EXPECT_EQ(store.entry(uuid(1))->projectSerial, QStringLiteral("P-1"));
}

TEST_F(EntryStoreProjects, AFailedRenumberingChangesNothing) {
    store.addManualProject(project(
        {.serial = QStringLiteral("P-1"), .name = QStringLiteral("Old"), .clientName = QString()}));
    store.save(session(1, 1000, 5000));
    {
        // The trigger makes every UPDATE of a session fail, so the update breaks at the point
        // where it has to carry the change over to the sessions. The inner scope closes this
        // connection before the store writes again.
        SQLiteDatabase db(path);
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON entries BEGIN SELECT "
                                  "RAISE(ABORT, 'refused'); END;"));
    }
    EXPECT_THROW(store.updateProject(QStringLiteral("P-1"), QStringLiteral("New"), QString(),
                                     QStringLiteral("P-2")),
                 SQLiteDatabase::Error);
    // The error reaches the caller, and the project keeps both its number and its name. Project
    // and sessions have to change in one transaction, or a failure could leave sessions under a
    // number that no project has.
    EXPECT_THAT(serials(store.projects(true)), ElementsAre("P-1"));
    EXPECT_EQ(store.project(QStringLiteral("P-1"))->name, QStringLiteral("Old"));
}

TEST_F(EntryStoreProjects, DeletingAProjectLeavesItsSessions) {
    store.addManualProject(existing({.serial = QStringLiteral("P-1"),
                                     .name = QStringLiteral("Harbour"),
                                     .clientName = QString()}));
    store.save(session(1, 1000, 5000));
    store.deleteProject(QStringLiteral("P-1"));
    EXPECT_THAT(store.projects(true), IsEmpty());
    // The session keeps its number though no project holds it any longer, so code that reads
    // sessions cannot count on finding the project.
    EXPECT_EQ(store.entry(uuid(1))->projectSerial, QStringLiteral("P-1"));
}

TEST_F(EntryStoreProjects, TheTaskListIsStoredAsCompactJsonAndMergedWhenNewer) {
    // Before anything is saved, the list reads as a default TaskList.
    EXPECT_EQ(store.taskList(), TaskList());
    const TaskList list(true, {QStringLiteral("Design"), QStringLiteral("Review/QA")},
                        kProjectsNow);
    store.saveTaskList(list);
    EXPECT_EQ(store.taskList(), list);
    {
        SQLiteDatabase db(path);
        // Pins the stored text to the character: no blanks, the slash written as "\/", and the
        // edit time counted from 2001. Here that is 1,710,000,000 - 978,307,200 = 731,692,800. The
        // 'f' format with no decimals keeps QString::number from writing it with an exponent.
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT value FROM meta WHERE key = 'tasks';")),
                  QStringLiteral("{\"isEnabled\":true,\"tasks\":[\"Design\",\"Review\\/QA\"],"
                                 "\"updatedAt\":") +
                      QString::number(kProjectsNow - kSecondsFrom1970To2001, 'f', 0) +
                      QStringLiteral("}"));
    }

    // Differs in content but has the same edit time. Merging needs a strictly later time, so on a
    // tie the stored list stays.
    const TaskList same(false, {}, kProjectsNow);
    EXPECT_FALSE(store.mergeTaskList(same));
    EXPECT_EQ(store.taskList(), list);
    // One second later is enough, and the received list then replaces the stored one as a whole;
    // the tasks are not combined.
    const TaskList newer(true, {QStringLiteral("Build")}, kProjectsNow + 1);
    EXPECT_TRUE(store.mergeTaskList(newer));
    EXPECT_EQ(store.taskList(), newer);
}

TEST_F(EntryStoreProjects, ADamagedTaskListReadsAsTheEmptyList) {
    // Three depths of damage: text that is no JSON, JSON that is not an object, and an object
    // whose tasks are not an array.
    const char* damaged[] = {"not json", "[1,2]", "{\"tasks\":\"Design\"}"};
    for (const char* value : damaged) {
        SCOPED_TRACE(value);
        {
            SQLiteDatabase db(path);
            // Written past the store, since saveTaskList only writes well-formed lists. The first
            // round inserts the row and the later ones replace its value.
            db.run(QStringLiteral("INSERT INTO meta (key, value) VALUES ('tasks', ?1) ON "
                                  "CONFLICT(key) DO UPDATE SET value = excluded.value;"),
                   {QString::fromLatin1(value)});
        }
        EXPECT_EQ(store.taskList(), TaskList());
    }
}

TEST_F(EntryStoreProjects, ErasingEmptiesTheBooksButKeepsTheSchema) {
    store.addManualProject(existing({.serial = QStringLiteral("P-1"),
                                     .name = QStringLiteral("Harbour"),
                                     .clientName = QString()}));
    store.save(session(1, 1000, 5000));
    store.save(session(2, 6000, 7000));
    // Leaves a deleted session behind, so that erasing is also tested on what recentEntries does
    // not show.
    store.deleteEntry(uuid(2));
    store.saveTaskList(TaskList(true, {QStringLiteral("Design")}, kProjectsNow));
    store.eraseEverything();
    EXPECT_THAT(store.recentEntries(10), IsEmpty());
    EXPECT_THAT(store.deletedEntries(10), IsEmpty());
    EXPECT_THAT(store.projects(true), IsEmpty());
    EXPECT_EQ(store.taskList(), TaskList());
    // Saving works again at once on the same open store, which shows that the tables were emptied
    // and not dropped.
    store.save(session(3, 1000, 5000));
    EXPECT_EQ(store.recentEntries(10).size(), 1);
}

TEST_F(EntryStoreProjects, TheVersionChangesWithEveryChangeToTheBooksAndOnlyThen) {
    store.addManualProject(existing({.serial = QStringLiteral("P-1"),
                                     .name = QStringLiteral("Harbour"),
                                     .clientName = QString()}));
    store.save(session(1, kProjectsNow - 7200, kProjectsNow - 3600));
    // The changes run in this order on one store and build on each other: P-2 must be added before
    // it is archived, and the erasing comes last because the change by another connection needs
    // P-1 to be there.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"a project added",
         [&] {
             store.addManualProject(existing({.serial = QStringLiteral("P-2"),
                                              .name = QStringLiteral("Quay"),
                                              .clientName = QString()}));
         }},
        {"a project archived", [&] { store.setProjectActive(QStringLiteral("P-2"), false); }},
        {"projects merged",
         [&] {
             store.mergeProjects({existing({.serial = QStringLiteral("P-3"),
                                            .name = QStringLiteral("Dock"),
                                            .clientName = QString()})});
         }},
        {"the task list saved",
         [&] { store.saveTaskList(TaskList(true, {QStringLiteral("Design")}, kProjectsNow)); }},
        {"a session saved", [&] { store.save(session(2, kProjectsNow - 600, kProjectsNow - 60)); }},
        {"a change by another connection",
         [&] {
             // This commit does not pass through the store at all, so a counter raised by the
             // store's own methods would miss it.
             SQLiteDatabase other(path);
             other.run(QStringLiteral("UPDATE projects SET name = 'Pier' WHERE serial = 'P-1';"));
         }},
        {"everything erased", [&] { store.eraseEverything(); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const EntryStore::Version before = store.version();
        // The reads stand between taking the version and the change, so each round checks both
        // halves: reading leaves the version equal, and the change then makes it differ.
        store.projects(true);
        store.taskList();
        store.recentEntries(10);
        EXPECT_TRUE(store.version() == before) << "reading changed the version";
        change();
        EXPECT_FALSE(store.version() == before);
    }
}
