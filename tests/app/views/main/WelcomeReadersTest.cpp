// The welcome as a screen reader follows it by keys: each step tells its title once as it
// shows, and the focus lands once, where the step puts it, never passing over the controls
// between.
#include "app/views/main/Welcome.h"

#include "../components/FocusEvents.h"
#include "../components/ShownMessages.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

class WelcomeReaders : public ModelTest {
protected:
    WelcomeReaders() { run(model->bootstrap()); }
    ~WelcomeReaders() override {
        welcome.reset();
        model.reset();
        VirtualTime::drain();
    }
    // The title of the step shown.
    QString title() const {
        for (auto* label : welcome->findChildren<QLabel*>(QStringLiteral("stepTitle")))
            if (label->isVisible())
                return label->text();
        return QStringLiteral("<no title shown>");
    }

    std::unique_ptr<Welcome> welcome = std::make_unique<Welcome>(*model);
};

TEST_F(WelcomeReaders, EachStepTellsItsTitleOnceAndTheFocusLandsOnce) {
    if (!ShownMessages::canHear())
        GTEST_SKIP() << "no accessibility here";
    FocusEvents focus;
    ShownMessages heard;
    welcome->show();
    welcome->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(welcome.get()));
    VirtualTime::drain();
    EXPECT_EQ(heard.said(), QStringList{title()}) << "as it opens";

    const struct {
        const char* what;
        Qt::Key key;
        int step;
        QStringList focused; // what the reader is told of the focus, at most once
    } presses[] = {
        {"Space on Continue", Qt::Key_Space, 1, {QStringLiteral("nameField: Your name")}},
        {"Return in the name", Qt::Key_Return, 2, {QStringLiteral("continueButton: Continue")}},
        {"Return on Continue", Qt::Key_Return, 3, {}},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        focus.clear();
        heard.clear();
        QTest::keyClick(QApplication::focusWidget(), press.key);
        VirtualTime::drain();
        ASSERT_EQ(welcome->step(), press.step);
        EXPECT_EQ(heard.said(), QStringList{title()});
        EXPECT_EQ(focus.said(), press.focused);
    }

    // Return on Back: the step before, its title and where its focus goes, once.
    welcome->findChild<QWidget*>(QStringLiteral("backButton"))->setFocus(Qt::BacktabFocusReason);
    focus.clear();
    heard.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    VirtualTime::drain();
    ASSERT_EQ(welcome->step(), 2);
    EXPECT_EQ(heard.said(), QStringList{title()});
    EXPECT_EQ(focus.said(), QStringList{QStringLiteral("continueButton: Continue")});
}

} // namespace
} // namespace vok
