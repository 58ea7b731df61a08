// The whole panel driven from the keyboard alone: the search field that has the focus when
// the panel opens, the Tab chain through every control, and arming and what each press did
// heard by a screen reader.
#include "Fixtures.h"
#include "Settle.h"
#include "model/ModelHarness.h"

#include "../components/AccessibleTree.h"
#include "../components/FocusEvents.h"
#include "../components/ShownMessages.h"

#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/ProjectList.h"
#include "app/views/panel/SessionHeader.h"
#include "app/views/panel/TrackerPopover.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>
#include <gmock/gmock.h>

#include <functional>

namespace vok::testing {
namespace {

class PanelKeys : public ModelTest {
protected:
    PanelKeys() {
        run(model->bootstrap());
        addProjects(*model, {kFacade, kLibrary});
        panel.reset(assemblePanel(*model));
        VirtualTime::drain();
    }
    ~PanelKeys() override {
        panel.reset();
        model.reset();
    }

    // Shown and active as the tray opens it: the search field has the focus.
    void open() {
        panel->show();
        panel->activateWindow();
        VirtualTime::drain();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        panel->shown();
        VirtualTime::drain();
        ASSERT_TRUE(field()->hasFocus());
    }
    QLineEdit* field() const { return panel->findChild<QLineEdit*>(QStringLiteral("searchField")); }
    // The add form's field as shown: a form just closed is gone only once the event loop
    // deletes it, and until then the panel holds two fields of each name.
    QLineEdit* shownField(const char* name) const {
        for (QLineEdit* edit : panel->findChildren<QLineEdit*>(QLatin1String(name)))
            if (edit->isVisibleTo(panel.get()))
                return edit;
        return nullptr;
    }
    ProjectListView* rows() const { return panel->findChild<ProjectListView*>(); }
    void startSession(bool paused) {
        run(model->start(kFacade));
        later(120);
        if (paused)
            model->pauseSession();
        VirtualTime::drain();
    }
    // Moves the clock on and lets the tracker read it.
    void later(double seconds) {
        time->advance(seconds);
        model->tracker()->reload();
        VirtualTime::drain();
    }

    std::unique_ptr<TrackerPopover> panel;
};

enum class Before { idleArmed, running, paused, runningWithAnotherArmed };

TEST_F(PanelKeys, SpaceAndReturnInTheEmptySearchFieldWorkTheSession) {
    const struct {
        const char* what;
        Before before;
        QString typed;
        Qt::Key key;
        bool open, paused;
        QString textAfter;
    } cases[] = {
        {"Space pauses a running session", Before::running, {}, Qt::Key_Space, true, true, {}},
        {"Space resumes a paused session", Before::paused, {}, Qt::Key_Space, true, false, {}},
        {"Return resumes a paused session", Before::paused, {}, Qt::Key_Return, true, false, {}},
        {"a typed search keeps its blank", Before::running, QStringLiteral("ac"), Qt::Key_Space,
         true, false, QStringLiteral("ac ")},
        {"Return starts what is armed", Before::idleArmed, {}, Qt::Key_Return, true, false, {}},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before == Before::idleArmed)
            model->arm(kLibrary);
        else
            startSession(c.before == Before::paused);
        field()->setFocus();
        QTest::keyClicks(field(), c.typed);
        QTest::keyClick(field(), c.key);
        VirtualTime::drain();
        EXPECT_EQ(model->tracker()->current().has_value(), c.open);
        EXPECT_EQ(model->tracker()->isPaused(), c.paused);
        EXPECT_EQ(field()->text(), c.textAfter);
        if (c.before == Before::idleArmed && model->tracker()->current()) {
            EXPECT_EQ(model->tracker()->current()->projectSerial, kLibrary.serial);
        }
        model->setProjectFilter(QString());
        run(model->stop());
        VirtualTime::drain();
    }
}

// A whole session from the keyboard alone, the panel just opened: find and arm a project,
// start, pause, resume and stop; the store holds what was done.
TEST_F(PanelKeys, ASessionFromTheKeyboardAloneEndsUpInTheStore) {
    open();
    QTest::keyClicks(field(), QStringLiteral("read"));
    ASSERT_TRUE(model->armedProject());
    EXPECT_EQ(model->armedProject()->serial, kLibrary.serial);
    QTest::keyClick(field(), Qt::Key_Return);
    VirtualTime::drain();
    ASSERT_TRUE(model->tracker()->current());
    ASSERT_TRUE(model->store()->entries(time->now() - 60, time->now() + 60).size() == 1);
    EXPECT_EQ(QApplication::focusWidget(), field());

    // The search typed is cleared as typed; then Space is the session's.
    QTest::keyClick(field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field(), Qt::Key_Backspace);
    later(600);
    QTest::keyClick(field(), Qt::Key_Space);
    VirtualTime::drain();
    EXPECT_TRUE(model->tracker()->isPaused());
    later(300);
    QTest::keyClick(field(), Qt::Key_Space);
    VirtualTime::drain();
    EXPECT_FALSE(model->tracker()->isPaused());
    later(600);
    QTest::keyClick(field(), Qt::Key_Return, Qt::ControlModifier);
    VirtualTime::drain();
    EXPECT_FALSE(model->tracker()->current());
    const QList<TimeEntry> stored = model->store()->entries(time->now() - 7200, time->now());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().projectSerial, kLibrary.serial);
    EXPECT_TRUE(stored.front().endedAt.has_value());
    EXPECT_DOUBLE_EQ(stored.front().duration(time->now()), 1200);
}

