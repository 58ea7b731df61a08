/*
 * Checks what AppModel says, and what it keeps, when its SQLite store refuses a write or fails a
 * read. Two table-driven tests build fresh books for a row, arrange them, make the store refuse,
 * act, and then compare the messages and the stored state with what held before. The arranging has
 * to come before the refusal because it needs writes to succeed. The remaining tests follow how
 * long an error stays, what a broken table does to reads, and an error met inside the tracker.
 * Time is virtual and reached through the Computer inside Books.
 */
#include "Fixtures.h"
#include "ModelHarness.h"

#include <gmock/gmock.h>

#include <functional>

using namespace vok;
using namespace vok::testing;

namespace {

// Sessions are started on this project while the logged one sits on kFacade, so the row that
// switches projects starts kFacade over a running Design.
const Project kDesignProject{.serial = QStringLiteral("2024-001"),
                             .name = QStringLiteral("Design")};
// Only the move row uses this, as the administration to move the logged session to.
const Administration kFailingStudio{.id = QStringLiteral("studio-1"),
                                    .name = QStringLiteral("Studio")};
// The expected sentences end in this text, so it must match, word for word, what the triggers in
// refuseListWrites raise.
const QString kFull = QStringLiteral("database or disk is full");

// The virtual clock advances in seconds: runFor(30) moves it by 30 * 60 = 1800.
constexpr double kFailureMinute = 60;

// One computer's books with two projects and a session logged this morning.
struct Books {
    explicit Books(std::shared_ptr<VirtualTime> time)
        : computer(std::move(time)) {
        addProjects(*model, {kDesignProject, kFacade});
        // Starts three hours before now and lasts 3600 seconds, so it ended two hours ago and
        // overlaps nothing that runFor starts.
        logged = saveSession(*model, kFacade, computer.time->now() - 3 * 3600, 3600);
        // The tracker and the history are read again after the save, so the later comparisons with
        // the store start from a matching state.
        model->tracker()->reload();
        run(model->refreshHistory());
    }

    // A session on Design that has run for `minutes`.
    void runFor(double minutes) {
        // The start must come before the clock moves, or the session would have no length for the
        // idle rows to reach back into.
        run(model->start(kDesignProject));
        computer.time->advance(minutes * kFailureMinute);
    }
    // Dereferences without a check, so the id must belong to an entry the store still holds. The
    // row that restores from the bin relies on this finding a deleted session.
    TimeEntry stored(const QString& id) const { return *model->store()->storedEntry(id); }
    // Needs an open session; the tracker has nothing to dereference otherwise.
    const TimeEntry& current() const { return *model->tracker()->current(); }
    Instant now() const { return computer.time->now(); }

    // Declared before the model because members are built in this order and makeModel is called on
    // the computer. Destruction runs the other way, so the model goes first.
    Computer computer;
    std::unique_ptr<AppModel> model = computer.makeModel();
    TimeEntry logged;
};

// The project list and the task list refuse every change, as a full disk does.
void refuseListWrites(EntryStore& store, bool refuse) {
    // A second connection to the same file. The triggers become part of the database itself, so
    // they bind the model's connection too.
    SQLiteDatabase raw(store.filePath());
    // Two tables and three events make six triggers, with names such as refuse_projects_INSERT.
    // Both branches must build the same names. SQLite rejects creating a trigger that exists or
    // dropping one that does not, so calls with true and false have to alternate. The triggers
    // fire per row: a statement that touches no row still passes.
    for (const char* table : {"projects", "meta"})
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            raw.execute(
                refuse ? QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN "
                                        "SELECT RAISE(ABORT, 'database or disk is full'); END;")
                             .arg(QLatin1String(table), QLatin1String(event))
                       : QStringLiteral("DROP TRIGGER refuse_%1_%2;")
                             .arg(QLatin1String(table), QLatin1String(event)));
}

