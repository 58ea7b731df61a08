/*
 * Checks the studio settings at two levels. Tables of StudioFacts go straight into the functions
 * that word the page, and a real StudioSettings page is then driven through its buttons and
 * switches over a model. Folder and save panels take their answers from a queue and record what
 * they were asked, so a test queues its answer before the click that opens a panel. Folder
 * settings are stored before the model is made, and the page is shown after that. Passes and saves
 * finish later than the call that starts them, so tests wait with settle or drain before reading
 * the model, the disk or the widgets.
 */
#include "app/views/settings/StudioSettings.h"
#include "app/views/settings/StudioCard.h"
#include "app/views/settings/StudioTexts.h"

#include "StudioHarness.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "common/Printers.h"
#include "model/StudioInvite.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace vok {
namespace {

using namespace vok::testing;

// Fills the count from the list, so the two cannot disagree. The size has to be read before the
// move, which leaves the list in an unspecified state.
SharedFolderSync::Summary seen(QStringList names) {
    SharedFolderSync::Summary summary;
    summary.peersSeen = static_cast<int>(names.size());
    summary.peerNames = std::move(names);
    return summary;
}

// Holds the order in which the facts count: a missing folder first, then the switch, then an
// error, then the number of computers. The last row has both an error and one computer seen, and
// the status shows the error while the detail keeps its usual sentence.
TEST(StudioTextsTest, TheStudioFolderRowSaysHowTheFolderStands) {
    const QString folder = QStringLiteral("/media/studio");
    struct Case {
        const char* name;
        StudioFacts facts;
        QString detail;
        QString status;
        // Switching sharing off still counts as healthy, since it is a choice. A missing folder
        // and a failed pass are the two states here that do not.
        bool healthy;
    };
    // Fields left out of a row keep their defaults, so "before the first pass" has no summary at
    // all while "a pass that saw nobody" has one with zero names. Both must read "no other
    // computers yet". One name gives the singular "1 other computer", two give the plural.
    const Case cases[] = {
        {"no folder",
         {.sharing = true},
         QStringLiteral("Not set up. Nothing is shared and nothing can be handed in."),
         QStringLiteral("Not chosen"),
         false},
        {"sharing off",
         {.folder = folder, .sharing = false},
         QStringLiteral("Chosen, but sharing is switched off."),
         QStringLiteral("Off"),
         true},
        {"before the first pass",
         {.folder = folder, .sharing = true},
         QStringLiteral("The studio’s project list, and the timesheets people upload."),
         QStringLiteral("Reachable \u00B7 no other computers yet"),
         true},
        {"a pass that saw nobody",
         {.folder = folder, .sharing = true, .summary = seen({})},
         QStringLiteral("The studio’s project list, and the timesheets people upload."),
         QStringLiteral("Reachable \u00B7 no other computers yet"),
         true},
        {"one other computer",
         {.folder = folder, .sharing = true, .summary = seen({QStringLiteral("Anna")})},
         QStringLiteral("The studio’s project list, and the timesheets people upload."),
         QStringLiteral("Reachable \u00B7 1 other computer"),
         true},
        {"two other computers",
         {.folder = folder,
          .sharing = true,
          .summary = seen({QStringLiteral("Anna"), QStringLiteral("Bram")})},
         QStringLiteral("The studio’s project list, and the timesheets people upload."),
         QStringLiteral("Reachable \u00B7 2 other computers"),
         true},
        {"a failed pass after a good one",
         {.folder = folder,
          .sharing = true,
          .shareError = QStringLiteral("The studio folder is not there."),
          .summary = seen({QStringLiteral("Anna")})},
         QStringLiteral("The studio’s project list, and the timesheets people upload."),
         QStringLiteral("The studio folder is not there."),
         false},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure, which would otherwise give just the line in the loop
        // shared by the whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(networkDetail(c.facts), c.detail);
        EXPECT_EQ(networkStatus(c.facts), c.status);
        EXPECT_EQ(networkIsHealthy(c.facts), c.healthy);
    }
}

// The status and the button are separate answers. Before the first pass there is no outcome to
// show, yet syncing is allowed; during a pass there is none and syncing is refused; after an error
// the message shows and trying again stays possible.
TEST(StudioTextsTest, TheSyncLineShowsTheLastOutcomeAndSyncNowWaitsForItsTurn) {
    const QString folder = QStringLiteral("/media/studio");
    using Ink = SyncStatus::Ink;
    struct Case {
        const char* name;
        StudioFacts facts;
        // Empty means that there is no line to show, which differs from a line saying that nobody
        // else was seen.
        std::optional<SyncStatus> status;
        bool canSync;
    };
    const Case cases[] = {
        {"sharing off", {.folder = folder, .sharing = false}, std::nullopt, false},
        {"no folder", {.sharing = true}, std::nullopt, false},
        {"before the first pass", {.folder = folder, .sharing = true}, std::nullopt, true},
        {"a pass running",
         {.folder = folder, .sharing = true, .isSharing = true},
         std::nullopt,
         false},
        {"nobody else yet",
         {.folder = folder, .sharing = true, .summary = seen({})},
         SyncStatus{QStringLiteral("person"), QStringLiteral("No other computers yet"),
                    Ink::secondary},
         true},
        {"one other",
         {.folder = folder, .sharing = true, .summary = seen({QStringLiteral("A")})},
         SyncStatus{QStringLiteral("checkmark.circle"), QStringLiteral("1 other computer"),
                    Ink::done},
         true},
        {"an error beats the summary",
         {.folder = folder,
          .sharing = true,
          .shareError = QStringLiteral("No access."),
          .summary = seen({QStringLiteral("A"), QStringLiteral("B")})},
         SyncStatus{QStringLiteral("exclamationmark.triangle"), QStringLiteral("No access."),
                    Ink::wrong},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(syncStatus(c.facts), c.status);
        EXPECT_EQ(canSyncNow(c.facts), c.canSync);
    }
}

// With neither an error nor a time the answer is "Not yet". A time alone is written in the short
// form of the given locale, so the locale is passed in to keep the expected text independent of
// the computer that runs the test.
TEST(StudioTextsTest, LastCheckedShowsTheErrorElseTheTimeOfDayElseNotYet) {
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const Instant fivePast = localTime(2026, 3, 4, 14, 5);
    EXPECT_EQ(autoUploadStatus({}, english), QStringLiteral("Not yet"));
    EXPECT_EQ(autoUploadStatus({.lastAutoUploadAt = fivePast}, english), QStringLiteral("14:05"));
    // The C locale's short style has seconds; the time of a pass needs none.
    EXPECT_EQ(autoUploadStatus({.lastAutoUploadAt = fivePast + 37}, QLocale::c()),
              QStringLiteral("14:05"));
    // Both fields are set here: a time from a hand-in does not hide the error.
    EXPECT_EQ(autoUploadStatus({.autoUploadError = QStringLiteral("The share is read-only."),
                                .lastAutoUploadAt = fivePast},
                               english),
              QStringLiteral("The share is read-only."));
}

TEST(StudioTextsTest, TheInvitationFileNameStaysOneFileInTheChosenFolder) {
    EXPECT_EQ(invitationFileName(QStringLiteral("Marrowby")), QStringLiteral("Marrowby.vok"));
    // A studio's name may hold path characters. Each slash becomes a dash and the leading dots go,
    // so "../Studio/Marrowby" ends as "-Studio-Marrowby.vok" and cannot climb out of the folder
    // that the panel opens on.
    EXPECT_EQ(invitationFileName(QStringLiteral("../Studio/Marrowby")),
              QStringLiteral("-Studio-Marrowby.vok"));
    // A name of nothing but spaces would leave a bare ".vok", a hidden file on Linux, so a fixed
    // name takes its place.
    EXPECT_EQ(invitationFileName(QStringLiteral("  ")), QStringLiteral("Untitled.vok"));
}

// Gives each test an empty folder on disk and the steps to open a studio and read its page. The
// usual order is openStudio, then showPage, then the readers, which look at visible widgets and so
// depend on the page being shown.
class StudioSettingsTest : public SetupFixture {
protected:
    // Starts out empty, which the tests about an empty local folder rely on, and is deleted with
    // the fixture at the end of each test.
    QTemporaryDir studioFolder;
    const QString studioId = QStringLiteral("marrowby");

    // Stores the folder before makeModel, so the model starts out with it. Without a folder
    // nothing is stored and the sharing argument has no effect.
    void openStudio(std::optional<QString> folder, bool sharing) {
        if (folder)
            setFolder(studioId, *folder, sharing);
        makeModel({builtIn(), studio(studioId, QStringLiteral("Marrowby"))}, studioId);
    }
    // The page works on the fixture's own model, so a test can change the model and watch the page
    // follow. The caller owns the page and must let it go before the model is reset. The fixed
    // size matters to the tests that measure wrapped text, and the drain lets work queued by
    // showing the page finish before the first check.
    std::unique_ptr<StudioSettings> showPage() {
        auto page = std::make_unique<StudioSettings>(*model);
        page->resize(965, 760);
        page->show();
        VirtualTime::drain();
        return page;
    }
    static QStringList cardNames(const QWidget& page) {
        QStringList names;
        for (setup::Card* card : page.findChildren<setup::Card*>()) {
            // A card that exists but is hidden must not count, and isVisible is also false while a
            // parent is hidden, so the page has to be on screen.
            if (card->isVisible())
                names << card->titleLabel()->text();
        }
        return names;
    }
    static QString networkStatusText(const QWidget& page) {
        return textOf(*child(page, "networkStorage"), "status");
    }
    // An empty result stands for a label that is hidden as well as for one that does not exist.
    // Tests compare with an empty string to say that no outcome is shown.
    QString syncStatusText(const QWidget& page) {
        QWidget* label = child(page, "statusLabel");
        return label && label->isVisible() ? textOf(*label, "text") : QString();
    }
};

TEST_F(StudioSettingsTest, LocalBooksGetOneCardThatSaysNothingLeaves) {
    makeModel({builtIn()}, QStringLiteral("default"));
    auto page = showPage();
    EXPECT_EQ(textOf(*page, "lede"),
              QStringLiteral("Local is kept on this computer and nowhere else."));
    EXPECT_EQ(cardNames(*page), QStringList{QStringLiteral("Where things live")});
    // A null result shows that the controls were never made for local books. A hidden or disabled
    // button would still be found.
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("chooseButton")), nullptr);
    EXPECT_EQ(page->findChild<QCheckBox*>(QStringLiteral("shareToggle")), nullptr);
    EXPECT_EQ(child<SettingsFact>(*page, "studioFolderFact")->accessibleName(),
              QStringLiteral("On any studio folder, Never"));
}