// From the search field round the whole panel and back: each stop a named control that draws
// its focus, the panel itself never one.
TEST_F(PanelKeys, TabReachesEveryControlWithAMarkAndAName) {
    open();
    startSession(false);
    model->arm(kLibrary);
    VirtualTime::drain();
    QStringList order;
    std::vector<std::pair<QWidget*, QImage>> focused;
    for (int i = 0; i < 20; ++i) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        if (i > 0 && at == field())
            break;
        order.append(at->objectName());
        EXPECT_FALSE(spoken(at).isEmpty()) << at->objectName().toStdString();
        focused.emplace_back(at, at->grab().toImage());
        QTest::keyClick(at, Qt::Key_Tab);
    }
    EXPECT_THAT(order, ::testing::ElementsAre("searchField", "addProjectButton", "projectRows",
                                              "connectionBadge", "historyButton", "settingsButton",
                                              "quitButton", "pauseButton", "stopButton",
                                              "switchButton", "cancelRecordingButton"));
    // Away from the focus each looks different: the mark was drawn.
    panel->setFocus();
    for (const auto& [widget, image] : focused) {
        if (widget == field())
            continue;
        EXPECT_NE(widget->grab().toImage(), image) << widget->objectName().toStdString();
    }
}

TEST_F(PanelKeys, AFocusedButtonTakesSpaceAndReturnAsAClick) {
    open();
    startSession(false);
    int mainWindow = 0;
    QObject::connect(&panel->state(), &PanelState::mainWindowRequested, [&] { ++mainWindow; });
    auto* history = panel->findChild<QWidget*>(QStringLiteral("historyButton"));
    history->setFocus(Qt::TabFocusReason);
    QTest::keyClick(history, Qt::Key_Return);
    QTest::keyClick(history, Qt::Key_Space);
    VirtualTime::drain();
    EXPECT_EQ(mainWindow, 2);
    EXPECT_FALSE(model->tracker()->isPaused()) << "Space went to Pause";
}

