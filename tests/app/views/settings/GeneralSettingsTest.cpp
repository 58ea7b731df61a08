/*
 * Builds the page over a bootstrapped model and faked desktop back-ends, then checks what its
 * pickers, switches and notes show and what they write. A test arranges settings or back-ends
 * first and then calls open(), which rebuilds services and page in the order they depend on each
 * other and lets queued work run. Widgets are found by object name, so a renamed widget breaks
 * these tests. Writes are checked through a second AppSettings over the same defaults, which tells
 * a value that reached storage from one held only in the live object.
 */
#include "app/views/settings/GeneralSettings.h"
#include "app/services/SystemServices.h"
#include "app/views/settings/GeneralCards.h"

#include "../ScreenHarness.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"
#include "services/ServiceFakes.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

class GeneralSettingsTest : public ModelTest, public ScreenHarness<GeneralSettings> {
public:
    // The harness takes a callback because no page exists yet and every open() replaces it; the
    // lambda looks up the current page at the moment it is called.
    GeneralSettingsTest()
        : ScreenHarness([this]() -> GeneralSettings& { return *page; }) {
        // Bootstrapped ahead of any page, so a test can change model->settings() before it calls
        // open().
        run(model->bootstrap());
    }
    // Torn down from the dependants to what they depend on: the page was given the services and
    // the model, and the services were built over the model.
    ~GeneralSettingsTest() override {
        page.reset();
        services.reset();
        model.reset();
    }

    // The page over services with the given back-ends, or none.
    void open(std::optional<ServiceBackends> backends = std::nullopt) {
        // The old page goes first, since it was given a raw pointer to the services that are
        // destroyed next.
        page.reset();
        services.reset();
        // No back-ends leaves services null, and the page is built with a null pointer. That
        // differs from an empty ServiceBackends, which gives real services that have neither a hot
        // key nor an idle source.
        if (backends)
            services = std::make_unique<SystemServices>(*model, std::move(*backends));
        // What the services queued while starting runs before the page is built, so that the page
        // starts from their settled state.
        VirtualTime::drain();
        page = std::make_unique<GeneralSettings>(*model, services.get());
        page->resize(965, 760);
        page->show();
        VirtualTime::drain();
    }
    // Back-ends of a desktop with a hot key and idle time, and the autostart fake.
    ServiceBackends fullDesktop() {
        ServiceBackends backends;
        backends.hotKeys.push_back(std::make_unique<FakeHotKey>());
        auto idle = std::make_unique<FakeIdleSource>();
        // One input makes the fake usable as a source of idle time. A FakeIdleSource without this
        // call is the "idle time that does not answer" case further down.
        idle->input();
        backends.idleSources.push_back(std::move(idle));
        // Shared, not handed over: the services use the same fake whose enabled and refusal the
        // test reads and sets through its own pointer.
        backends.autostart = autostart;
        return backends;
    }

