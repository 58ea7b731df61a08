// Changing a setting and going through the welcome with the keyboard alone, started as a
// person starts them, down to what is stored and what is shown.
#include "app/views/main/MainWindow.h"
#include "app/views/main/Welcome.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"

#include "../components/AccessibleTree.h"
#include "AdministrationRegistry.h"
#include "model/ModelHarness.h"
#include "platform/Defaults.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

QWidget* jobFocus() {
    return QApplication::focusWidget();
}

void jobPress(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* at = jobFocus();
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, key, modifiers);
    VirtualTime::drain();
}

// Where the focus sits must be a control a person sees and a reader can name.
void expectFocusShownAndNamed(const char* where) {
    QWidget* at = jobFocus();
    ASSERT_NE(at, nullptr) << where;
    EXPECT_TRUE(at->isVisible()) << where << ": " << at->objectName().toStdString();
    EXPECT_FALSE(spoken(at).isEmpty()) << where << ": " << at->objectName().toStdString();
}

// Tabs on until `wanted` has the focus, each stop on the way shown and named.
void tabOnTo(const QString& wanted) {
    QStringList chain;
    for (int i = 0; i < 40 && jobFocus() && jobFocus()->objectName() != wanted; ++i) {
        chain.append(jobFocus()->objectName());
        expectFocusShownAndNamed("on the way");
        jobPress(Qt::Key_Tab);
    }
    ASSERT_TRUE(jobFocus() && jobFocus()->objectName() == wanted) << chain.join(u' ').toStdString();
}

class KeyboardJobs : public ::testing::Test {
protected:
    void SetUp() override { run(model->bootstrap()); }
    void TearDown() override {
        window.reset();
        panel.reset();
        welcome.reset();
        model.reset();
    }

    void activate(QWidget* shown) {
        shown->show();
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        VirtualTime::drain();
    }
    // What is in the settings file now, read as the next start reads it.
    std::shared_ptr<Defaults> storedDefaults() const {
        return std::make_shared<Defaults>(computer.settingsFile);
    }

    EarlierJobsEnded earlier;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();
    std::unique_ptr<TrackerPopover> panel;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Welcome> welcome;
};

// The panel's Settings button opens General; Tab reaches the time format, Down changes it:
// the settings file holds it and the picker shows it.
TEST_F(KeyboardJobs, ASettingChangedFromThePanelIsStoredAndShown) {
    panel.reset(assemblePanel(*model));
    // As the shell does: the panel's request opens the main window.
    QObject::connect(&panel->state(), &PanelState::dismissRequested, panel.get(), &QWidget::hide);
    QObject::connect(&panel->state(), &PanelState::mainWindowRequested, [this] {
        if (!window) {
            window = std::make_unique<MainWindow>(*model);
            window->resize(1200, 800);
        }
    });
    activate(panel.get());
    panel->shown();
    VirtualTime::drain();
    tabOnTo(QStringLiteral("settingsButton"));
    jobPress(Qt::Key_Return);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(model->windowSection(), MainWindowSection::general);
    activate(window.get());
    expectFocusShownAndNamed("the window opened");
    ASSERT_NE(window->sidebar()->currentItem(), nullptr);
    EXPECT_EQ(window->sidebar()->currentItem()->text(), QStringLiteral("General"));

    tabOnTo(QStringLiteral("timeFormat"));
    auto* picker = qobject_cast<QComboBox*>(jobFocus());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentText(), QStringLiteral("1:45"));
    jobPress(Qt::Key_Down);
    EXPECT_EQ(picker->currentText(), QStringLiteral("1,75"));
    EXPECT_EQ(spoken(picker), QStringLiteral("1,75"));
    EXPECT_EQ(model->settings()->timeFormat(), AppSettings::TimeFormat::decimal);
    AppSettings stored(model->settings()->administrationId(), storedDefaults());
    EXPECT_EQ(stored.timeFormat(), AppSettings::TimeFormat::decimal);
    EXPECT_EQ(jobFocus(), picker);

    // Or through its list: Space opens it, Up and Return choose, the focus comes back.
    jobPress(Qt::Key_Space);
    ASSERT_TRUE(picker->view()->isVisible());
    QTest::keyClick(picker->view(), Qt::Key_Up);
    QTest::keyClick(picker->view(), Qt::Key_Return);
    VirtualTime::drain();
    EXPECT_FALSE(picker->view()->isVisible());
    EXPECT_EQ(picker->currentText(), QStringLiteral("1:45"));
    EXPECT_EQ(AppSettings(model->settings()->administrationId(), storedDefaults()).timeFormat(),
              AppSettings::TimeFormat::clock);
    EXPECT_EQ(jobFocus(), picker);
}

// The welcome as it first opens: Continue has the focus, the name is typed, Return goes on
// to the end, and Start tracking completes the set-up with the name stored.
TEST_F(KeyboardJobs, TheWelcomeFromStartToEndByKeys) {
    welcome = std::make_unique<Welcome>(*model);
    int dismissed = 0;
    QObject::connect(welcome.get(), &Welcome::dismissRequested, [&] { ++dismissed; });
    activate(welcome.get());
    EXPECT_EQ(jobFocus()->objectName(), QStringLiteral("continueButton"));
    expectFocusShownAndNamed("hello");

    jobPress(Qt::Key_Space);
    ASSERT_EQ(welcome->step(), 1);
    EXPECT_EQ(jobFocus()->objectName(), QStringLiteral("nameField"));
    expectFocusShownAndNamed("the name step");
    jobPress(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(jobFocus(), QStringLiteral("Bram"));
    VirtualTime::drain();
    // Round the step and back to the name: every stop shown and named.
    jobPress(Qt::Key_Tab);
    tabOnTo(QStringLiteral("nameField"));
    jobPress(Qt::Key_Return);
    ASSERT_EQ(welcome->step(), 2);
    expectFocusShownAndNamed("where the hours live");
    // Return on a focused button presses that button: Back returns to the name, which is
    // kept, and on again.
    tabOnTo(QStringLiteral("backButton"));
    jobPress(Qt::Key_Return);
    ASSERT_EQ(welcome->step(), 1);
    EXPECT_EQ(qobject_cast<QLineEdit*>(jobFocus())->text(), QStringLiteral("Bram"));
    jobPress(Qt::Key_Return);
    ASSERT_EQ(welcome->step(), 2);
    tabOnTo(QStringLiteral("continueButton"));
    jobPress(Qt::Key_Return);
    ASSERT_EQ(welcome->step(), 3);
    expectFocusShownAndNamed("that is everything");
    EXPECT_EQ(spoken(jobFocus()), QStringLiteral("Start tracking"));
    EXPECT_FALSE(AdministrationRegistry::hasCompletedSetup(*storedDefaults()));

    jobPress(Qt::Key_Return);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(AdministrationRegistry::hasCompletedSetup(*storedDefaults()));
    AppSettings stored(model->settings()->administrationId(), storedDefaults());
    EXPECT_EQ(stored.machineName(), QStringLiteral("Bram"));
    EXPECT_EQ(model->tracker()->current(), std::nullopt);
}

} // namespace
} // namespace vok