// The add form from the keyboard alone, for a project and for internal time: Tab reaches the
// kind switch, Return in any of the form's fields adds and arms what it describes, the focus
// comes back to the search, and Return there starts it.
TEST_F(PanelKeys, TheAddFormArmsWhatReturnAddsAndReturnStartsIt) {
    struct Case {
        const char* what;
        bool internal;
        const char* returnIn;
    };
    const Case cases[] = {
        {"internal time, Return in its description", true, "nameField"},
        {"a project, Return in its number", false, "numberField"},
        {"a project, Return in its client", false, "clientField"},
        {"a project, Return in its name", false, "nameField"},
    };
    open();
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++made;
        const auto press = [](Qt::Key key) {
            QTest::keyClick(QApplication::focusWidget(), key);
            VirtualTime::drain();
        };
        const auto focused = [] { return QApplication::focusWidget()->objectName(); };
        while (focused() != QStringLiteral("addProjectButton"))
            press(Qt::Key_Tab);
        press(Qt::Key_Return);
        ASSERT_TRUE(panel->state().isAddingProject());
        // Back from the first field the form focused to its kind switch.
        for (int i = 0; i < 8 && focused() != QStringLiteral("internalSwitch"); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(focused(), QStringLiteral("internalSwitch"));
        auto* kind = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (kind->isChecked() != c.internal)
            press(Qt::Key_Space);
        ASSERT_EQ(kind->isChecked(), c.internal);
        const QString name = QStringLiteral("Work %1").arg(made);
        const auto type = [&](const char* field, const QString& text) {
            QLineEdit* edit = shownField(field);
            ASSERT_NE(edit, nullptr) << field;
            edit->setFocus(Qt::TabFocusReason);
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        if (!c.internal) {
            type("numberField", QStringLiteral("P9%1").arg(made));
            type("clientField", QStringLiteral("Dock"));
        }
        type("nameField", name);
        QLineEdit* returnIn = shownField(c.returnIn);
        ASSERT_NE(returnIn, nullptr);
        returnIn->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), QLatin1String(c.returnIn));
        press(Qt::Key_Return);
        ASSERT_TRUE(settle([&] { return !panel->state().isAddingProject(); }));
        VirtualTime::drain();
        // What went on, should the work not be armed.
        const std::string after =
            "focus on " + focused().toStdString() + ", status: " +
            (model->status() ? model->status()->text.toStdString() : std::string("none"));
        if (c.internal) {
            EXPECT_EQ(model->armedInternal(), name) << after;
        } else {
            ASSERT_TRUE(model->armedProject()) << after;
            EXPECT_EQ(model->armedProject()->name, name);
        }
        EXPECT_EQ(QApplication::focusWidget(), field());

        press(Qt::Key_Return);
        ASSERT_TRUE(model->tracker()->current());
        EXPECT_EQ(model->tracker()->current()->isInternal, c.internal);
        EXPECT_EQ(model->tracker()->current()->projectName, name);
        time->advance(600);
        run(model->stop());
        VirtualTime::drain();
    }
}

// Opened from the tray again and again, the panel tells the reader each time where the
// focus is; typing a filter keeps it in the field, and the reader is told of no other place.
TEST_F(PanelKeys, EveryOpeningTellsTheReaderWhereTheFocusIsAndTypingKeepsItThere) {
    if (!FocusEvents::canHear())
        GTEST_SKIP() << "no accessibility here";
    // As the shell shows it: a popup around the panel.
    QWidget popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    auto* column = new QVBoxLayout(&popup);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(panel.get());
    const auto unparent = qScopeGuard([this] { panel->setParent(nullptr); });
    FocusEvents heard;
    for (int opening = 1; opening <= 5; ++opening) {
        SCOPED_TRACE(opening);
        heard.clear();
        popup.show();
        panel->shown();
        VirtualTime::drain();
        ASSERT_EQ(QApplication::focusWidget(), field());
        ASSERT_FALSE(heard.heard().isEmpty());
        EXPECT_EQ(heard.said().last(),
                  QStringLiteral("searchField: Search number, client or name"));
        EXPECT_EQ(heard.heard().size(), 1) << heard.said().join(u'\n').toStdString();

        heard.clear();
        QTest::keyClicks(field(), opening % 2 ? QStringLiteral("Harb") : QStringLiteral("e"));
        VirtualTime::drain();
        EXPECT_TRUE(model->armedProject());
        EXPECT_EQ(heard.said(), QStringList()) << "the focus is in the field";
        model->setProjectFilter(QString());
        popup.hide();
        VirtualTime::drain();
    }
}

// Down and Up arm from the search field and tell the reader which row is armed, once each,
// while the keys stay in the field; typing arms too and tells nothing. With the list itself
// focused, the reader hears the row once as well.
TEST_F(PanelKeys, EachArrowTellsTheReaderTheArmedRowOnceAndTypingTellsNothing) {
    if (!FocusEvents::canHear())
        GTEST_SKIP() << "no accessibility here";
    open();
    FocusEvents heard;
    const auto armedRow = [this] {
        const int row = rows()->currentIndex().row();
        const QString name = rows()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
        return QStringLiteral("projectRows: %1").arg(name);
    };
    const auto press = [&](QWidget* at, Qt::Key key) {
        heard.clear();
        QTest::keyClick(at, key);
        VirtualTime::drain();
    };
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        press(field(), key);
        ASSERT_TRUE(model->armedProject());
        EXPECT_EQ(heard.said(), QStringList{armedRow()});
        EXPECT_EQ(QApplication::focusWidget(), field());
    }
    press(field(), Qt::Key_E);
    EXPECT_EQ(heard.said(), QStringList()) << "a typed key";
    EXPECT_EQ(QApplication::focusWidget(), field());

    model->setProjectFilter(QString());
    rows()->setFocus(Qt::TabFocusReason);
    VirtualTime::drain();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
        press(rows(), key);
        EXPECT_EQ(heard.said(), QStringList{armedRow()}) << "with the list focused";
    }
}

