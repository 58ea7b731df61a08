/*
 * Runs the personal settings page over a bootstrapped model: the machine name with its warning,
 * folder name and suggestions, the facts about folder and sessions, and export and import through
 * faked file panels. A typed name shows in the folder fact at once but reaches settings and
 * tracker only when the typing pause ends or the page goes; a chosen suggestion skips that wait.
 * Call open() before looking up a widget, and arrange the settings before it where the opening
 * state matters. Results that come from workers are awaited with settle().
 */
#include "app/views/settings/PersonalSettings.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/settings/GeneralCards.h"

#include "../ScreenHarness.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

// The picker puts "Something else" in front, so each suggestion sits one index higher than here:
// "Anna de Vries" is item 2 and the box holds 4 items.
const QStringList kSuggestions{QStringLiteral("studio-pc"), QStringLiteral("Anna de Vries"),
                               QStringLiteral("anna")};

class PersonalSettingsTest : public ModelTest, public ScreenHarness<PersonalSettings> {
public:
    PersonalSettingsTest()
        : ScreenHarness([this]() -> PersonalSettings& { return *page; }) {
        run(model->bootstrap());
    }
    // The page was built on the model, so it has to go first.
    ~PersonalSettingsTest() override {
        page.reset();
        model.reset();
    }

    void open(const QStringList& suggestions = kSuggestions) {
        page.reset();
        page = std::make_unique<PersonalSettings>(*model);
        // The list is captured by value: the page may ask for it after open() has returned, when a
        // temporary argument such as the one from open({}) is gone.
        page->setSuggestionSource([suggestions] { return suggestions; });
        page->resize(965, 760);
        page->show();
    }

    QString fact(const char* name) const { return part<SettingsFact>(name)->value(); }
    QLineEdit* field() const { return part<QLineEdit>("nameField"); }
    QString chosen() const { return part<QComboBox>("nameSuggestions")->currentText(); }
    QTimer* pause() const { return page->findChild<QTimer*>(QStringLiteral("namePause")); }
    // The pause ends.
    void pauseEnds() const {
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_TRUE(pause()->isActive());
        // The signal is raised by hand below, so the timer is stopped first; otherwise it would
        // still count as active and could fire again later.
        pause()->stop();
        // Invoked by name, because QTimer::timeout is a private signal that code outside QTimer
        // cannot emit.
        QMetaObject::invokeMethod(pause(), "timeout");
        VirtualTime::drain();
    }
    void trigger(const char* action) const {
        auto* item = page->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(item, nullptr) << action;
        item->trigger();
    }

    std::unique_ptr<PersonalSettings> page;
};

