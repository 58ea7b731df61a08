/*
 * Checks how the model's task list, pending task, suggested number and project lists follow the
 * store, and what they do when it cannot be read or written. Tests often write to the store
 * directly and then ask the model to reload, so that the model's copy and the stored one can be
 * told apart. Failures are made by breaking one table with breakTable after a good read or save,
 * which gives the model something to keep. A failure must then appear in the status with its
 * reason, while lists already held stay as they were.
 */
#include "Fixtures.h"
#include "ModelHarness.h"

#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

class ProjectsAndTasksTest : public ModelTest {
protected:
    Project project(const QString& serial, bool active = true) {
        return {.serial = serial,
                .name = QStringLiteral("House ") + serial,
                .clientName = QStringLiteral("Client"),
                .isActive = active,
                .updatedAt = time->now(),
                .createdAt = time->now()};
    }
    // Archives in a second step, so the stored state does not depend on whether addManualProject
    // heeds isActive.
    void add(const Project& p) {
        model->store()->addManualProject(p);
        if (!p.isActive)
            model->store()->setProjectActive(p.serial, false);
    }
    // Keeps the order of the list, so comparing serials also checks how the projects were sorted.
    QStringList serialsOf(const QList<Project>& projects) {
        QStringList serials;
        for (const Project& p : projects)
            serials.append(p.serial);
        return serials;
    }
};

// In the first case "  design " equals Design once trimmed and compared without case, and General
// is dropped because choices() puts it in front itself. That stores Design and Review and offers
// General, Design and Review. Switching off keeps the stored tasks but offers none.
TEST_F(ProjectsAndTasksTest, SavingTidiesTheListAndKeepsThePendingTaskAmongItsChoices) {
    struct Case {
        const char* what;
        bool enabled;
        QStringList tasks;
        QString pendingBefore;
        QStringList stored;
        QStringList choices;
        QString pendingAfter;
    };
    const Case cases[] = {
        {"tidied",
         true,
         {QStringLiteral("Design"), QStringLiteral("  design "), QStringLiteral("General"),
          QStringLiteral("Review")},
         QStringLiteral("Review"),
         {QStringLiteral("Design"), QStringLiteral("Review")},
         {QStringLiteral("General"), QStringLiteral("Design"), QStringLiteral("Review")},
         QStringLiteral("Review")},
        {"a removed task falls back to General",
         true,
         {QStringLiteral("Design")},
         QStringLiteral("Review"),
         {QStringLiteral("Design")},
         {QStringLiteral("General"), QStringLiteral("Design")},
         QStringLiteral("General")},
        {"switched on without tasks stays off", true, {}, QStringLiteral("Design"), {}, {}, {}},
        {"switched off",
         false,
         {QStringLiteral("Design")},
         QStringLiteral("Design"),
         {QStringLiteral("Design")},
         {},
         {}},
    };
    // The cases share one model, so each save replaces the list left by the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the save, because the save is what must keep the pending task or replace it.
        // The model accepts a name that its current list does not hold yet.
        model->setPendingTask(c.pendingBefore);
        // Gives each save its own second, so the updatedAt check below cannot pass on the stamp of
        // an earlier save.
        time->advance(1);

        run(model->saveTaskList(c.enabled, c.tasks));
        EXPECT_EQ(model->store()->taskList().tasks(), c.stored);
        EXPECT_EQ(model->store()->taskList().updatedAt(), time->now());
        EXPECT_EQ(model->taskList(), model->store()->taskList());
        EXPECT_EQ(model->taskList().choices(), c.choices);
        EXPECT_EQ(model->pendingTask(), c.pendingAfter);
        EXPECT_EQ(model->taskForNextSession(), c.pendingAfter);
        EXPECT_EQ(model->status(), std::nullopt);
    }
}

