/*
 * Drives the version card against an app model and a local HTTPS server, so a click goes through
 * the model to a served answer and comes back as texts, colours and visibility of widgets looked
 * up by name. The fixture lays down an installed copy and points the model's update source at the
 * server. A test routes its answers, opens the card and clicks, then settles until the model's
 * busy flag drops, since the work ends on the event loop and not inside the click. A separate test
 * at the end checks the year in the colophon's footer.
 */
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/settings/ColophonSection.h"
#include "app/views/settings/VersionSection.h"

#include "../ScreenHarness.h"
#include "model/ModelHarness.h"
#include "update/TestHttpsServer.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;
using vok::test::TestHttpsServer;

const QString kManifestPath = QStringLiteral("/latest.json");
// publish only names this path in the manifest; the failed-install test is the one that routes an
// answer for it.
const QString kPackagePath = QStringLiteral("/Vok-2.0.tar.xz");

class VersionTest : public ::testing::Test, public ScreenHarness<VersionSection> {
public:
    // The harness base is built before the members, so it gets a lambda that looks the card up at
    // each call instead of a reference to it. Until openCard has run, card is null and the lambda
    // must not be called.
    VersionTest()
        : ScreenHarness([this]() -> VersionSection& { return *card; }) {
        // An installed 1.0 in a folder this account may write: it can replace itself.
        installed = root.filePath(QStringLiteral("Applications/Vok.app"));
        // QFile does not create missing folders, so the whole path must exist before Info.json is
        // opened for writing.
        QDir().mkpath(installed);
        QFile info(installed + QStringLiteral("/Info.json"));
        info.open(QIODevice::WriteOnly);
        info.write(R"({"CFBundleShortVersionString":"1.0","CFBundleExecutable":"bin/vok"})");
        // Closing flushes the buffered JSON, so whoever reads the folder from here on finds a
        // complete file.
        info.close();
        useAppFolder(installed);
    }
    // The card was built on *model, so it has to go first. Both are gone before the server, the
    // temporary folder and the harness base are torn down.
    ~VersionTest() override {
        card.reset();
        model.reset();
    }

    // Replaces the model's update source as a whole. An empty folder gives a copy that is not
    // installed anywhere, which the last case of the newer-version test needs.
    void useAppFolder(const QString& folder) {
        model->setUpdateSource({.server = {QStringLiteral("127.0.0.1"),
                                           server.url(kManifestPath),
                                           {QStringLiteral("127.0.0.1")}},
                                .session = TestHttpsServer::session(),
                                .temporaryFolder = root.filePath(QStringLiteral("tmp")),
                                .appFolder = folder});
    }
    // The extra text is pasted in behind the last member, inside the closing brace, so it must be
    // empty or begin with a comma, as in ,"publishedBy":"Anna". The three-argument arg() fills all
    // places in one pass, so a percent sign in the URL or the notes is not taken for a place.
    void publish(const QString& version, const QString& extra = {}) {
        server.route(
            kManifestPath,
            {200,
             QStringLiteral(R"({"version":"%1","url":"%2","publishedAt":"2026-03-01T09:00:00Z"%3})")
                 .arg(version, server.url(kPackagePath).toString(), extra)
                 .toUtf8(),
             {},
             false});
    }
    void openCard() {
        // The new card is built before the assignment deletes the old one, so in a loop two cards
        // are bound to the same model for a moment.
        card = std::make_unique<VersionSection>(*model);
        card->resize(640, 400);
        // Qt reports the children of a window that was never shown as not visible, so the
        // visibility checks depend on this.
        card->show();
    }
    void checkNow() {
        click("checkButton");
        // A failed ASSERT leaves only this helper, not the test that called it. The same holds in
        // click, where a disabled button is then not pressed.
        ASSERT_TRUE(settle([&] { return !model->isCheckingForUpdate(); }));
        VirtualTime::drain();
    }