TEST_F(PersonalSettingsTest, TheNameDecidesTheWarningTheFolderAndTheSuggestionShown) {
    struct Case {
        const char* name;
        QString stored;
        bool warns;
        QString folder;
        QString chosen;
    };
    // One string is judged in three ways. The warning counts spaces, tabs and no-break spaces as
    // blank. The folder name drops outer blanks and turns inner spaces into hyphens, so "  Anna de
    // Vries " gives "Anna-de-Vries". The picker matches a suggestion only character for character,
    // so outer spaces or a capital D lead to "Something else".
    const std::vector<Case> cases = {
        {"spaces only", QStringLiteral("   "), true, QStringLiteral("Onbekend"),
         QStringLiteral("Something else")},
        {"empty", QString(), true, QStringLiteral("Onbekend"), QStringLiteral("Something else")},
        {"a tab and a no-break space", QStringLiteral("\t\u00A0"), true, QStringLiteral("Onbekend"),
         QStringLiteral("Something else")},
        // A line break is text to the warning, if not to the folder.
        {"a line break", QStringLiteral("\n"), false, QStringLiteral("Onbekend"),
         QStringLiteral("Something else")},
        {"words with outer spaces", QStringLiteral("  Anna de Vries "), false,
         QStringLiteral("Anna-de-Vries"), QStringLiteral("Something else")},
        {"a suggestion exactly", QStringLiteral("Anna de Vries"), false,
         QStringLiteral("Anna-de-Vries"), QStringLiteral("Anna de Vries")},
        {"a suggestion in other case", QStringLiteral("Anna De Vries"), false,
         QStringLiteral("Anna-De-Vries"), QStringLiteral("Something else")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->settings()->setMachineName(c.stored);
        open();
        EXPECT_EQ(field()->text(), c.stored);
        EXPECT_EQ(shows("nameWarning"), c.warns);
        // A name that leaves nothing for a folder falls back to "Onbekend", so the fact is never
        // empty.
        EXPECT_EQ(fact("folderFact"), c.folder);
        EXPECT_EQ(chosen(), c.chosen);
        EXPECT_TRUE(shows("useRow"));
        // Shown as stored, never trimmed.
        EXPECT_EQ(model->settings()->machineName(), c.stored);
    }

    open({});
    EXPECT_FALSE(shows("useRow")) << "no suggestions, no picker";
    EXPECT_TRUE(field()->isVisible());
}

TEST_F(PersonalSettingsTest, ATypedNameIsStoredOnceTypingPauses) {
    model->settings()->setMachineName(QStringLiteral("Anna"));
    // Brings the tracker to "Anna" as well, so that both places start from a known name before the
    // typing.
    model->applySettingsChange();
    open();
    ASSERT_NE(pause(), nullptr);
    // Checked before the test overwrites the interval below, which is the only place where the
    // real length of the pause is pinned.
    EXPECT_EQ(pause()->interval(), PersonalSettings::namePauseMs);
    // The test ends the pause itself: typing under a loaded machine may outlast a real second.
    pause()->setInterval(3600 * 1000);

    QTest::keyClicks(field(), QStringLiteral(" de V"));
    // Draining runs what is queued, but must not end the pause: the checks below need it to be
    // still running.
    VirtualTime::drain();
    // What the folder would be called shows at once; nothing is stored halfway.
    EXPECT_EQ(fact("folderFact"), QStringLiteral("Anna-de-V"));
    EXPECT_EQ(model->settings()->machineName(), QStringLiteral("Anna"));
    EXPECT_EQ(model->tracker()->machineName(), QStringLiteral("Anna"));
    // A fresh reader over the same defaults shows that the half-typed name did not reach storage
    // either.
    EXPECT_EQ(AppSettings(model->administration().id, computer.defaults).machineName(),
              QStringLiteral("Anna"));

    pauseEnds();
    EXPECT_EQ(model->settings()->machineName(), QStringLiteral("Anna de V"));
    // The tracker takes it for the next session.
    EXPECT_EQ(model->tracker()->machineName(), QStringLiteral("Anna de V"));
    // Storing the name must not start another pause, as it would if the page took its own write
    // for typing.
    EXPECT_FALSE(pause()->isActive());
}

TEST_F(PersonalSettingsTest, ANameStillWaitingIsStoredWhenThePageGoes) {
    // Both ways leave while the pause still runs. Nothing is drained between leaving and the
    // checks, so the name has to be stored within reset() or hide() itself.
    const std::vector<std::pair<const char*, std::function<void(PersonalSettingsTest&)>>> ways = {
        {"closed", [](PersonalSettingsTest& t) { t.page.reset(); }},
        {"hidden", [](PersonalSettingsTest& t) { t.page->hide(); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        // The previous round left "Annabel" behind, so the name is set back for the next one.
        model->settings()->setMachineName(QStringLiteral("Anna"));
        open();
        QTest::keyClicks(field(), QStringLiteral("bel"));
        leave(*this);
        EXPECT_EQ(model->settings()->machineName(), QStringLiteral("Annabel"));
        EXPECT_EQ(model->tracker()->machineName(), QStringLiteral("Annabel"));
    }
}

TEST_F(PersonalSettingsTest, ChoosingASuggestionStoresItAtOnceAndSomethingElseChangesNothing) {
    model->settings()->setMachineName(QStringLiteral("Anna"));
    open();
    auto* picker = part<QComboBox>("nameSuggestions");
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Something else"));

    // Item 2 is "Anna de Vries". No pause is ended before the checks, because a choice is complete
    // in itself.
    Q_EMIT picker->activated(2);
    VirtualTime::drain();
    EXPECT_EQ(model->settings()->machineName(), QStringLiteral("Anna de Vries"));
    EXPECT_EQ(model->tracker()->machineName(), QStringLiteral("Anna de Vries"));
    EXPECT_EQ(field()->text(), QStringLiteral("Anna de Vries"));
    EXPECT_EQ(chosen(), QStringLiteral("Anna de Vries"));

    // The signal alone does not move the box as a user's choice would, so the index is set first.
    // The page then has to bring it back to the name in force.
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    EXPECT_EQ(model->settings()->machineName(), QStringLiteral("Anna de Vries"));
    EXPECT_EQ(chosen(), QStringLiteral("Anna de Vries")) << "back on the name in force";

    // One more character is another name.
    QTest::keyClicks(field(), QStringLiteral("!"));
    EXPECT_EQ(chosen(), QStringLiteral("Something else"));
}

TEST_F(PersonalSettingsTest, TheStudioFolderAndSummaryFollowTheOpenAdministration) {
    // 3600 and 1800 seconds add up to the "1h 30m" below, and the earlier of the two days is the
    // one the since fact names.
    saveSession(*model, kFacade, localTime(2026, 2, 2, 9), 3600);
    saveSession(*model, kFacade, localTime(2026, 3, 3, 9), 1800);
    open();
    // Before the summary arrives, a single placeholder line. The summary is read on a worker,
    // which on a loaded machine may be done before the page is first looked at.
    if (fact("sessionsFact") == QStringLiteral("…")) {
        EXPECT_FALSE(shows("totalFact"));
        EXPECT_FALSE(shows("sinceFact"));
    }
    // The placeholder is the sign that the summary is still being read, so its disappearance is
    // what to wait for.
    ASSERT_TRUE(settle([&] { return fact("sessionsFact") != QStringLiteral("…"); }));
    EXPECT_EQ(fact("sessionsFact"), QStringLiteral("2"));
    EXPECT_EQ(fact("totalFact"), QStringLiteral("1h 30m"));
    EXPECT_EQ(fact("sinceFact"), QStringLiteral("Feb 2, 2026"));
    // The built-in books keep nothing on a studio folder.
    EXPECT_FALSE(part("revealFolderButton")->isEnabled());
    EXPECT_TRUE(shows("noFolderBadge"));
    EXPECT_FALSE(shows("claimNote"));
    EXPECT_EQ(fact("databaseFact"), QStringLiteral("data/vok.sqlite3"));
    const QString defaultId = fact("identifierFact");
    // Only the first 8 characters of the machine id are shown.
    EXPECT_EQ(defaultId, model->settings()->machineId().left(8));
    EXPECT_EQ(defaultId.size(), 8);

    const Administration studio{.id = QStringLiteral("studio-1"),
                                .name = QStringLiteral("Studio Noord")};
    model->addAdministration(studio);
    run(model->switchTo(studio));
    // Set after the page opened and after the switch: the field has to follow the live setting, as
    // checked below.
    model->settings()->setMachineName(QStringLiteral("Anna"));
    // Waits for "0" itself, since the fact may still show the first administration's count or the
    // placeholder right after the switch.
    ASSERT_TRUE(settle([&] { return fact("sessionsFact") == QStringLiteral("0"); }));
    EXPECT_EQ(fact("totalFact"), QStringLiteral("0m"));
    // Without sessions there is no first day, so the row is hidden instead of left empty.
    EXPECT_FALSE(shows("sinceFact"));
    EXPECT_EQ(field()->text(), QStringLiteral("Anna"));
    // Each administration has a machine id of its own.
    EXPECT_NE(fact("identifierFact"), defaultId);
    // Still the built-in books' file.
    EXPECT_EQ(fact("databaseFact"), QStringLiteral("data/vok.sqlite3"));

    // A folder set, even before anything was handed in.
    model->settings()->setSharedFolderPath(computer.root.filePath(QStringLiteral("share")));
    EXPECT_TRUE(part("revealFolderButton")->isEnabled());
    EXPECT_FALSE(shows("noFolderBadge"));
    EXPECT_TRUE(shows("claimNote"));
}

TEST_F(PersonalSettingsTest, ANameTypedForOneAdministrationStaysWithItAcrossASwitch) {
    model->settings()->setMachineName(QStringLiteral("Anna"));
    open();
    // The pause is left running, so the switch below happens with "Anna B" still unsaved.
    QTest::keyClicks(field(), QStringLiteral(" B"));
    const Administration studio{.id = QStringLiteral("studio-1"),
                                .name = QStringLiteral("Studio Noord")};
    model->addAdministration(studio);
    // Read before the switch, so the test compares with whatever name the studio administration
    // has and assumes none.
    const QString before = AppSettings(studio.id, computer.defaults).machineName();
    run(model->switchTo(studio));

    // The waiting name belongs to the administration it was typed for. Saving it after the switch
    // would put "Anna B" under studio-1 instead.
    EXPECT_EQ(AppSettings(QStringLiteral("default"), computer.defaults).machineName(),
              QStringLiteral("Anna B"));
    EXPECT_EQ(model->settings()->machineName(), before);
    EXPECT_EQ(field()->text(), before);
}

TEST_F(PersonalSettingsTest, ExportAndImportGoThroughTheFilePanels) {
    saveSession(*model, kFacade, localTime(2026, 3, 2, 9), 3600);
    saveSession(*model, kFacade, localTime(2026, 3, 3, 9), 1800);
    model->store()->addManualProject(kFacade);
    open();
    const QString csv = computer.root.filePath(QStringLiteral("all.csv"));
    const QString carried = computer.root.filePath(QStringLiteral("carried.vok"));

    // The answer is laid ready before the action, because the fake panel replies from this list
    // when it is asked.
    computer.dialogs->answers = {csv};
    trigger("exportCsv");
    // Both conditions are needed: the status text is read next, and the file can exist before the
    // status is set.
    ASSERT_TRUE(settle([&] { return QFile::exists(csv) && model->status(); }));
    EXPECT_EQ(model->status()->text, QStringLiteral("Exported 2 sessions."));
    EXPECT_EQ(computer.dialogs->requests.back().title, QStringLiteral("Export tracked time"));

    // The file written here is the one the import below opens, so the two sessions that go out
    // must return as two entries.
    computer.dialogs->answers = {carried};
    trigger("exportVokFile");
    ASSERT_TRUE(settle([&] { return QFile::exists(carried); }));

    // A cancelled panel does nothing.
    const size_t asked = computer.dialogs->requests.size();
    computer.dialogs->answers = {std::nullopt};
    trigger("exportJson");
    ASSERT_TRUE(settle([&] { return computer.dialogs->requests.size() == asked + 1; }));
    VirtualTime::drain();
    EXPECT_EQ(computer.dialogs->requests.back().title, QStringLiteral("Export tracked time"));

    computer.dialogs->answers = {carried};
    part<QAbstractButton>("importButton")->click();
    // Checked right after the click without settling, so the button has to ask for its panel
    // before click() returns.
    EXPECT_EQ(computer.dialogs->requests.back().title, QStringLiteral("Open a Vok file"));
    ASSERT_TRUE(settle([&] { return model->pendingArchive().has_value(); }));
    EXPECT_EQ(model->pendingArchive()->entries.size(), 2);

    // Counted first, so that only what this button reveals is judged.
    const size_t revealed = computer.workspace->revealed.size();
    part<QAbstractButton>("revealDatabaseButton")->click();
    ASSERT_EQ(computer.workspace->revealed.size(), revealed + 1);
    EXPECT_TRUE(computer.workspace->revealed.back().endsWith(QStringLiteral("/vok.sqlite3")));
}

} // namespace
} // namespace vok