// "Cancel recording" from the keyboard: the question opens with the focus on "Keep tracking",
// the reader hears the question, spoken as it appears, and that button and nothing else;
// "Keep tracking" brings the focus back.
TEST_F(PanelKeys, CancelRecordingFromTheKeyboardAsksAloudWithTheFocusOnKeepTracking) {
    if (!FocusEvents::canHear())
        GTEST_SKIP() << "no accessibility here";
    open();
    startSession(false);
    auto* question = panel->findChild<QWidget*>(QStringLiteral("discardQuestion"));
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        auto* cancel = panel->findChild<QWidget*>(QStringLiteral("cancelRecordingButton"));
        cancel->setFocus(Qt::TabFocusReason);
        VirtualTime::drain();
        FocusEvents heard;
        ShownMessages messages;
        QTest::keyClick(cancel, key);
        VirtualTime::drain();
        ASSERT_TRUE(panel->state().isConfirmingCancel());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("keepTrackingButton"));
        EXPECT_EQ(heard.said(), QStringList{QStringLiteral("keepTrackingButton: Keep tracking")});
        // Put aloud as it appears, in its words of now.
        EXPECT_EQ(messages.said(),
                  QStringList{SessionHeader::discardQuestion(model->tracker()->elapsed())});
        EXPECT_EQ(spoken(question), messages.said().value(0));

        heard.clear();
        QTest::keyClick(QApplication::focusWidget(), key);
        VirtualTime::drain();
        EXPECT_FALSE(panel->state().isConfirmingCancel());
        EXPECT_EQ(QApplication::focusWidget(), cancel);
        EXPECT_EQ(heard.said(),
                  QStringList{QStringLiteral("cancelRecordingButton: Cancel recording")});
        EXPECT_TRUE(model->tracker()->current()) << "kept";
    }
}

// Every way the keyboard starts, pauses or resumes from each face: one message, in the words
// of the status sentences; Stop its status message alone.
TEST_F(PanelKeys, EachPressOfTheSessionIsConfirmedOnce) {
    if (!ShownMessages::canHear())
        GTEST_SKIP() << "no accessibility here";
    const struct {
        const char* what;
        Before face;
        const char* focus; // the part the key goes to
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString said;
    } cases[] = {
        {"Return in the search starts",
         Before::idleArmed,
         "searchField",
         Qt::Key_Return,
         {},
         QStringLiteral("Started Reading room.")},
        {"Return on Start",
         Before::idleArmed,
         "startButton",
         Qt::Key_Return,
         {},
         QStringLiteral("Started Reading room.")},
        {"Space on Start",
         Before::idleArmed,
         "startButton",
         Qt::Key_Space,
         {},
         QStringLiteral("Started Reading room.")},
        {"Space in the search pauses",
         Before::running,
         "searchField",
         Qt::Key_Space,
         {},
         QStringLiteral("Paused.")},
        {"Space on Pause",
         Before::running,
         "pauseButton",
         Qt::Key_Space,
         {},
         QStringLiteral("Paused.")},
        {"Space in the search resumes",
         Before::paused,
         "searchField",
         Qt::Key_Space,
         {},
         QStringLiteral("Resumed.")},
        {"Return in the search resumes",
         Before::paused,
         "searchField",
         Qt::Key_Return,
         {},
         QStringLiteral("Resumed.")},
        {"Return on Resume",
         Before::paused,
         "resumeButton",
         Qt::Key_Return,
         {},
         QStringLiteral("Resumed.")},
        {"Return on the switch",
         Before::runningWithAnotherArmed,
         "switchButton",
         Qt::Key_Return,
         {},
         QStringLiteral("Started Reading room.")},
        {"Control-Return stops", Before::running, "searchField", Qt::Key_Return,
         Qt::ControlModifier, QStringLiteral("Logged 2m to Facade.")},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.face == Before::idleArmed) {
            model->arm(kLibrary);
        } else {
            startSession(c.face == Before::paused);
            if (c.face == Before::runningWithAnotherArmed)
                model->arm(kLibrary);
        }
        VirtualTime::drain();
        QWidget* target = panel->findChild<QWidget*>(QLatin1String(c.focus));
        ASSERT_NE(target, nullptr);
        target->setFocus(Qt::TabFocusReason);
        ShownMessages heard;
        QTest::keyClick(target, c.key, c.modifiers);
        // A start is confirmed once the books took it, on a worker.
        settle([&] { return !heard.said().isEmpty(); });
        VirtualTime::drain();
        EXPECT_EQ(heard.said(), QStringList{c.said});
        run(model->stop());
        model->setProjectFilter(QString());
        later(10);
    }
}