// Tasks switched on always give a task: an empty or unknown pending name such as Gone becomes
// General. Switched off, the answer is empty even though Design is in the list.
TEST_F(ProjectsAndTasksTest, TheNextSessionsTaskIsAChoiceOrGeneral) {
    struct Case {
        bool enabled;
        QString pending;
        QString task;
    };
    const Case cases[] = {
        {true, QString(), QStringLiteral("General")},
        {true, QStringLiteral("Design"), QStringLiteral("Design")},
        {true, QStringLiteral("Gone"), QStringLiteral("General")},
        {false, QStringLiteral("Design"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending.toStdString());
        // The list goes into the model alone, without the store, and the pending task is set after
        // it, so taskForNextSession has to resolve the name when asked.
        model->setTaskList(TaskList(c.enabled, {QStringLiteral("Design")}, time->now()));
        model->setPendingTask(c.pending);
        EXPECT_EQ(model->taskForNextSession(), c.task);
    }
}

TEST_F(ProjectsAndTasksTest, AFailedSaveKeepsTheOldListAndSaysWhy) {
    // A first good save gives the model a list that the failed one could wrongly replace.
    run(model->saveTaskList(true, {QStringLiteral("Design")}));
    const TaskList before = model->taskList();
    breakTable(*model->store(), QStringLiteral("meta"));

    run(model->saveTaskList(true, {QStringLiteral("Review")}));
    EXPECT_EQ(model->taskList(), before);
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_THAT(model->status()->text.toStdString(),
                ::testing::StartsWith("Could not save the tasks: "));
    // The message has to carry the underlying reason, recognised here by the name of the broken
    // table.
    EXPECT_THAT(model->status()->text.toStdString(), ::testing::HasSubstr("meta"));
    EXPECT_THAT(model->status()->text.toStdString(), ::testing::EndsWith("."));
    EXPECT_EQ(model->storeError(), model->status()->text);
}

TEST_F(ProjectsAndTasksTest, ReloadingTheTaskListFollowsTheStoreAndKeepsItWhenUnreadable) {
    // Saved past the model, which therefore sees Design only after the reload.
    model->store()->saveTaskList(TaskList(true, {QStringLiteral("Design")}, time->now()));
    model->setPendingTask(QStringLiteral("Design"));
    run(model->reloadTaskList());
    EXPECT_EQ(model->taskList().tasks(), QStringList{QStringLiteral("Design")});
    // The reload keeps the pending task because the list it read offers it.
    EXPECT_EQ(model->pendingTask(), QStringLiteral("Design"));

    // An unreadable list is not an empty one: the one read last stays, and the status says why.
    breakTable(*model->store(), QStringLiteral("meta"));
    run(model->reloadTaskList());
    EXPECT_EQ(model->taskList().tasks(), QStringList{QStringLiteral("Design")});
    EXPECT_EQ(model->pendingTask(), QStringLiteral("Design"));
    ASSERT_TRUE(model->status());
    EXPECT_THAT(model->status()->text.toStdString(),
                ::testing::StartsWith("Could not read the tasks: "));
}

TEST_F(ProjectsAndTasksTest, TheSuggestedNumberFollowsTheSchemeOverEveryProject) {
    Administration studio = model->administration();
    // Without automatic numbering there is nothing to suggest, and that is not a failure.
    EXPECT_EQ(run(model->suggestedProjectNumber()), std::nullopt); // numbers typed by hand

    studio.numbering = Administration::Numbering::automatic(
        {.prefix = QStringLiteral("P"), .includesYear = true, .digits = 3});
    model->setAdministration(studio);
    // With no projects yet the count starts at 1: prefix P, year 26 and 001 padded to three
    // digits.
    EXPECT_EQ(run(model->suggestedProjectNumber()), QStringLiteral("P26001"));

    // Archived projects keep their numbers.
    add(project(QStringLiteral("P26004")));
    add(project(QStringLiteral("P26007"), false));
    // One above the highest number given, 7, although that project is archived; the gap between 4
    // and 7 is not filled.
    EXPECT_EQ(run(model->suggestedProjectNumber()), QStringLiteral("P26008"));

    // Suggested from no list, the number could be one already given.
    breakTable(*model->store(), QStringLiteral("projects"));
    EXPECT_EQ(run(model->suggestedProjectNumber()), std::nullopt);
    ASSERT_TRUE(model->status());
    EXPECT_THAT(model->status()->text.toStdString(),
                ::testing::StartsWith("Could not suggest a project number: "));
}

TEST_F(ProjectsAndTasksTest, AllProjectsIncludeArchivedOnesAndAFailureKeepsThemAndSaysWhy) {
    add(project(QStringLiteral("P1")));
    add(project(QStringLiteral("P2"), false));
    // The projects went straight into the store, so the model has to be told to read them.
    run(model->reloadAllProjects());
    EXPECT_EQ(serialsOf(model->allProjects()),
              (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    EXPECT_EQ(model->allProjectsError(), std::nullopt);

    breakTable(*model->store(), QStringLiteral("projects"));
    run(model->reloadAllProjects());
    // The rows of the last good read stay on show, and the error beside them tells that they could
    // not be refreshed.
    EXPECT_EQ(serialsOf(model->allProjects()),
              (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    ASSERT_TRUE(model->allProjectsError());
    EXPECT_THAT(model->allProjectsError()->toStdString(),
                ::testing::StartsWith("Could not read the projects: "));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_EQ(model->status()->text, *model->allProjectsError());
}

TEST_F(ProjectsAndTasksTest, AnotherAdministrationOffersItsActiveNumberedProjects) {
    const Administration studio{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};
    {
        // Fills the other administration's database through a store of its own, in a scope that
        // ends before the model reads the same books.
        EntryStore other(model->databasePath(studio.id));
        Project local = project(QStringLiteral("LOCAL:5F0E"));
        local.name = QStringLiteral("House B");
        other.addManualProject(project(QStringLiteral("P1")));
        other.addManualProject(project(QStringLiteral("P2")));
        other.setProjectActive(QStringLiteral("P2"), false);
        other.addManualProject(local);
    }
    add(project(QStringLiteral("P9")));

    // P2 is left out as archived. The local project comes first though it was stored last, so the
    // order is not that of storing.
    EXPECT_EQ(serialsOf(run(model->projects(studio)).projects),
              (QStringList{QStringLiteral("LOCAL:5F0E"), QStringLiteral("P1")}));
    // P9 appears only here and the studio's projects do not, so each read stays within its own
    // books.
    EXPECT_EQ(serialsOf(run(model->projects(model->administration())).projects),
              QStringList{QStringLiteral("P9")});
    EXPECT_EQ(model->status(), std::nullopt);

    // Books that cannot be read offer nothing, and say why rather than "no projects".
    const ProjectsRead gone =
        run(model->projects({.id = QStringLiteral("a/b"), .name = QStringLiteral("Gone")}));
    // The failure travels with the result, so a caller can tell an empty administration from one
    // that could not be read; the status repeats the same text.
    EXPECT_TRUE(gone.projects.isEmpty());
    ASSERT_TRUE(gone.failure);
    EXPECT_THAT(gone.failure->toStdString(),
                ::testing::StartsWith("Could not read the projects: "));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->text, *gone.failure);
}

} // namespace
