/*
 * Drives the task settings screen with key presses and clicks, and compares the stored task list
 * with the rows on screen after each edit. A test puts its starting list in the store before it
 * shows the screen, or reloads the model if the screen is already up. Edits are saved after the
 * click or key press returns, so the queue is drained before either side is read. One test swaps
 * in a slower saver to look at edits that overlap.
 */
#include "../panel/PickerHarness.h"
#include "Settle.h"

#include "AdministrationRegistry.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/settings/TaskSettings.h"

#include <QCheckBox>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace vok;
using namespace vok::testing;

namespace {

class TaskSettingsTest : public PickerFixture {
protected:
    // The screen is made the active window because Qt gives keyboard focus to widgets in the
    // active window. The drain lets the list be loaded and the rows be built before a test looks
    // for them.
    std::unique_ptr<TaskSettings> showScreen() {
        auto screen = std::make_unique<TaskSettings>(*model);
        screen->resize(965, 760);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        VirtualTime::drain();
        return screen;
    }
    // Writes past the model, straight into its store. A screen that is already showing does not
    // learn of it until the model reloads its task list.
    void store(bool isEnabled, const QStringList& tasks) {
        model->store()->saveTaskList(TaskList(isEnabled, tasks, kWednesdayMorning));
    }
    TaskList stored() const { return model->store()->taskList(); }
    // Gives the tasks in the order of the row widgets, so comparing it with the stored list also
    // checks what moving a task did to the screen.
    static QStringList shownTasks(const TaskSettings& screen) {
        QStringList tasks;
        for (QWidget* row : screen.findChildren<QWidget*>(QStringLiteral("taskRow")))
            if (row->isVisible())
                tasks.append(row->property("task").toString());
        return tasks;
    }
    // A task without a row fails the test at once but does not stop it, so a caller must check for
    // null before using the result.
    static QWidget* rowOf(const TaskSettings& screen, const QString& task) {
        for (QWidget* row : screen.findChildren<QWidget*>(QStringLiteral("taskRow")))
            if (row->property("task").toString() == task)
                return row;
        ADD_FAILURE() << task.toStdString();
        return nullptr;
    }
    // Joins the texts of all labels in the row, so a test can look for a sentence without knowing
    // which label carries it.
    static QString switchDetail(const TaskSettings& screen) {
        QStringList texts;
        for (QLabel* label : childNamed<QWidget>(screen, "switchRow")->findChildren<QLabel*>())
            texts.append(label->text());
        return texts.join(u'|');
    }
    // The names come in a fixed order, up, down, remove, so the result can be compared with a
    // plain list.
    static QStringList enabledButtons(QWidget* row) {
        QStringList names;
        for (const char* name : {"moveUpButton", "moveDownButton", "removeButton"})
            if (childNamed<QToolButton>(*row, name)->isEnabled())
                names.append(QLatin1String(name));
        return names;
    }
};

TEST_F(TaskSettingsTest, WithoutOwnTasksOnlyGeneralShowsAndTheSwitchWaits) {
    auto screen = showScreen();
    auto* toggle = childNamed<QCheckBox>(*screen, "tasksSwitch");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(switchDetail(*screen).contains(
        QStringLiteral("Add at least one task below first. General is always there as well.")));
    auto* general = childNamed<QWidget>(*screen, "generalRow");
    EXPECT_EQ(childNamed<QLabel>(*general, "taskText")->text(), QStringLiteral("General"));
    EXPECT_EQ(childNamed<Badge>(*general, "alwaysThereBadge")->text(),
              QStringLiteral("Always there"));
    // General has no buttons at all, so it can be neither moved nor removed.
    EXPECT_TRUE(general->findChildren<QToolButton*>().isEmpty());
    EXPECT_TRUE(shownTasks(*screen).isEmpty());
}

TEST_F(TaskSettingsTest, OnlyANewTaskCanBeAdded) {
    store(false, {QStringLiteral("Éditing")});
    auto screen = showScreen();
    QLineEdit* field = childNamed(*screen, "newTaskField");
    auto* add = childNamed<QPushButton>(*screen, "addButton");
    // Blank text is refused, and so is a name already taken when case, accents and outer spaces
    // are ignored: "editing" equals the stored "Éditing", and " gEnEral " equals the built-in
    // General.
    for (const char* typed :
         {"", "   ", "General", " gEnEral ", "editing", "ÉDITING", "Éditing "}) {
        field->setText(QString::fromUtf8(typed));
        EXPECT_FALSE(add->isEnabled()) << typed;
        // Return is a second way to add, past the disabled button, so it needs the same refusal.
        // The typed text stays in the field to be corrected.
        QTest::keyClick(field, Qt::Key_Return);
        VirtualTime::drain();
        EXPECT_EQ(field->text(), QString::fromUtf8(typed));
        EXPECT_EQ(stored().tasks(), QStringList({"Éditing"})) << typed;
    }
    // Outer spaces go and inner runs shrink to one, so this is stored as "Editing logos". It is a
    // new task because just a part of it matches "Éditing".
    field->setText(QStringLiteral("  Editing   logos "));
    EXPECT_TRUE(add->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    VirtualTime::drain();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(stored().tasks(), QStringList({"Éditing", "Editing logos"}));
    EXPECT_EQ(shownTasks(*screen), QStringList({"Éditing", "Editing logos"}));
}

TEST_F(TaskSettingsTest, ButtonsAreEnabledOnlyWhereTheyWouldDoSomething) {
    const QString lastWhileOn =
        QStringLiteral("Switch tasks off first: while they are on there has to be at least one "
                       "of your own.");
    struct Case {
        bool isEnabled;
        QStringList tasks;
        QString task;
        QStringList enabled;
        QString removeHelp;
    };
    // The ends of the list decide the move buttons: with two tasks the first can go down and the
    // second up. Removing is barred just for a single task while tasks are on, and the tooltip
    // then gives the reason.
    const Case cases[] = {
        {true, {"Logos"}, "Logos", {}, lastWhileOn},
        {false, {"Logos"}, "Logos", {"removeButton"}, "Remove Logos"},
        {true, {"Logos", "Print"}, "Logos", {"moveDownButton", "removeButton"}, "Remove Logos"},
        {true, {"Logos", "Print"}, "Print", {"moveUpButton", "removeButton"}, "Remove Print"},
        {true,
         {"Logos", "Print", "Web"},
         "Print",
         {"moveUpButton", "moveDownButton", "removeButton"},
         "Remove Print"},
    };
    for (const Case& c : cases) {
        store(c.isEnabled, c.tasks);
        auto screen = showScreen();
        QWidget* row = rowOf(*screen, c.task);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(enabledButtons(row), c.enabled) << c.task.toStdString();
        EXPECT_EQ(childNamed<QToolButton>(*row, "removeButton")->toolTip(), c.removeHelp);
    }
}

TEST_F(TaskSettingsTest, EditsAreStoredAndShown) {
    store(true, {QStringLiteral("Logos"), QStringLiteral("Print")});
    auto screen = showScreen();
    // Rows are looked up again before each click, so the test does not hold on to a row that an
    // edit may have replaced.
    childNamed<QToolButton>(*rowOf(*screen, "Logos"), "moveDownButton")->click();
    VirtualTime::drain();
    EXPECT_EQ(stored().tasks(), QStringList({"Print", "Logos"}));
    EXPECT_EQ(shownTasks(*screen), QStringList({"Print", "Logos"}));

    childNamed<QToolButton>(*rowOf(*screen, "Logos"), "removeButton")->click();
    VirtualTime::drain();
    EXPECT_EQ(stored().tasks(), QStringList({"Print"}));
    EXPECT_TRUE(stored().isEnabled());

    // Off, the last one may go; the switch then waits for a task again.
    childNamed<QCheckBox>(*screen, "tasksSwitch")->click();
    VirtualTime::drain();
    EXPECT_FALSE(stored().isEnabled());
    childNamed<QToolButton>(*rowOf(*screen, "Print"), "removeButton")->click();
    VirtualTime::drain();
    EXPECT_TRUE(stored().tasks().isEmpty());
    EXPECT_FALSE(childNamed<QCheckBox>(*screen, "tasksSwitch")->isEnabled());
    EXPECT_TRUE(switchDetail(*screen).contains(QStringLiteral("Add at least one task below")));

    // Turning tasks on offers them in the panel.
    store(false, {QStringLiteral("Web")});
    // The list was stored behind the model's back while the screen is up, so the model has to read
    // it again before the switch is used.
    run(model->reloadTaskList());
    childNamed<QCheckBox>(*screen, "tasksSwitch")->click();
    VirtualTime::drain();
    EXPECT_TRUE(stored().isEnabled());
    EXPECT_EQ(model->taskList().choices(), QStringList({"General", "Web"}));
}

// Saves that take a while: the second edit must start from the first one's list, not from the
// list the model still shows.
TEST_F(TaskSettingsTest, QuickEditsInARowKeepEachOther) {
    auto screen = showScreen();
    AppModel* saving = model.get();
    int started = 0;
    // The arguments are taken by value and so outlive the pause inside the coroutine. The captures
    // live in the lambda, not in the coroutine, so the saver must stay in place until both saves
    // are done.
    screen->setSaver([saving, &started](bool isEnabled, QStringList tasks) -> QCoro::Task<> {
        ++started;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await saving->saveTaskList(isEnabled, tasks);
    });
    QLineEdit* field = childNamed(*screen, "newTaskField");
    // There is no drain between the two, so the second edit comes while the first is unsaved.
    // Built on the empty list of the model, it would store "Print" alone and lose "Logos".
    for (const char* task : {"Logos", "Print"}) {
        field->setText(QLatin1String(task));
        QTest::keyClick(field, Qt::Key_Return);
    }
    // The second may not be added twice while the first is still being saved.
    field->setText(QStringLiteral("print"));
    EXPECT_FALSE(childNamed<QPushButton>(*screen, "addButton")->isEnabled());
    ASSERT_TRUE(settle([&] { return stored().tasks().size() == 2 && started == 2; }));
    EXPECT_TRUE(vok::testing::settleWorkers());
    VirtualTime::drain();
    EXPECT_EQ(stored().tasks(), QStringList({"Logos", "Print"}));
    EXPECT_EQ(shownTasks(*screen), QStringList({"Logos", "Print"}));
}

TEST_F(TaskSettingsTest, TheSharingNoteAndTheLedeFollowTheAdministration) {
    EXPECT_EQ(TaskSettings::sharingNote({.id = QStringLiteral("default"), .name = "Local"}),
              QStringLiteral("Kept on this computer, like everything else in Local."));
    // The note follows keepsLocal as well as the built-in id: this administration has another id
    // and still reads as kept on this computer.
    EXPECT_EQ(
        TaskSettings::sharingNote({.id = QStringLiteral("b"), .name = "Home", .keepsLocal = true}),
        QStringLiteral("Kept on this computer, like everything else in Home."));
    EXPECT_TRUE(
        TaskSettings::sharingNote({.id = QStringLiteral("s"), .name = "Studio"})
            .startsWith(QStringLiteral("Shared with the studio through the studio folder")));

    store(true, {QStringLiteral("Logos")});
    const Administration studio{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};
    model->addAdministration(studio);
    auto screen = showScreen();
    EXPECT_EQ(shownTasks(*screen), QStringList({"Logos"}));
    run(model->switchTo(studio));
    VirtualTime::drain();
    // Tasks belong to one administration. "Logos" was stored for the first, so the screen must
    // drop it after the switch.
    EXPECT_TRUE(shownTasks(*screen).isEmpty());
    bool namesStudio = false;
    for (QLabel* label : childNamed<QWidget>(*screen, "tasksHeader")->findChildren<QLabel*>())
        namesStudio |= label->text().endsWith(QStringLiteral("Set for Studio."));
    EXPECT_TRUE(namesStudio);
    EXPECT_TRUE(childNamed<QLabel>(*screen, "sharingNote")
                    ->text()
                    .startsWith(QStringLiteral("Shared with the studio")));
}

} // namespace