class StoreFailuresTest : public ::testing::Test {
protected:
    // As a fixture member this is built before the Books of a test body and outlives them.
    EarlierJobsEnded earlierJobsEnded;
};

// Each row runs one operation against a store that has just begun to refuse, and expects the same
// sentence in the status and in storeError, with the store, the tracker and the history as they
// were.
TEST_F(StoreFailuresTest, AWriteTheStoreRefusesSaysWhyAndShowsWhatIsStored) {
    using Step = std::function<void(Books&)>;
    const Step nothing = [](Books&) {};
    // Leaves a session on Design that began 30 minutes ago, long enough for an idle start 10
    // minutes back to fall inside it.
    const Step running = [](Books& b) { b.runFor(30); };
    const struct {
        const char* operation;
        Step arrange; // while the store takes writes
        Step act;     // once it refuses them
        // Fills the first gap of "Could not %1: %2.", so it is written as a verb phrase without a
        // full stop.
        QString what;
    } rows[] = {
        {"start", nothing, [](Books& b) { run(b.model->start(kDesignProject)); },
         QStringLiteral("start the session")},
        {"start internal work", nothing,
         [](Books& b) { run(b.model->startInternal(QStringLiteral("Admin"))); },
         QStringLiteral("start the session")},
        {"switch to another project", running, [](Books& b) { run(b.model->start(kFacade)); },
         QStringLiteral("start the session")},
        {"pause from the panel", running, [](Books& b) { b.model->pauseSession(); },
         QStringLiteral("save the pause")},
        {"resume from the panel",
         [](Books& b) {
             // The pause has to be stored while writes still work, or the refused resume would
             // have nothing to resume. The five minutes give the pause a length.
             b.runFor(30);
             b.model->pauseSession();
             b.computer.time->advance(5 * kFailureMinute);
         },
         [](Books& b) { b.model->resumeSession(); }, QStringLiteral("resume the session")},
        {"stop", running, [](Books& b) { run(b.model->stop()); },
         QStringLiteral("stop the session")},
        {"stop from the hot key", running, [](Books& b) { run(b.model->toggle()); },
         QStringLiteral("stop the session")},
        {"discard", running, [](Books& b) { run(b.model->cancelRecording()); },
         QStringLiteral("discard the recording")},
        {"idle pause", running,
         [](Books& b) { run(b.model->pauseForIdle(b.now() - 10 * kFailureMinute)); },
         QStringLiteral("save the pause")},
        {"take it off", running,
         [](Books& b) {
             // The idle stretch began at minute 20 of a 30 minute session and lasts 600 seconds,
             // up to now. The entry id ties it to the open session.
             run(b.model->discardIdleTime({.began = b.now() - 10 * kFailureMinute,
                                           .seconds = 10 * kFailureMinute,
                                           .entryId = b.current().id}));
         },
         QStringLiteral("take the idle time off")},
        {"idle stop", running,
         [](Books& b) { run(b.model->stopForIdle(b.now() - 10 * kFailureMinute)); },
         QStringLiteral("stop the session")},
        {"idle stop after the idle pause",
         [](Books& b) {
             // Counted from the start of the session: the idle pause comes at minute 30 and is
             // dated back to 20, the clock moves to 50, and the stop is dated 50 - 30 = 20, the
             // same moment as the pause.
             b.runFor(30);
             run(b.model->pauseForIdle(b.now() - 10 * kFailureMinute));
             b.computer.time->advance(20 * kFailureMinute);
         },
         [](Books& b) { run(b.model->stopForIdle(b.now() - 30 * kFailureMinute)); },
         QStringLiteral("stop the session")},
        {"edit", nothing,
         [](Books& b) {
             // The edit is made on a copy because the call takes the session both as it was and as
             // it should become.
             TimeEntry edited = b.logged;
             edited.note = QStringLiteral("North side");
             run(b.model->saveEditedSession(b.logged, edited));
         },
         QStringLiteral("save the session")},
        {"delete", nothing, [](Books& b) { run(b.model->deleteEntries({b.logged})); },
         QStringLiteral("delete the session")},
        {"undo a deletion", [](Books& b) { run(b.model->deleteEntries({b.logged})); },
         [](Books& b) { run(b.model->undoDeletion()); }, QStringLiteral("restore the session")},
        {"restore from the bin", [](Books& b) { run(b.model->deleteEntries({b.logged})); },
         [](Books& b) { run(b.model->restore(b.stored(b.logged.id))); },
         QStringLiteral("restore the session")},
        {"move", nothing, [](Books& b) { run(b.model->moveSession(b.logged, kFailingStudio)); },
         QStringLiteral("move the session")},
    };
    for (const auto& row : rows) {
        // Names the row in a failure message; without it the shared checks below would not tell
        // which operation failed.
        SCOPED_TRACE(row.operation);
        // Each row on a morning of its own, far from midnight.
        Books books(std::make_shared<VirtualTime>(kWednesdayMorning));
        AppModel& model = *books.model;
        row.arrange(books);
        // A pause leaves the history as it was: show what the arranging stored.
        run(model.refreshHistory());
        // Taken after the arranging and before the refusal, so these hold exactly what the refused
        // operation must leave. With nothing running, openBefore is empty and a refused start must
        // keep it so.
        const std::optional<TimeEntry> openBefore = model.store()->openEntry();
        const std::optional<TimeEntry> loggedBefore = model.store()->storedEntry(books.logged.id);

        refuseWrites(*model.store());
        row.act(books);

        // For the stop row this gives "Could not stop the session: database or disk is full."
        const QString said = QStringLiteral("Could not %1: %2.").arg(row.what, kFull);
        // Has to stop the test here, since the next lines dereference the status.
        ASSERT_TRUE(model.status());
        EXPECT_EQ(model.status()->kind, StatusMessage::Kind::failure);
        EXPECT_EQ(model.status()->text, said);
        EXPECT_EQ(model.storeError(), said);
        // Nothing changed, and the panel and the history show it so.
        EXPECT_EQ(model.store()->openEntry(), openBefore);
        EXPECT_EQ(model.store()->storedEntry(books.logged.id), loggedBefore);
        // The tracker holds its own view of the open session. A pause or stop it had applied
        // before the write failed would show up as a difference here.
        EXPECT_EQ(model.tracker()->current(), model.store()->openEntry());
        EXPECT_EQ(model.historyEntries(),
                  model.store()->entries(model.historyDay(), Calendar::current()));
    }
}