    // ICU may put a narrow space before AM: compared as a plain one.
    QString text(const char* name) const {
        // Reading the property instead of calling a typed getter lets one helper serve labels and
        // buttons alike.
        return part(name)->property("text").toString().replace(QChar(0x202F), u' ');
    }
    void click(const char* name) const {
        auto* button = part<QAbstractButton>(name);
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    QTemporaryDir root;
    QString installed;
    TestHttpsServer server;
    EarlierJobsEnded earlier;
    // The order of declaration counts: the computer takes the clock and the model comes from the
    // computer, so each must exist before the next. They are destroyed in the opposite order.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();
    std::unique_ptr<VersionSection> card;
};

TEST_F(VersionTest, ACheckByHandShowsWhatTheServerSaid) {
    struct Case {
        const char* name;
        std::function<void(VersionTest&)> answer;
        QString headline;
        bool checkedLine;
        bool headlineIsError;
    };
    const std::vector<Case> cases = {
        {"the same version", [](VersionTest& t) { t.publish(QStringLiteral("1.0")); },
         QStringLiteral("Vok 1.0 is the newest version."), true, false},
        {"none published",
         [](VersionTest& t) {
             // A 404 on the manifest counts as nothing published: the check succeeded, 1.0 is the
             // newest and the time of the check is shown.
             t.server.route(kManifestPath, {404, "", {}, false});
         },
         QStringLiteral("Vok 1.0 is the newest version."), true, false},
        {"a failing server",
         [](VersionTest& t) {
             // A 500 is a failed check: the headline names the host and the status, and no time of
             // checking appears. The body "gone" is not shown.
             t.server.route(kManifestPath, {500, "gone", {}, false});
         },
         QStringLiteral("Could not reach 127.0.0.1. It answered 500."), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model lives on through all rounds. Without clearing both results, the second round
        // would open with the outcome of the first instead of "You are running Vok 1.0."
        model->setCheckedForUpdateAt(std::nullopt);
        model->setUpdateError(std::nullopt);
        openCard();
        EXPECT_EQ(text("headline"), QStringLiteral("You are running Vok 1.0."));
        EXPECT_FALSE(shows("checkedLine"));
        EXPECT_FALSE(shows("updateBlock"));

        c.answer(*this);
        click("checkButton");
        // Under way: the button says so and cannot be pressed twice.
        EXPECT_EQ(text("checkButton"), QStringLiteral("Checking…"));
        EXPECT_FALSE(part("checkButton")->isEnabled());
        // The old headline stays until the answer is in; only the button shows that something is
        // going on.
        EXPECT_EQ(text("headline"), QStringLiteral("You are running Vok 1.0."));
        ASSERT_TRUE(settle([&] { return !model->isCheckingForUpdate(); }));

        EXPECT_EQ(text("headline"), c.headline);
        // Comparing the outcome of the colour test with the flag checks both ways: an error must
        // have the colour, and a good answer must not.
        EXPECT_EQ(part("headline")->palette().color(QPalette::WindowText) == Palette::wrong(),
                  c.headlineIsError);
        EXPECT_EQ(shows("checkedLine"), c.checkedLine);
        if (c.checkedLine) { // 10:00 UTC in Amsterdam
            EXPECT_EQ(text("checkedLine"), QStringLiteral("Checked 11:00 AM"));
        }
        EXPECT_EQ(text("checkButton"), QStringLiteral("Check now"));
        EXPECT_TRUE(part("checkButton")->isEnabled());
        EXPECT_FALSE(shows("updateBlock"));
        EXPECT_TRUE(shows("checksAutomatically"));
    }
}

TEST_F(VersionTest, ANewerVersionShowsItsNotesPublisherAndTheWayToInstallIt) {
    struct Case {
        const char* name;
        QString manifestExtra;
        bool tracking;
        bool installable;
        int notes; // rows; 0: no list at all
        QString published;
        QString note;
    };
    // The manifest says 09:00 UTC on March 1, still winter time in Amsterdam, so the card shows
    // one hour more.
    const QString published = QStringLiteral("Published Mar 1, 2026, 10:00 AM");
    const QString reason = QStringLiteral("Vok is not running from an installed Vok.app folder, "
                                          "so it cannot replace itself.");
    // In the raw strings \n stays two characters, which the JSON reader turns into a line break.
    // So the first notes give two rows, while "  \n " holds only blank lines and gives none. An
    // empty publisher drops the " by" part.
    const std::vector<Case> cases = {
        {"notes and publisher",
         QStringLiteral(
             R"(,"notes":"- Faster picker\n- Weeks start on Monday","publishedBy":"Anna")"),
         false, true, 2, published + QStringLiteral(" by Anna"),
         QStringLiteral("Vok closes for a moment and opens again. You are running 1.0.")},
        {"blank notes, empty publisher", QStringLiteral(R"(,"notes":"  \n ","publishedBy":"")"),
         false, true, 0, published,
         QStringLiteral("Vok closes for a moment and opens again. You are running 1.0.")},
        {"a timer running",
         {},
         true,
         true,
         0,
         published,
         QStringLiteral("Vok closes for a moment and opens again. Your timer keeps counting. You "
                        "are running 1.0.")},
        {"a copy that cannot replace itself", {}, false, false, 0, published, reason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useAppFolder(c.installable ? installed : QString());
        if (c.tracking)
            model->tracker()->start(
                Project{.serial = QStringLiteral("P26001"), .name = QStringLiteral("Facade")}, {},
                {});
        publish(QStringLiteral("2.0"), c.manifestExtra);
        openCard();
        checkNow();

        ASSERT_TRUE(shows("updateBlock"));
        EXPECT_FALSE(shows("versionRow"));
        EXPECT_EQ(text("updateTitle"), QStringLiteral("Version 2.0 is available"));
        EXPECT_EQ(shows("updateNotes"), c.notes > 0);
        // Checked apart from visibility: a hidden list must be empty too, not still hold the rows
        // of an earlier answer.
        EXPECT_EQ(part<NoteList>("updateNotes")->rowCount(), c.notes);
        EXPECT_EQ(text("published"), c.published);
        EXPECT_EQ(text("installButton"), c.installable ? QStringLiteral("Install and relaunch")
                                                       : QStringLiteral("Download…"));
        EXPECT_EQ(text("installNote"), c.note);
        EXPECT_FALSE(shows("updateError"));
        EXPECT_TRUE(shows("checksAutomatically"));

        if (!c.installable) {
            // The browser gets the package; nothing is installed.
            click("installButton");
            // Must stop the test here, because back() on an empty container is undefined.
            ASSERT_FALSE(computer.workspace->opened.empty());
            EXPECT_EQ(computer.workspace->opened.back(), server.url(kPackagePath));
            EXPECT_FALSE(model->isInstallingUpdate());
        }
        // The next round uses the same model; a timer left running would put "Your timer keeps
        // counting" in its note.
        if (c.tracking)
            run(model->stop());
    }
}

TEST_F(VersionTest, AFailedInstallKeepsTheUpdateOnOfferWithTheReasonUnderIt) {
    publish(QStringLiteral("2.0"));
    // On the package path a 404 is a failure, unlike on the manifest path, where it means that
    // nothing is published.
    server.route(kPackagePath, {404, "", {}, false});
    openCard();
    checkNow();

    click("installButton");
    // The click returns before the download has been answered, so the busy state can be seen here
    // without waiting.
    EXPECT_EQ(text("installButton"), QStringLiteral("Installing…"));
    EXPECT_FALSE(part("installButton")->isEnabled());
    ASSERT_TRUE(settle([&] { return !model->isInstallingUpdate(); }));

    EXPECT_TRUE(shows("updateBlock"));
    EXPECT_TRUE(shows("updateError"));
    // Compared with the model's own message, so the test holds the card to showing that text
    // without fixing its wording.
    EXPECT_EQ(text("updateError"), *model->updateError());
    EXPECT_EQ(text("installButton"), QStringLiteral("Install and relaunch"));
    EXPECT_TRUE(part("installButton")->isEnabled());
}

TEST_F(VersionTest, TheDailyCheckSwitchStopsAndStartsTheAutomaticChecks) {
    publish(QStringLiteral("2.0"));
    openCard();
    EXPECT_TRUE(part<QAbstractButton>("checksAutomatically")->isChecked());

    click("checksAutomatically");
    EXPECT_FALSE(model->settings()->checksForUpdates());
    // Opening the card and switching the checks off must not send a request by themselves.
    EXPECT_EQ(server.hits(kManifestPath), 0);

    // On again: no automatic check has run yet, so one runs at once and its find shows.
    click("checksAutomatically");
    EXPECT_TRUE(model->settings()->checksForUpdates());
    ASSERT_TRUE(settle([&] { return model->availableUpdate().has_value(); }));
    // Exactly one request: switching on starts a single check, not one for the switch and another
    // for the schedule.
    EXPECT_EQ(server.hits(kManifestPath), 1);
    EXPECT_TRUE(shows("updateBlock"));
    EXPECT_TRUE(part<QAbstractButton>("checksAutomatically")->isChecked());
    model->settings()->setChecksForUpdates(false);
    model->startUpdateChecks();
}

TEST(ColophonTest, TheFootnoteCarriesTheYearOfTheClock) {
    // Five past midnight on New Year's Day. Taking off 600 seconds gives 23:55 on December 31,
    // 2026, so the year must come from the instant passed in, in local time.
    const Instant newYearsDay = localTime(2027, 1, 1, 0, 5);
    EXPECT_THAT(ColophonSection::footerText(newYearsDay).toStdString(),
                ::testing::StartsWith("© 2027 "));
    EXPECT_THAT(ColophonSection::footerText(newYearsDay - 600).toStdString(),
                ::testing::StartsWith("© 2026 "));
    EXPECT_TRUE(AppInfo::site().isValid());
    EXPECT_EQ(AppInfo::site().scheme(), QStringLiteral("https"));
}

} // namespace
} // namespace vok