TEST_F(StudioSettingsTest, WithoutAFolderOnlyChoosingIsOffered) {
    openStudio(std::nullopt, false);
    auto page = showPage();
    // The comparison covers the order of the cards as well as their names, so moving a card on the
    // page means changing this list.
    EXPECT_EQ(cardNames(*page),
              (QStringList{QStringLiteral("Where things live"), QStringLiteral("The folder"),
                           QStringLiteral("Colleagues"), QStringLiteral("The project list"),
                           QStringLiteral("Your hours"), QStringLiteral("Sending hours onward")}));
    EXPECT_EQ(networkStatusText(*page), QStringLiteral("Not chosen"));
    EXPECT_EQ(child<QWidget>(*page, "folderLabel")->toolTip(), QStringLiteral("No folder chosen"));
    EXPECT_TRUE(child<QPushButton>(*page, "chooseButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*page, "revealButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*page, "saveInviteButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*page, "syncNowButton")->isEnabled());
    EXPECT_EQ(syncStatusText(*page), QString());
    EXPECT_EQ(textOf(*page, "inviteTitle"), QStringLiteral("Invite colleagues to Marrowby"));
}

// Starts with no folder and sharing off, so the stored path, the enabled switch and the first pass
// can all be put down to the one choice in the panel.
TEST_F(StudioSettingsTest, AChosenFolderIsStoredSharedAndPassedAtOnce) {
    openStudio(std::nullopt, false);
    auto page = showPage();
    computer.dialogs->answers.push_back(studioFolder.path());
    child<QPushButton>(*page, "chooseButton")->click();
    // Stops the test here if no panel was opened, since the lines below index the first request.
    ASSERT_EQ(computer.dialogs->requests.size(), 1u);
    EXPECT_EQ(computer.dialogs->requests[0].title,
              QStringLiteral("Choose the shared folder on the NAS"));
    EXPECT_EQ(computer.dialogs->requests[0].message,
              QStringLiteral("Vok will keep its files in a hidden “.vok” folder inside "
                             "whatever you pick."));
    EXPECT_EQ(computer.dialogs->requests[0].acceptLabel, QStringLiteral("Use Folder"));
    EXPECT_EQ(model->settings()->sharedFolderPath(), studioFolder.path());
    EXPECT_TRUE(model->settings()->sharedSyncEnabled());
    // The path and the switch are stored by the time the click returns, but the pass runs on. Its
    // summary is the sign that it has finished and that the container on disk can be checked.
    ASSERT_TRUE(settle([&] { return model->shareSummary().has_value(); }));
    VirtualTime::drain();
    EXPECT_EQ(networkStatusText(*page), QStringLiteral("Reachable \u00B7 no other computers yet"));
    EXPECT_EQ(syncStatusText(*page), QStringLiteral("No other computers yet"));
    EXPECT_TRUE(child<QPushButton>(*page, "revealButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*page, "syncNowButton")->isEnabled());
    EXPECT_TRUE(QDir(SharedFolderSync::container(studioFolder.path())).exists());

    child<QPushButton>(*page, "revealButton")->click();
    ASSERT_FALSE(computer.workspace->revealed.empty());
    EXPECT_EQ(computer.workspace->revealed.back(),
              SharedFolderSync::container(studioFolder.path()));
}

TEST_F(StudioSettingsTest, AnEmptyLocalFolderIsOfferedForConfirmationAndTakenOnlyThen) {
    openStudio(studioFolder.path(), true);
    // Makes each path count as lying on the system drive. An empty folder there may be the mount
    // point of a drive that is not connected, which is why the page asks before writing. It has to
    // be set before showPage, because showing the page already starts a pass.
    model->setSystemDriveTest([](const QString&) { return true; });
    auto page = showPage();
    QWidget* confirmRow = child(*page, "confirmFolder");
    ASSERT_TRUE(confirmRow);

    // The page's coming on screen starts a pass; the row shows once one found the folder.
    EXPECT_TRUE(settle([&] { return !model->isSharing(); }));
    run(model->shareNow(true, false));
    VirtualTime::drain();
    EXPECT_TRUE(confirmRow->isVisible());
    EXPECT_EQ(networkStatusText(*page),
              QStringLiteral("Studio folder empty: is its drive connected?"));
    // While the question stands nothing may be written. A ".vok" folder made now would land on the
    // computer's own disk if the drive were merely unplugged.
    EXPECT_FALSE(QDir(studioFolder.filePath(QStringLiteral(".vok"))).exists());

    child<QAbstractButton>(*page, "confirmFolderButton")->click();
    // The row goes first and the pass that the confirmation starts ends later, so there are two
    // waits. Looking for ".vok" after the first alone could be too early.
    ASSERT_TRUE(settle([&] { return !confirmRow->isVisible(); }));
    EXPECT_TRUE(settle([&] { return !model->isSharing(); }));
    EXPECT_TRUE(QDir(studioFolder.filePath(QStringLiteral(".vok"))).exists());
    EXPECT_EQ(model->connection().kind, Connection::Kind::shareReachable);
}

TEST_F(StudioSettingsTest, AnEmptyLocalFolderChosenOnThePageIsTakenByEveryPass) {
    // The choice is the confirmation: the loop the change of folder restarts, the page's own
    // pass, a hand-in and a wake's catch-up all write there, and nothing says it is not there.
    openStudio(std::nullopt, false);
    model->setSystemDriveTest([](const QString&) { return true; });
    auto page = showPage();
    QWidget* confirmRow = child(*page, "confirmFolder");
    computer.dialogs->answers.push_back(studioFolder.path());
    child<QPushButton>(*page, "chooseButton")->click();
    ASSERT_TRUE(settle([&] { return !model->isSharing() && model->shareSummary(); }));
    // The same checks after each way of starting a pass. Draining first gives the page time to
    // follow the model, and the trace tells which pass broke the rule. Confirmation must not be
    // asked for again, even though the system drive test still answers true.
    const auto taken = [&](const char* pass) {
        SCOPED_TRACE(pass);
        VirtualTime::drain();
        EXPECT_EQ(model->shareError(), std::nullopt);
        EXPECT_FALSE(model->studioFolderAwaitsConfirmation());
        EXPECT_EQ(model->connection().kind, Connection::Kind::shareReachable);
        EXPECT_FALSE(confirmRow->isVisible());
        EXPECT_EQ(networkStatusText(*page),
                  QStringLiteral("Reachable \u00B7 no other computers yet"));
        EXPECT_TRUE(QDir(SharedFolderSync::container(studioFolder.path())).exists());
    };
    taken("the passes the choice started");
    run(model->shareNow(true, false));
    taken("a later pass");
    run(model->autoUploadNow());
    EXPECT_EQ(model->autoUploadError(), std::nullopt);
    taken("a hand-in");
    time->advance(3600);
    model->watchForShare();
    // The wake is imitated by emitting the workspace's signal. The catch-up it leads to runs by
    // itself, so the test waits for the model to stop sharing.
    Q_EMIT computer.workspace->didWake();
    ASSERT_TRUE(settle([&] { return !model->isSharing(); }));
    taken("a wake's catch-up");
}

// Choosing a folder that another studio already uses must leave the settings alone and name that
// studio. The folders of the built-in books and of the private administration do not count as
// taken, although they are stored in the same way.
TEST_F(StudioSettingsTest, AFolderAnotherAdministrationUsesIsRefused) {
    const QString theirs = studioFolder.filePath(QStringLiteral("Tamwick"));
    setFolder(QStringLiteral("tamwick"), theirs, true);
    setFolder(QStringLiteral("default"), studioFolder.filePath(QStringLiteral("Local")), true);
    setFolder(QStringLiteral("private"), studioFolder.filePath(QStringLiteral("Private")), true);
    makeModel({builtIn(), studio(studioId, QStringLiteral("Marrowby")),
               studio(QStringLiteral("tamwick"), QStringLiteral("Tamwick")),
               studio(QStringLiteral("private"), QStringLiteral("Private"), std::nullopt, true)},
              studioId);
    auto page = showPage();
    struct Case {
        QString chosen;
        std::optional<QString> clash;
    };
    // The first two rows are the same folder written differently, with slashes at the end and with
    // spaces in front, so the comparison has to tidy both paths. A plain comparison of strings
    // would let them through.
    const Case cases[] = {
        {theirs + QStringLiteral("//"), QStringLiteral("Tamwick")},
        {QStringLiteral("  ") + theirs, QStringLiteral("Tamwick")},
        // Linux tells folders apart by letter case.
        {theirs.toUpper(), std::nullopt},
        {studioFolder.filePath(QStringLiteral("Local")), std::nullopt},
        {studioFolder.filePath(QStringLiteral("Private")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        // An accepted folder from an earlier row would still be stored. Clearing it gives each row
        // the same start and lets the check for an empty path prove that a refusal stored nothing.
        model->settings()->setSharedFolderPath(QString());
        model->settings()->setSharedSyncEnabled(false);
        computer.dialogs->answers.push_back(c.chosen);
        page->chooseFolder();
        // Read straight after the call, so the answer from the panel and the comparison are both
        // dealt with before chooseFolder returns.
        EXPECT_EQ(page->clashingAdministration(), c.clash);
        auto* alert = openDialog<QMessageBox>(*page);
        EXPECT_EQ(alert != nullptr, c.clash.has_value());
        if (alert) {
            EXPECT_EQ(alert->text(), QStringLiteral("That folder belongs to Tamwick"));
            EXPECT_EQ(model->settings()->sharedFolderPath(), QString());
            EXPECT_FALSE(model->settings()->sharedSyncEnabled());
            // Closing the alert also clears the clash. If it stayed, the next row would begin with
            // an old one.
            messageButton(*alert, QStringLiteral("OK"))->click();
            EXPECT_FALSE(page->clashingAdministration().has_value());
        } else {
            EXPECT_EQ(model->settings()->sharedFolderPath(), c.chosen);
        }
        VirtualTime::drain();
    }
}

TEST_F(StudioSettingsTest, ACancelledPanelChangesNothing) {
    // Starts with a folder and with sharing off, since a choice would switch sharing on: both the
    // path and the switch would show a cancelled panel being taken for an answer.
    openStudio(studioFolder.path(), false);
    auto page = showPage();
    page->chooseFolder(); // no answer queued: the user cancelled
    EXPECT_EQ(model->settings()->sharedFolderPath(), studioFolder.path());
    EXPECT_FALSE(model->settings()->sharedSyncEnabled());
    EXPECT_EQ(networkStatusText(*page), QStringLiteral("Off"));
}

TEST_F(StudioSettingsTest, AnInvitationIsSavedWholeAndItsLineFollowsEachSave) {
    openStudio(studioFolder.path(), true);
    auto page = showPage();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("For Anna.vok"));
    {
        // Puts a file at the target first, so the save has to replace it. The inner block closes
        // the file before the page writes there, and reading the invitation back afterwards shows
        // that the new contents can be parsed.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    auto* line = child<QLabel>(*page, "inviteSaved");
    EXPECT_FALSE(line->isVisible());

    computer.dialogs->answers.push_back(target);
    child<QPushButton>(*page, "saveInviteButton")->click();
    ASSERT_TRUE(settle([&] { return page->inviteSaved().has_value(); }));
    EXPECT_EQ(computer.dialogs->requests.back().title,
              QStringLiteral("Save an invitation to Marrowby"));
    EXPECT_EQ(computer.dialogs->requests.back().suggestedName, QStringLiteral("Marrowby.vok"));
    EXPECT_EQ(computer.dialogs->requests.back().nameFilters,
              QStringList{QStringLiteral("Vok files (*.vok)")});
    EXPECT_EQ(computer.dialogs->requests.back().defaultSuffix, QStringLiteral("vok"));
    EXPECT_EQ(line->text(), QStringLiteral("Saved as For Anna.vok."));
    EXPECT_TRUE(line->isVisible());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const StudioInvite invite = StudioInvite::read(written.readAll());
    EXPECT_EQ(invite.name, QStringLiteral("Marrowby"));
    EXPECT_EQ(invite.folderPath, studioFolder.path());
    ASSERT_FALSE(computer.workspace->revealed.empty());
    EXPECT_EQ(computer.workspace->revealed.back(), target);

    // A cancelled panel leaves the line as it was.
    const std::size_t asked = computer.dialogs->requests.size();
    child<QPushButton>(*page, "saveInviteButton")->click();
    ASSERT_TRUE(settle([&] { return computer.dialogs->requests.size() > asked; }));
    EXPECT_EQ(line->text(), QStringLiteral("Saved as For Anna.vok."));

    // A write that fails says so in place of the earlier line, and shows nothing.
    const std::size_t revealed = computer.workspace->revealed.size();
    // The folder "gone" is never made, so the file cannot be opened for writing. The panel itself
    // succeeds, which separates a failed write from a cancelled panel.
    computer.dialogs->answers.push_back(elsewhere.filePath(QStringLiteral("gone/For Anna.vok")));
    child<QPushButton>(*page, "saveInviteButton")->click();
    ASSERT_TRUE(settle([&] { return line->text().startsWith(QStringLiteral("Could not")); }));
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Could not save it. ")))
        << line->text().toStdString();
    // Longer than the fixed opening, so a reason has to follow it. The reason itself is left open,
    // as its wording comes from elsewhere.
    EXPECT_GT(line->text().size(), QStringLiteral("Could not save it. ").size());
    EXPECT_EQ(computer.workspace->revealed.size(), revealed);
}

// The request is a flag on the model that the page takes up. It must be cleared in each case, also
// where no invitation can be made, or it would still be waiting later on.
TEST_F(StudioSettingsTest, AnInvitationRequestIsClearedAndAnsweredOnlyWhereOneCanBeMade) {
    struct Case {
        const char* name;
        bool local;
        // What counts is whether a folder is given: for such a row the loop stores the path of the
        // fixture's own folder.
        std::optional<QString> folder;
        bool asksWhere;
    };
    const Case cases[] = {
        {"local books", true, std::nullopt, false},
        {"studio books without a folder", false, std::nullopt, false},
        {"studio books with a folder", false, QStringLiteral("<folder>"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the model of the previous row before its settings are changed. The page of that
        // row is already gone, as it lived inside the loop body.
        model.reset();
        computer.dialogs->requests.clear();
        const QString folder = studioFolder.path();
        if (c.local) {
            makeModel({builtIn()}, QStringLiteral("default"));
        } else {
            // Writes the path even when it is empty, because the defaults are shared between the
            // rows and a folder from an earlier one would otherwise remain.
            AppSettings(studioId, computer.defaults)
                .setSharedFolderPath(c.folder ? folder : QString());
            makeModel({builtIn(), studio(studioId, QStringLiteral("Marrowby"))}, studioId);
        }
        // Set before the page exists, so the page has to find the request when it is shown and not
        // just hear of a change.
        model->setWantsInvitation(true);
        auto page = showPage();
        EXPECT_FALSE(model->wantsInvitation());
        // Waits just where a panel is expected. In the other rows there is nothing to wait for, so
        // they drain the queue and then check that no request came.
        if (c.asksWhere) {
            ASSERT_TRUE(settle([&] { return !computer.dialogs->requests.empty(); }));
        }
        VirtualTime::drain();
        EXPECT_EQ(!computer.dialogs->requests.empty(), c.asksWhere);
        // A request while the page is up is answered too.
        model->setWantsInvitation(true);
        EXPECT_FALSE(model->wantsInvitation());
        VirtualTime::drain();
    }
}

TEST_F(StudioSettingsTest, ComingOnScreenRestartsTheLoopsWithTheSettingsAsTheyAre) {
    openStudio(studioFolder.path(), true);
    // Opening the studio alone has not run a pass, so the summary that arrives below must come
    // from showing the page.
    ASSERT_FALSE(model->shareSummary().has_value());
    auto page = showPage();
    ASSERT_TRUE(settle([&] { return model->shareSummary().has_value(); }));
}

TEST_F(StudioSettingsTest, TheSharingCardFollowsPassesErrorsAndTheSwitch) {
    openStudio(studioFolder.path(), true);
    auto page = showPage();
    // Lets the pass that the page started end first. If it ended later, its own result could
    // replace the summaries and errors set by hand below.
    ASSERT_TRUE(settle([&] { return model->shareSummary().has_value() && !model->isSharing(); }));

    model->setShareSummary(seen({QStringLiteral("Anna"), QStringLiteral("Bram")}));
    EXPECT_EQ(syncStatusText(*page), QStringLiteral("2 other computers"));
    auto* disclosure = child<QToolButton>(*page, "computersSeenToggle");
    EXPECT_TRUE(disclosure->isVisible());
    EXPECT_EQ(disclosure->text(), QStringLiteral("Computers seen (2)"));
    EXPECT_FALSE(child(*page, "computerNames")->isVisible());
    disclosure->click();
    QStringList names;
    for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("computerName")))
        names << label->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Anna"), QStringLiteral("Bram")}));

    model->setShareSummary(seen({QStringLiteral("Anna")}));
    EXPECT_EQ(syncStatusText(*page), QStringLiteral("1 other computer"));
    EXPECT_EQ(disclosure->text(), QStringLiteral("Computers seen (1)"));

    // The summary naming Anna is still set, so this also shows on the page itself that an error
    // goes before a summary, in both places where the state is written.
    model->setShareError(QStringLiteral("The studio folder is not there."));
    EXPECT_EQ(syncStatusText(*page), QStringLiteral("The studio folder is not there."));
    EXPECT_EQ(networkStatusText(*page), QStringLiteral("The studio folder is not there."));
    EXPECT_EQ(
        child<QLabel>(*child(*page, "statusLabel"), "text")->palette().color(QPalette::WindowText),
        Palette::wrong());

    // Sets the flag by hand, without a pass behind it, so the spinner and the button can be
    // checked in a state that holds still.
    model->setIsSharing(true);
    EXPECT_FALSE(child<QPushButton>(*page, "syncNowButton")->isEnabled());
    EXPECT_TRUE(child(*page, "spinner")->isVisible());
    model->setIsSharing(false);
    EXPECT_FALSE(child(*page, "spinner")->isVisible());

    // Switching sharing off stops the loop, and the model forgets the last pass.
    child<QCheckBox>(*page, "shareToggle")->click();
    EXPECT_FALSE(model->settings()->sharedSyncEnabled());
    VirtualTime::drain();
    EXPECT_FALSE(child<QPushButton>(*page, "syncNowButton")->isEnabled());
    EXPECT_EQ(syncStatusText(*page), QString());
    EXPECT_FALSE(disclosure->isVisible());
    EXPECT_EQ(networkStatusText(*page), QStringLiteral("Off"));
}

// Sharing is off here and the last check still shows: that line follows the hand-in switch, which
// starts out on, and not the sharing switch.
TEST_F(StudioSettingsTest, TheHandInSwitchShowsOrHidesLastCheckedAndSwapsTheFootnote) {
    openStudio(studioFolder.path(), false);
    auto page = showPage();
    auto* hours = child(*page, "yourHours");
    auto* lastChecked = child<SettingsFact>(*hours, "lastCheckedFact");
    EXPECT_TRUE(lastChecked->isVisible());
    EXPECT_EQ(lastChecked->value(), QStringLiteral("Not yet"));
    EXPECT_EQ(child<SymbolView>(*lastChecked, "symbol")->symbol(),
              QStringLiteral("checkmark.circle"));

    model->setAutoUploadError(QStringLiteral("The share is read-only."));
    // The fact is looked up again after each change of the error, so the test does not depend on
    // the page keeping the same widget.
    lastChecked = child<SettingsFact>(*hours, "lastCheckedFact");
    EXPECT_EQ(lastChecked->value(), QStringLiteral("The share is read-only."));
    EXPECT_EQ(child<SymbolView>(*lastChecked, "symbol")->symbol(),
              QStringLiteral("exclamationmark.triangle"));
    // A failure is a sentence: shown whole on lines of its own, however long, and read whole.
    const QString longer = QStringLiteral(
        "Could not hand in week 10: the studio folder /media/studio-nas/Projects/2026/Timesheets "
        "refused the write (permission denied). Vok tries again at the next pass.");
    model->setAutoUploadError(longer);
    VirtualTime::drain();
    lastChecked = child<SettingsFact>(*hours, "lastCheckedFact");
    EXPECT_EQ(lastChecked->shownValue(), longer);
    auto* whole = child<QLabel>(*lastChecked, "wholeValue");
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->isVisible());
    // A wrapping label can be laid out lower than its text needs, which cuts off the last lines.
    // Its height must reach what the text takes up at the width it was given.
    EXPECT_GE(whole->height(), whole->heightForWidth(whole->width()));
    EXPECT_EQ(lastChecked->accessibleName(), QStringLiteral("Last checked, ") + longer);

    child<QCheckBox>(*page, "autoUploadToggle")->click();
    EXPECT_FALSE(model->settings()->autoUploadEnabled());
    EXPECT_FALSE(child<SettingsFact>(*hours, "lastCheckedFact")->isVisible());
    EXPECT_TRUE(textOf(*hours, "hint").startsWith(QStringLiteral("Hours stay on this computer")));
}

TEST_F(StudioSettingsTest, GoToHistoryOpensTheHistory) {
    openStudio(std::nullopt, false);
    auto page = showPage();
    // Puts the window on another section first, so that ending on the history can only be the work
    // of the button.
    model->setWindowSection(MainWindowSection::studio);
    child<QPushButton>(*page, "historyButton")->click();
    EXPECT_EQ(model->windowSection(), MainWindowSection::history);
}

TEST_F(StudioSettingsTest, DisconnectingAsksFirstAndThenForgetsTheFolder) {
    openStudio(studioFolder.path(), true);
    auto page = showPage();
    // Cancels first and confirms second on the same page. The second round works only if
    // cancelling left the folder and the button as they were.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        child<QPushButton>(*page, "disconnectButton")->click();
        EXPECT_TRUE(page->isConfirmingDisconnect());
        auto* question = openDialog<QMessageBox>(*page);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text(), QStringLiteral("Disconnect Marrowby from the studio folder?"));
        messageButton(*question, confirm ? QStringLiteral("Disconnect") : QStringLiteral("Cancel"))
            ->click();
        EXPECT_FALSE(page->isConfirmingDisconnect());
        if (confirm) {
            ASSERT_TRUE(settle([&] { return model->settings()->sharedFolderPath().isEmpty(); }));
        }
        VirtualTime::drain();
        // Sharing is still on after the cancelled round and off after the confirmed one, so the
        // expected value is the opposite of confirm.
        EXPECT_EQ(model->settings()->sharedSyncEnabled(), !confirm);
    }
    EXPECT_EQ(networkStatusText(*page), QStringLiteral("Not chosen"));
    EXPECT_FALSE(child<QPushButton>(*page, "disconnectButton")->isEnabled());
}

} // namespace
} // namespace vok

namespace vok {
namespace {

using namespace vok::testing;

TEST_F(StudioSettingsTest, ALongSyncErrorWrapsWhereverItShowsRatherThanBeingCut) {
    openStudio(studioFolder.path(), true);
    auto page = showPage();
    // The first pass must be over, or its result could take the place of the error set below.
    ASSERT_TRUE(settle([&] { return model->shareSummary().has_value() && !model->isSharing(); }));
    const QString error = QStringLiteral(
        "Cannot reach the shared folder at /media/iris/Marrowby Architects/Projects. Is the NAS "
        "mounted, and may this account write to it? Mount it in the file manager and try again.");
    model->setShareError(error);
    VirtualTime::drain();
    auto* status = child<QLabel>(*child(*page, "networkStorage"), "status");
    EXPECT_EQ(status->text(), error);
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    // The check above would also pass for a label that stays on one line, since one line is then
    // all it asks for. Being taller than two lines of text proves that the message wrapped.
    EXPECT_GT(status->height(), 2 * status->fontMetrics().height());

    // Beside "Sync now" too, without pushing the card wider than the page or squeezing the
    // rows of the card below.
    auto* sync = child<QLabel>(*child(*page, "statusLabel"), "text");
    EXPECT_EQ(sync->text(), error);
    EXPECT_GE(sync->height(), sync->heightForWidth(sync->width()));
    EXPECT_GT(sync->height(), 2 * sync->fontMetrics().height());
    const QWidget* card = child(*page, "projectList");
    // Maps the card's right edge into the page's coordinates. A label asking for its full width on
    // one line would push that edge past the page.
    EXPECT_LE(card->mapTo(page.get(), QPoint(card->width(), 0)).x(), page->width());
    const QList<SettingsRow*> rows = child(*page, "yourHours")->findChildren<SettingsRow*>();
    // Without rows the loop below would pass without checking anything.
    ASSERT_FALSE(rows.isEmpty());
    for (const SettingsRow* row : rows)
        EXPECT_GE(row->height(), row->layout()->totalHeightForWidth(row->width()));
}

} // namespace
} // namespace vok