// Works like the test above for projects and tasks, then lifts the refusal and repeats the same
// action, which must now succeed and clear the error.
TEST_F(StoreFailuresTest, AProjectOrTaskWriteTheStoreRefusesSaysWhyUntilOneSucceeds) {
    using Step = std::function<void(Books&)>;
    const Step nothing = [](Books&) {};
    const struct {
        const char* operation;
        Step arrange;
        Step act;
        QString what;
    } rows[] = {
        {"delete", nothing, [](Books& b) { run(b.model->deleteProject(kFacade)); },
         QStringLiteral("delete Facade")},
        {"rename", nothing,
         [](Books& b) {
             // The expected sentence names the project as it is stored, Facade, and not the new
             // name that was refused.
             run(b.model->updateProject(kFacade, QStringLiteral("Facade North"), QString(),
                                        kFacade.serial));
         },
         QStringLiteral("save Facade")},
        {"archive", nothing, [](Books& b) { run(b.model->setProjectActive(kFacade, false)); },
         QStringLiteral("archive Facade")},
        {"put back", [](Books& b) { run(b.model->setProjectActive(kFacade, false)); },
         [](Books& b) { run(b.model->setProjectActive(kFacade, true)); },
         QStringLiteral("put Facade back in the picker")},
        {"add", nothing,
         [](Books& b) {
             run(b.model->quickAddProject(QStringLiteral("2024-003"), QStringLiteral("Roof"),
                                          QString()));
         },
         QStringLiteral("add Roof")},
        {"save the tasks", nothing,
         [](Books& b) { run(b.model->saveTaskList(true, {QStringLiteral("Review")})); },
         QStringLiteral("save the tasks")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        Books books(std::make_shared<VirtualTime>(kWednesdayMorning));
        AppModel& model = *books.model;
        row.arrange(books);
        // Taken after the arranging: the row that puts Facade back starts from an archived
        // project, so its retry makes a visible change.
        const QList<Project> projectsBefore = model.store()->projects(true);
        const TaskList tasksBefore = model.taskList();

        refuseListWrites(*model.store(), true);
        row.act(books);

        const QString said = QStringLiteral("Could not %1: %2.").arg(row.what, kFull);
        ASSERT_TRUE(model.status());
        EXPECT_EQ(model.status()->kind, StatusMessage::Kind::failure);
        EXPECT_EQ(model.status()->text, said);
        EXPECT_EQ(model.storeError(), said);
        EXPECT_EQ(model.store()->projects(true), projectsBefore);
        EXPECT_EQ(model.taskList(), tasksBefore);

        // Drops the six triggers created above, so that the retry differs from the first attempt
        // only in what the store accepts.
        refuseListWrites(*model.store(), false);
        row.act(books);
        EXPECT_EQ(model.storeError(), std::nullopt);
        // The refusal is not left showing beside what the retry did.
        EXPECT_TRUE(!model.status() || model.status()->text != said);
        // A row changes either the projects or the tasks, so one difference is enough. Without
        // this check a retry that did nothing would pass.
        EXPECT_TRUE(model.store()->projects(true) != projectsBefore ||
                    model.taskList() != tasksBefore);
    }
}

// A read that fails is said as such: not "no results", not "never used".
TEST_F(StoreFailuresTest, AReadThatFailsSaysSo) {
    Books books(std::make_shared<VirtualTime>(kWednesdayMorning));
    AppModel& model = *books.model;
    model.setSearchQuery(QStringLiteral("facade"));
    // A search waits for this pause after the query changes, so the clock must pass it before
    // there is a result to settle on.
    books.computer.time->advance(AppModel::searchPauseSeconds);
    ASSERT_TRUE(settle([&] { return !model.isSearching(); }));
    ASSERT_EQ(model.searchResults().size(), 1);
    EXPECT_EQ(model.searchError(), std::nullopt);
    ASSERT_TRUE(run(model.projectUsage()));

    // Broken only after a search has found one session, so the empty result below has to replace a
    // real one.
    breakTable(*model.store(), QStringLiteral("entries"));
    model.setSearchQuery(QStringLiteral("fac"));
    books.computer.time->advance(AppModel::searchPauseSeconds);
    ASSERT_TRUE(settle([&] { return !model.isSearching(); }));
    EXPECT_TRUE(model.searchResults().isEmpty());
    ASSERT_TRUE(model.searchError());
    EXPECT_THAT(model.searchError()->toStdString(), ::testing::StartsWith("Could not search: "));
    // The reason from the database is passed on, and it names the broken table.
    EXPECT_THAT(model.searchError()->toStdString(), ::testing::HasSubstr("entries"));

    // No value at all, which a caller can tell from a count of zero.
    EXPECT_EQ(run(model.projectUsage()), std::nullopt);
    ASSERT_TRUE(model.status());
    EXPECT_EQ(model.status()->kind, StatusMessage::Kind::failure);
    EXPECT_THAT(model.status()->text.toStdString(),
                ::testing::StartsWith("Could not count the sessions: "));

    // Reads behind the search field, the project editor and the task picker.
    Administration numbered = model.administration();
    numbered.numbering = Administration::Numbering::automatic(
        {.prefix = QStringLiteral("P"), .includesYear = true, .digits = 3});
    model.setAdministration(numbered);
    // The task list must be saved while its table still works; the copy is what the failed reload
    // has to keep.
    run(model.saveTaskList(true, {QStringLiteral("Review")}));
    const TaskList tasks = model.taskList();
    // Narrows the search to a week, so that asking for older matches is a meaningful question.
    model.setSearchRange(SearchRange::week);
    breakTable(*model.store(), QStringLiteral("projects"));
    breakTable(*model.store(), QStringLiteral("meta"));
    const struct {
        const char* read;
        // True when the failed read gave its neutral answer: no value, an empty list, or for the
        // tasks the list as it was.
        std::function<bool(AppModel&)> answeredNothing;
        QString what;
    } reads[] = {
        {"older matches of a search", [](AppModel& m) { return !run(m.hasOlderMatches()); },
         QStringLiteral("look for older matches")},
        {"the clients to complete", [](AppModel& m) { return run(m.knownClients()).isEmpty(); },
         QStringLiteral("read the clients")},
        {"the next project number", [](AppModel& m) { return !run(m.suggestedProjectNumber()); },
         QStringLiteral("suggest a project number")},
        {"the task list",
         [&tasks](AppModel& m) {
             run(m.reloadTaskList());
             return m.taskList() == tasks; // kept, never emptied
         },
         QStringLiteral("read the tasks")},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.read);
        // Cleared for each read, so a message left by the previous one cannot satisfy the checks.
        model.setStatus(std::nullopt);
        EXPECT_TRUE(read.answeredNothing(model));
        ASSERT_TRUE(model.status());
        EXPECT_EQ(model.status()->kind, StatusMessage::Kind::failure);
        EXPECT_THAT(
            model.status()->text.toStdString(),
            ::testing::StartsWith(QStringLiteral("Could not %1: ").arg(read.what).toStdString()));
    }

    // An emptied field leaves nothing to have failed.
    model.setSearchQuery(QString());
    books.computer.time->advance(AppModel::searchPauseSeconds);
    ASSERT_TRUE(settle([&] { return !model.isSearching(); }));
    // The entries table is still broken here, so the error goes because the query is empty and not
    // because a search succeeded.
    EXPECT_EQ(model.searchError(), std::nullopt);
}

