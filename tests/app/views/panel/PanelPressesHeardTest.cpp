// What a press in the panel did reaches a screen reader as a message, once: a start, a pause
// and a resume change only a label a reader is not on, a stop says so in the status line, and
// the question of "Cancel recording" is put aloud as it appears.
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include "../components/FocusEvents.h"
#include "../components/ShownMessages.h"

#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/SessionHeader.h"
#include "app/views/panel/TrackerPopover.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gmock/gmock.h>

namespace vok::testing {
namespace {

class PressesHeard : public ModelTest {
protected:
    PressesHeard() {
        run(model->bootstrap());
        addProjects(*model, {kFacade, kLibrary});
        panel.reset(assemblePanel(*model));
        VirtualTime::drain();
    }
    ~PressesHeard() override {
        panel.reset();
        model.reset();
    }
    void open() {
        panel->show();
        panel->activateWindow();
        VirtualTime::drain();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        panel->shown();
        VirtualTime::drain();
    }
    QWidget* part(const char* name) const { return panel->findChild<QWidget*>(name); }
    void later(double seconds) {
        time->advance(seconds);
        model->tracker()->reload();
        VirtualTime::drain();
    }

    std::unique_ptr<TrackerPopover> panel;
};

enum class Face { armed, running, paused, runningWithAnotherArmed };

// Every way the keyboard starts, pauses or resumes from each face: one message, in the words
// of the status sentences; Stop its status message alone.
TEST_F(PressesHeard, EachPressOfTheSessionIsConfirmedOnce) {
    if (!ShownMessages::canHear())
        GTEST_SKIP() << "no accessibility here";
    const struct {
        const char* what;
        Face face;
        const char* focus; // the part the key goes to
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString said;
    } cases[] = {
        {"Return in the search starts",
         Face::armed,
         "searchField",
         Qt::Key_Return,
         {},
         QStringLiteral("Started Reading room.")},
        {"Return on Start",
         Face::armed,
         "startButton",
         Qt::Key_Return,
         {},
         QStringLiteral("Started Reading room.")},
        {"Space on Start",
         Face::armed,
         "startButton",
         Qt::Key_Space,
         {},
         QStringLiteral("Started Reading room.")},
        {"Space in the search pauses",
         Face::running,
         "searchField",
         Qt::Key_Space,
         {},
         QStringLiteral("Paused.")},
        {"Space on Pause",
         Face::running,
         "pauseButton",
         Qt::Key_Space,
         {},
         QStringLiteral("Paused.")},
        {"Space in the search resumes",
         Face::paused,
         "searchField",
         Qt::Key_Space,
         {},
         QStringLiteral("Resumed.")},
        {"Return in the search resumes",
         Face::paused,
         "searchField",
         Qt::Key_Return,
         {},
         QStringLiteral("Resumed.")},
        {"Return on Resume",
         Face::paused,
         "resumeButton",
         Qt::Key_Return,
         {},
         QStringLiteral("Resumed.")},
        {"Return on the switch",
         Face::runningWithAnotherArmed,
         "switchButton",
         Qt::Key_Return,
         {},
         QStringLiteral("Started Reading room.")},
        {"Control-Return stops", Face::running, "searchField", Qt::Key_Return, Qt::ControlModifier,
         QStringLiteral("Logged 2m to Facade.")},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.face == Face::armed) {
            model->arm(kLibrary);
        } else {
            run(model->start(kFacade));
            later(120);
            if (c.face == Face::paused)
                model->pauseSession();
            if (c.face == Face::runningWithAnotherArmed)
                model->arm(kLibrary);
        }
        VirtualTime::drain();
        QWidget* target = part(c.focus);
        ASSERT_NE(target, nullptr);
        target->setFocus(Qt::TabFocusReason);
        ShownMessages heard;
        QTest::keyClick(target, c.key, c.modifiers);
        VirtualTime::drain();
        EXPECT_EQ(heard.said(), QStringList{c.said});
        run(model->stop());
        model->setProjectFilter(QString());
        later(10);
    }
}

// The panel opening again repeats none of them.
TEST_F(PressesHeard, AConfirmationIsNotSaidAgainWhenThePanelOpensAgain) {
    if (!ShownMessages::canHear())
        GTEST_SKIP() << "no accessibility here";
    open();
    model->arm(kLibrary);
    QTest::keyClick(part("searchField"), Qt::Key_Return);
    VirtualTime::drain();
    ASSERT_TRUE(model->tracker()->current());
    panel->hide();
    ShownMessages heard;
    open();
    EXPECT_THAT(heard.said(),
                ::testing::Not(::testing::Contains(QStringLiteral("Started Reading room."))));
}

// "Cancel recording": the question is put aloud once as it appears, in its words of now,
// then the focus lands on "Keep tracking".
TEST_F(PressesHeard, TheDiscardQuestionIsSpokenAsItAppears) {
    if (!ShownMessages::canHear())
        GTEST_SKIP() << "no accessibility here";
    open();
    run(model->start(kFacade));
    later(125);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        QWidget* cancel = part("cancelRecordingButton");
        cancel->setFocus(Qt::TabFocusReason);
        VirtualTime::drain();
        FocusEvents focus;
        ShownMessages heard;
        QTest::keyClick(cancel, key);
        VirtualTime::drain();
        ASSERT_TRUE(panel->state().isConfirmingCancel());
        EXPECT_EQ(heard.said(),
                  QStringList{SessionHeader::discardQuestion(model->tracker()->elapsed())});
        EXPECT_EQ(focus.said(), QStringList{QStringLiteral("keepTrackingButton: Keep tracking")});
        QTest::keyClick(QApplication::focusWidget(), key);
        VirtualTime::drain();
        ASSERT_FALSE(panel->state().isConfirmingCancel());
        later(60);
    }
}

} // namespace
} // namespace vok::testing