    // Empty when the box has no current item, which is how a stored value outside the choices
    // appears.
    QString picked(const char* name) const { return part<QComboBox>(name)->currentText(); }
    // Qt also reports a widget as disabled when a parent is, so greying a whole row counts as
    // greying the picker in it.
    bool enabled(const char* name) const { return part(name)->isEnabled(); }
    void click(const char* name) const {
        part<QAbstractButton>(name)->click();
        VirtualTime::drain();
    }
    QStringList choices(const char* name) const {
        QStringList texts;
        auto* box = part<QComboBox>(name);
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    std::shared_ptr<FakeAutostart> autostart = std::make_shared<FakeAutostart>();
    std::unique_ptr<SystemServices> services;
    std::unique_ptr<GeneralSettings> page;
};

// The order pinned here gives the indexes used in other tests their meaning: activated(3) on
// idleStopMinutes is the fourth text, "2 hours".
TEST_F(GeneralSettingsTest, PickersOfferTheirChoicesInOrderWithTheirOwnWordingOfOneHour) {
    open();
    const QString m = QStringLiteral(" minutes");
    EXPECT_EQ(choices("firstReminderMinutes"),
              (QStringList{"30" + m, "45" + m, "60" + m, "90" + m, "120" + m}));
    EXPECT_EQ(choices("repeatReminderMinutes"),
              (QStringList{"Don’t repeat", "15" + m, "30" + m, "45" + m, "60" + m}));
    EXPECT_EQ(choices("longRunningWarningHours"),
              (QStringList{"Never", "4 hours", "6 hours", "8 hours", "10 hours", "12 hours"}));
    EXPECT_EQ(choices("menuBarStyle"),
              (QStringList{"Icon only", "Icon and time", "Icon, time and project"}));
    EXPECT_EQ(choices("timeFormat"), (QStringList{"1:45", "1,75"}));
    EXPECT_EQ(choices("idleMinutes"),
              (QStringList{"3" + m, "5" + m, "10" + m, "15" + m, "30" + m}));
    // Sixty minutes reads "1 hour" in this picker but "60 minutes" in the reminder pickers, so the
    // wording cannot come from one shared formatter without a choice.
    EXPECT_EQ(choices("idleStopMinutes"),
              (QStringList{"Never", "30 minutes", "1 hour", "2 hours", "4 hours"}));
    // 45 is in neither away picker, and still gets a label in plain minutes.
    EXPECT_EQ(GeneralSettings::awayLabel(45), QStringLiteral("45 minutes"));
}

TEST_F(GeneralSettingsTest, ControlsShowTheSettingsAndWhatTheyDependOn) {
    struct Case {
        const char* name;
        // Changes the live settings before the page is built, so each case tests how the page
        // reads them.
        std::function<void(AppSettings&)> arrange;
        QString firstReminder, repeatReminder, awayAfter, stopAfter;
        bool remindersUsable, idleUsable;
        QString pauseDetail;
    };
    const QString held = GeneralSettings::pauseDetail(true);
    const QString offered = GeneralSettings::pauseDetail(false);
    // Were both texts the same, the pauseDetail checks below would pass whichever one the page
    // showed.
    EXPECT_NE(held, offered);
    const std::vector<Case> cases = {
        {"defaults", [](AppSettings&) {}, "60 minutes", "30 minutes", "10 minutes", "1 hour", true,
         true, held},
        // Off keeps the values, only the pickers are greyed.
        {"reminders off",
         [](AppSettings& s) {
             s.setRemindersEnabled(false);
             s.setFirstReminderMinutes(90);
             s.setRepeatReminderMinutes(0);
         },
         "90 minutes", "Don’t repeat", "10 minutes", "1 hour", false, true, held},
        {"away detection off",
         [](AppSettings& s) {
             s.setIdleDetectionEnabled(false);
             s.setIdleMinutes(3);
             s.setIdleStopMinutes(0);
         },
         "60 minutes", "30 minutes", "3 minutes", "Never", true, false, held},
        {"away without pausing", [](AppSettings& s) { s.setIdlePauses(false); }, "60 minutes",
         "30 minutes", "10 minutes", "1 hour", true, true, offered},
        // Written by hand elsewhere: shown as no choice, never corrected.
        {"values none of the choices",
         [](AppSettings& s) {
             s.setFirstReminderMinutes(50);
             s.setIdleStopMinutes(45);
         },
         "", "30 minutes", "10 minutes", "", true, true, held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference stays valid across open(), which replaces page and services but not the
        // model.
        AppSettings& settings = *model->settings();
        c.arrange(settings);
        open();
        EXPECT_EQ(picked("firstReminderMinutes"), c.firstReminder);
        EXPECT_EQ(picked("repeatReminderMinutes"), c.repeatReminder);
        EXPECT_EQ(picked("idleMinutes"), c.awayAfter);
        EXPECT_EQ(picked("idleStopMinutes"), c.stopAfter);
        EXPECT_EQ(enabled("firstReminderMinutes"), c.remindersUsable);
        EXPECT_EQ(enabled("repeatReminderMinutes"), c.remindersUsable);
        // Neither the reminder switch nor the away switch governs this picker, so it stays usable
        // in all cases.
        EXPECT_TRUE(enabled("longRunningWarningHours"));
        EXPECT_EQ(enabled("idleMinutes"), c.idleUsable);
        EXPECT_EQ(enabled("idlePauses"), c.idleUsable);
        EXPECT_EQ(enabled("idleStopMinutes"), c.idleUsable);
        EXPECT_EQ(part("pauseRow")->findChild<QLabel*>(QStringLiteral("detail"))->text(),
                  c.pauseDetail);

        // Nothing was rewritten by showing it.
        const AppSettings stored(model->administration().id, computer.defaults);
        // In the last case the stored copy must still say 50 and 45. A picker that moved to the
        // nearest choice and saved it would fail here.
        EXPECT_EQ(stored.firstReminderMinutes(), settings.firstReminderMinutes());
        EXPECT_EQ(stored.idleStopMinutes(), settings.idleStopMinutes());

        // Back to the defaults for the next case.
        settings.setRemindersEnabled(true);
        // All seven settings that the cases touch are put back, because the model is shared by the
        // whole loop. A case that changes another setting needs its own line here.
        settings.setFirstReminderMinutes(60);
        settings.setRepeatReminderMinutes(30);
        settings.setIdleDetectionEnabled(true);
        settings.setIdleMinutes(10);
        settings.setIdlePauses(true);
        settings.setIdleStopMinutes(60);
    }
}

TEST_F(GeneralSettingsTest, ChoosingAndSwitchingWriteTheSettingAtOnce) {
    open();
    // Emitted by hand because Qt sends activated only for a choice by the user, not for
    // setCurrentIndex(). Index 3 is "2 hours", stored as 120 minutes.
    Q_EMIT part<QComboBox>("idleStopMinutes")->activated(3);
    Q_EMIT part<QComboBox>("menuBarStyle")->activated(0);
    Q_EMIT part<QComboBox>("timeFormat")->activated(1);
    // A click toggles, so the two checks for false below rely on both switches being on by
    // default.
    click("remindersEnabled");
    click("hotKeyEnabled");

    const AppSettings stored(model->administration().id, computer.defaults);
    EXPECT_EQ(stored.idleStopMinutes(), 120);
    EXPECT_EQ(stored.menuBarStyle(), AppSettings::MenuBarStyle::clockOnly);
    EXPECT_EQ(stored.timeFormat(), AppSettings::TimeFormat::decimal);
    EXPECT_FALSE(stored.remindersEnabled());
    EXPECT_FALSE(stored.hotKeyEnabled());
    // The page follows what it wrote.
    EXPECT_EQ(picked("idleStopMinutes"), QStringLiteral("2 hours"));
    // The reminders switch was clicked off above, and the pickers that depend on it are greyed
    // without reopening the page.
    EXPECT_FALSE(enabled("firstReminderMinutes"));

    // The explanation under the pause switch follows the switch at once.
    click("idlePauses");
    EXPECT_EQ(part("pauseRow")->findChild<QLabel*>(QStringLiteral("detail"))->text(),
              GeneralSettings::pauseDetail(false));
}

TEST_F(GeneralSettingsTest, TurningSoundsOnPlaysTheStartSoundOnce) {
    // Set through the model before the page exists, so neither the stored value nor opening the
    // page may count as switching sounds on.
    model->settings()->setSoundsEnabled(true);
    open();
    EXPECT_TRUE(computer.sounds->played.empty()) << "opening with sounds on is silent";

    click("soundsEnabled"); // off
    EXPECT_TRUE(computer.sounds->played.empty());
    click("soundsEnabled"); // on
    // Comparing the whole vector also pins the count: a second play would make it longer.
    EXPECT_EQ(computer.sounds->played, std::vector<Sound>{Sound::tink});
}

TEST_F(GeneralSettingsTest, TheLoginSwitchShowsTheAutostartEntryAndWhyAChangeFailed) {
    open(fullDesktop());
    EXPECT_FALSE(part<QAbstractButton>("launchAtLogin")->isChecked());
    EXPECT_FALSE(shows("loginError"));

    click("launchAtLogin");
    EXPECT_TRUE(autostart->enabled);
    EXPECT_TRUE(part<QAbstractButton>("launchAtLogin")->isChecked());

    const QString refusal = QStringLiteral("Could not write ~/.config/autostart/vok.desktop.");
    // The switch is on by now, so the next click asks for the entry to be removed and the fake
    // turns that down.
    autostart->refusal = refusal;
    click("launchAtLogin");
    // The switch keeps showing the entry as it is; the reason stands under it.
    EXPECT_TRUE(part<QAbstractButton>("launchAtLogin")->isChecked());
    EXPECT_TRUE(shows("loginError"));
    EXPECT_EQ(part<NoteLine>("loginError")->text(), refusal);
    EXPECT_EQ(page->loginError(), refusal);

    // With the refusal gone the same click succeeds, and the earlier reason has to disappear with
    // it.
    autostart->refusal.reset();
    click("launchAtLogin");
    EXPECT_FALSE(autostart->enabled);
    EXPECT_FALSE(shows("loginError"));
}

TEST_F(GeneralSettingsTest, WhatTheDesktopCannotDoIsSaidRatherThanOffered) {
    struct Case {
        const char* name;
        // A function per case, because ServiceBackends owns its fakes through unique_ptr: it
        // cannot be copied out of a const list, only made afresh and moved into open().
        std::function<std::optional<ServiceBackends>(GeneralSettingsTest&)> backends;
        bool hotKey, idle;
    };
    const std::vector<Case> cases = {
        {"no services (taken as a full desktop)", [](GeneralSettingsTest&) { return std::nullopt; },
         true, true},
        {"a full desktop", [](GeneralSettingsTest& t) { return t.fullDesktop(); }, true, true},
        {"no hot key, no idle time",
         [](GeneralSettingsTest&) { return std::optional<ServiceBackends>(ServiceBackends{}); },
         false, false},
        {"idle time that does not answer",
         [](GeneralSettingsTest&) {
             ServiceBackends backends;
             backends.hotKeys.push_back(std::make_unique<FakeHotKey>());
             backends.idleSources.push_back(std::make_unique<FakeIdleSource>());
             return std::optional<ServiceBackends>(std::move(backends));
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.backends(*this));
        EXPECT_EQ(shows("hotKeyEnabled"), c.hotKey);
        // Exactly one of the switch and its note is visible, so a row is neither doubled nor left
        // blank.
        EXPECT_EQ(shows("hotKeyUnavailable"), !c.hotKey);
        EXPECT_EQ(shows("idleDetectionEnabled"), c.idle);
        EXPECT_EQ(shows("idleUnavailable"), !c.idle);
        // Pickers that would do nothing are not offered as if they did.
        EXPECT_EQ(enabled("idleMinutes"), c.idle);
        EXPECT_EQ(enabled("idleStopMinutes"), c.idle);
        EXPECT_EQ(enabled("idlePauses"), c.idle);
    }
}

TEST_F(GeneralSettingsTest, ARowFollowsTheDesktopWhenTheHotKeyIsLost) {
    ServiceBackends backends;
    auto key = std::make_unique<FakeHotKey>();
    // Refused once the key is asked for again.
    key->grabAnswers = {true, false};
    backends.hotKeys.push_back(std::move(key));
    open(std::move(backends));
    ASSERT_TRUE(shows("hotKeyEnabled"));

    // Off and on again makes the services ask for the key a second time, which takes the false
    // answer while the page is open.
    model->settings()->setHotKeyEnabled(false);
    model->settings()->setHotKeyEnabled(true);
    VirtualTime::drain();
    EXPECT_TRUE(shows("hotKeyUnavailable"));
    EXPECT_FALSE(shows("hotKeyEnabled"));
}

} // namespace
} // namespace vok