// The panel opening again repeats none of them.
TEST_F(PanelKeys, AConfirmationIsNotSaidAgainWhenThePanelOpensAgain) {
    if (!ShownMessages::canHear())
        GTEST_SKIP() << "no accessibility here";
    open();
    model->arm(kLibrary);
    ShownMessages heard;
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return !heard.said().isEmpty(); }));
    ASSERT_EQ(heard.said(), QStringList{QStringLiteral("Started Reading room.")});
    panel->hide();
    heard.clear();
    panel->show();
    panel->shown();
    VirtualTime::drain();
    EXPECT_THAT(heard.said(),
                ::testing::Not(::testing::Contains(QStringLiteral("Started Reading room."))));
}

// Every control the keyboard reaches on every face of the panel has a name a reader says:
// the add form's fields and Add for a project and for internal time among them.
TEST_F(PanelKeys, EveryFocusableControlOnEveryFaceHasAName) {
    open();
    const auto typeIn = [this](const char* name, const QString& text) {
        QLineEdit* edit = shownField(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(text);
        VirtualTime::drain();
    };
    const auto kind = [this](bool internal) {
        auto* kindSwitch = panel->findChild<QAbstractButton*>(QStringLiteral("internalSwitch"));
        ASSERT_NE(kindSwitch, nullptr);
        kindSwitch->setChecked(internal);
        VirtualTime::drain();
    };
    const std::pair<const char*, std::function<void()>> faces[] = {
        {"idle", [] {}},
        {"armed", [this] { model->arm(kFacade); }},
        {"the add form for a project", [&] { panel->state().setAddingProject(true); }},
        {"the add form with a taken number",
         [&] {
             typeIn("numberField", kFacade.serial);
             typeIn("clientField", QStringLiteral("Dock"));
         }},
        {"the add form for internal time",
         [&] {
             kind(true);
             typeIn("nameField", QStringLiteral("Team meeting"));
         }},
        {"the add form for a project again", [&] { kind(false); }},
        {"running with another project armed",
         [this] {
             panel->state().setAddingProject(false);
             startSession(false);
             model->arm(kLibrary);
         }},
        {"asking to discard", [this] { panel->state().setConfirmingCancel(true); }},
        {"the connection explanation", [this] { panel->state().setShowsConnectionInfo(true); }},
        {"editing a project", [this] { panel->state().setEditingProject(kLibrary); }},
    };
    for (const auto& [face, arrange] : faces) {
        arrange();
        VirtualTime::drain();
        QStringList unnamed;
        for (QWidget* widget : panel->findChildren<QWidget*>()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
                widget->isVisibleTo(panel.get()) && spoken(widget).trimmed().isEmpty())
                unnamed << widget->objectName() + u' ' + widget->metaObject()->className();
        }
        EXPECT_EQ(unnamed, QStringList()) << face;
    }
}

// The arrows arm from the search field; the list's current and selected row follow, so the
// reader is told which project is armed.
TEST_F(PanelKeys, ArmingMovesTheListsCurrentAndSelectedRow) {
    open();
    const QList<Project> listed = model->pickerProjects();
    ASSERT_EQ(listed.size(), 2);
    auto selectedRow = [this]() -> int {
        const QModelIndexList selected = rows()->selectionModel()->selectedIndexes();
        return selected.size() == 1 ? selected.front().row() : -1;
    };
    auto readerSelected = [this](int row) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows());
        QAccessibleInterface* cell =
            list && list->tableInterface() ? list->tableInterface()->cellAt(row, 0) : nullptr;
        return cell && cell->state().selected;
    };
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(field(), key);
        VirtualTime::drain();
        ASSERT_TRUE(model->armedProject());
        const int armed = listed[0].serial == model->armedProject()->serial ? 0 : 1;
        EXPECT_EQ(rows()->currentIndex().row(), armed);
        EXPECT_EQ(selectedRow(), armed);
        EXPECT_TRUE(readerSelected(armed));
        EXPECT_FALSE(readerSelected(1 - armed));
    }
    QTest::keyClick(field(), Qt::Key_Escape);
    VirtualTime::drain();
    ASSERT_FALSE(model->armedProject());
    EXPECT_FALSE(rows()->currentIndex().isValid());
    EXPECT_EQ(selectedRow(), -1);
}

} // namespace
} // namespace vok::testing