// Separates the two places an error shows: the status line runs out with time, while storeError
// stays until a write succeeds.
TEST_F(StoreFailuresTest, TheRefusalStaysSaidUntilAWriteSucceeds) {
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Books books(time);
    AppModel& model = *books.model;
    books.runFor(30);
    refuseWrites(*model.store());
    model.pauseSession();
    const QString said = QStringLiteral("Could not save the pause: %1.").arg(kFull);

    // One second past the time a status is shown, so the line must be gone.
    time->advance(AppModel::statusSeconds + 1);
    EXPECT_EQ(model.status(), std::nullopt);
    EXPECT_EQ(model.storeError(), said);
    // Reading still works, which says nothing about writing.
    model.tracker()->reload();
    run(model.refreshHistory());
    EXPECT_EQ(model.storeError(), said);
    // The refused pause left the session running, which lets the same call be tried again below.
    EXPECT_TRUE(model.tracker()->isRunning());

    allowWrites(*model.store());
    model.pauseSession();
    EXPECT_EQ(model.storeError(), std::nullopt);
    EXPECT_TRUE(model.tracker()->isPaused());
}

TEST_F(StoreFailuresTest, AFailedStoreCallOfTheTrackerItselfIsShownToo) {
    Books books(std::make_shared<VirtualTime>(kWednesdayMorning));
    AppModel& model = *books.model;
    breakTable(*model.store(), QStringLiteral("entries"));

    model.tracker()->reload();
    ASSERT_TRUE(model.tracker()->loadError());
    // No operation was asked for, so the sentence is a general one around the tracker's own error
    // and no status line appears.
    EXPECT_EQ(model.storeError(), QStringLiteral("Could not read or write the books: %1.")
                                      .arg(*model.tracker()->loadError()));
    EXPECT_EQ(model.status(), std::nullopt);
}

} // namespace
