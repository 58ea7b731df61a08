/*
 * These tests drive an AppModel through checking for, finding and installing an update, against a
 * local HTTPS server and a virtual clock. The fixture lays out an installed 1.0 app and a 2.0
 * source app in a temporary folder, and its helpers decide what the server answers for the
 * manifest and the package. A test sets those answers first, then calls the model, runs the
 * returned task to its end and looks at the model's state, the server's hit counts and the fake
 * relauncher. The tests of the daily loop move the clock by hand and wait for the loop to sleep
 * again before they look.
 */
#include "ModelHarness.h"

#include "update/CodeSignature.h"
#include "update/PackageArchive.h"
#include "update/TestHttpsServer.h"
#include "update/TestPackages.h"

#include <QDir>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;
using vok::test::makeApp;
using vok::test::TestHttpsServer;

namespace {

const QString kManifestPath = QStringLiteral("/latest.json");
const QString kPackagePath = QStringLiteral("/Vok-2.0.tar.xz");

class UpdatesTest : public ::testing::Test {
public:
    // The folders come before the model, which is given their paths. Nothing is published here, so
    // each test has to set the server's answers itself.
    void SetUp() override {
        installed = root.filePath(QStringLiteral("Applications/Vok.app"));
        source = root.filePath(QStringLiteral("source/Vok.app"));
        QDir().mkpath(root.filePath(QStringLiteral("tmp")));
        makeApp(installed, QStringLiteral("1.0"));
        makeApp(source, QStringLiteral("2.0"));
        model = makeModel();
    }

    // The model trusts only the public half of the fixture's key, the same key publishPackage
    // signs with, so a package signed by that helper matches.
    std::unique_ptr<AppModel> makeModel() {
        Desktop desktop = computer.desktop();
        // Put in place of the desktop's own relauncher, so that the tests can make a relaunch fail
        // and count the quits.
        desktop.relauncher = relauncher;
        auto made = std::make_unique<AppModel>(computer.defaults, desktop, computer.dataFolder);
        made->setUpdateSource({.server = {QStringLiteral("127.0.0.1"),
                                          server.url(kManifestPath),
                                          {QStringLiteral("127.0.0.1")}},
                               .session = TestHttpsServer::session(),
                               .trustedKeys = QList<QByteArray>{ed25519PublicKey(key)},
                               .temporaryFolder = root.filePath(QStringLiteral("tmp")),
                               .appFolder = installed});
        return made;
    }

    // Calling it again replaces the earlier answer, which is how the loop test turns a 2.0
    // manifest into a 1.0 one. Both values go into one arg call, so a percent sign in the first
    // cannot be taken for a place marker of the second.
    void publishManifest(const QString& version) {
        server.route(
            kManifestPath,
            {200,
             QStringLiteral(R"({"version":"%1","url":"%2","publishedAt":"2026-03-01T09:00:00Z"})")
                 .arg(version, server.url(kPackagePath).toString())
                 .toUtf8(),
             {},
             false});
    }
    void answerManifest(int status) { server.route(kManifestPath, {status, "gone", {}, false}); }

    // The signed 2.0 app, packed as the maker packs it.
    void publishPackage() {
        // Signing comes before packing, so that the archive holds the signed folder.
        signFolder(source, UpdateInstaller::bundleIdentifier(), UpdateInstaller::teamID(), key);
        const QString package = root.filePath(QStringLiteral("package.tar.xz"));
        writePackage(source, package);
        server.route(kPackagePath, {200, vok::test::readFile(package), {}, false});
    }

    // Builds by hand the update a check would have found, so the install tests need no manifest.
    // Each call gives an equal value, which lets a test compare the model's update with a fresh
    // one.
    UpdateChecker::Available update() const {
        const QUrl package = server.url(kPackagePath);
        return {UpdateManifest{QStringLiteral("2.0"), package.toString(), 0, std::nullopt,
                               std::nullopt},
                package};
    }

    // The loop is asleep until its next wake.
    bool loopAsleep() {
        // Exactly one: a second loop left running after a restart would make two pending sleeps
        // and fail the wait.
        return settle([&] { return time->pendingSleeps() == 1; });
    }

    QTemporaryDir root;
    QString installed;
    QString source;
    QByteArray key = vok::test::newEd25519PrivateKey();
    TestHttpsServer server;
    // Members are built in this order and destroyed in reverse: the clock must exist before the
    // computer that takes it, and the model, declared last, goes before everything it uses.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::shared_ptr<FakeRelauncher> relauncher = std::make_shared<FakeRelauncher>();
    std::unique_ptr<AppModel> model;
};

TEST_F(UpdatesTest, TheRunningVersionIsTheInstalledAppFolders) {
    EXPECT_EQ(model->currentVersion(), QStringLiteral("1.0"));
    // The version is a number here, not a string, and reads as 0. The same model gives the new
    // answer, so the file is read again on each call.
    vok::test::writeFile(installed + QStringLiteral("/Info.json"),
                         R"({"CFBundleShortVersionString":3})");
    EXPECT_EQ(model->currentVersion(), QStringLiteral("0"));

    // Run from a build tree there is no app folder: the build's own version.
    AppModel::UpdateSource bare;
    model->setUpdateSource(bare);
    EXPECT_EQ(model->appFolder(), std::nullopt);
    EXPECT_EQ(model->currentVersion(), QStringLiteral(VOK_VERSION));
}

// One server answer and what the model should show after a check by hand. The answer takes the
// fixture as an argument, so the lambdas in the table need no capture.
struct CheckCase {
    const char* name;
    std::function<void(UpdatesTest&)> answer;
    std::optional<QString> version; // of the available update
    bool checked;                   // checkedForUpdateAt set
    std::optional<QString> error;
};

TEST_F(UpdatesTest, AManualCheckShowsWhatItFound) {
    // A 404 counts as a completed check that found nothing, while a 500 is an error and leaves the
    // time of the check unset.
    const std::vector<CheckCase> cases = {
        {"newer", [](UpdatesTest& t) { t.publishManifest(QStringLiteral("2.0")); },
         QStringLiteral("2.0"), true, std::nullopt},
        {"the same", [](UpdatesTest& t) { t.publishManifest(QStringLiteral("1.0")); }, std::nullopt,
         true, std::nullopt},
        {"none published", [](UpdatesTest& t) { t.answerManifest(404); }, std::nullopt, true,
         std::nullopt},
        {"a failing server", [](UpdatesTest& t) { t.answerManifest(500); }, std::nullopt, false,
         QStringLiteral("Could not reach 127.0.0.1. It answered 500.")},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // What an earlier check showed is cleared as soon as this one starts.
        model->setAvailableUpdate(update());
        model->setUpdateError(QStringLiteral("earlier"));
        // A minute before the clock's time, so a leftover value cannot pass for the time of the
        // new check.
        model->setCheckedForUpdateAt(kWednesdayMorning - 60);
        c.answer(*this);

        // The call does its first part before it returns: the flag is up and the old results are
        // gone although the task has not been run yet.
        auto checking = model->checkForUpdate();
        EXPECT_TRUE(model->isCheckingForUpdate());
        EXPECT_EQ(model->availableUpdate(), std::nullopt);
        EXPECT_EQ(model->updateError(), std::nullopt);
        EXPECT_EQ(model->checkedForUpdateAt(), std::nullopt);
        run(std::move(checking));

        EXPECT_FALSE(model->isCheckingForUpdate());
        EXPECT_EQ(model->availableUpdate()
                      ? std::optional(model->availableUpdate()->manifest.version)
                      : std::nullopt,
                  c.version);
        EXPECT_EQ(model->checkedForUpdateAt(),
                  c.checked ? std::optional<Instant>(kWednesdayMorning) : std::nullopt);
        EXPECT_EQ(model->updateError(), c.error);
    }
}

TEST_F(UpdatesTest, AManualCheckWhileOneRunsDoesNothing) {
    publishManifest(QStringLiteral("2.0"));
    auto first = model->checkForUpdate();
    // The second task ends while the first is still under way, and must not lower the flag the
    // first one raised.
    run(model->checkForUpdate());
    EXPECT_TRUE(model->isCheckingForUpdate());
    run(std::move(first));
    EXPECT_EQ(server.hits(kManifestPath), 1);
    EXPECT_TRUE(model->availableUpdate());
}

TEST_F(UpdatesTest, TheLoopChecksOncePerDay) {
    publishManifest(QStringLiteral("2.0"));
    model->startUpdateChecks();
    ASSERT_TRUE(loopAsleep());
    EXPECT_EQ(server.hits(kManifestPath), 1);
    ASSERT_TRUE(model->availableUpdate());
    EXPECT_EQ(model->checkedForUpdateAt(), kWednesdayMorning);
    // The automatic check is not the check by hand.
    EXPECT_FALSE(model->isCheckingForUpdate());

    // Hourly wakes through the day, and a restart of the loop, check nothing.
    for (int hour = 1; hour < 24; ++hour) {
        time->advance(3600);
        ASSERT_TRUE(loopAsleep());
    }
    model->startUpdateChecks();
    ASSERT_TRUE(loopAsleep());
    EXPECT_EQ(server.hits(kManifestPath), 1);

    // A day after the last check: nothing newer now, and the old find goes.
    publishManifest(QStringLiteral("1.0"));
    // The 24th hour makes it exactly 86400 seconds, which is already enough for a check.
    time->advance(3600);
    ASSERT_TRUE(loopAsleep());
    EXPECT_EQ(server.hits(kManifestPath), 2);
    EXPECT_EQ(model->availableUpdate(), std::nullopt);
    EXPECT_EQ(model->checkedForUpdateAt(), kWednesdayMorning + 24 * 3600);
}

TEST_F(UpdatesTest, AFailedAutomaticCheckShowsNothingAndIsTriedAtTheNextWake) {
    answerManifest(500);
    model->startUpdateChecks();
    ASSERT_TRUE(loopAsleep());
    EXPECT_EQ(server.hits(kManifestPath), 1);
    EXPECT_EQ(model->updateError(), std::nullopt);
    // With no check time recorded the check stays due, so the next hourly wake tries again instead
    // of waiting a day.
    EXPECT_EQ(model->checkedForUpdateAt(), std::nullopt);

    time->advance(3600);
    ASSERT_TRUE(loopAsleep());
    EXPECT_EQ(server.hits(kManifestPath), 2);
}

TEST_F(UpdatesTest, ACheckDueWhileAnInstallRunsWaitsForTheNextWake) {
    publishManifest(QStringLiteral("2.0"));
    model->setIsInstallingUpdate(true);
    model->startUpdateChecks();
    ASSERT_TRUE(loopAsleep());
    // The loop woke and went back to sleep without asking the server; the check is put off, not
    // dropped.
    EXPECT_EQ(server.hits(kManifestPath), 0);

    model->setIsInstallingUpdate(false);
    time->advance(3600);
    ASSERT_TRUE(loopAsleep());
    EXPECT_EQ(server.hits(kManifestPath), 1);
}

TEST_F(UpdatesTest, TurningChecksOffStopsTheLoopAndKeepsWhatWasFound) {
    publishManifest(QStringLiteral("2.0"));
    model->startUpdateChecks();
    ASSERT_TRUE(loopAsleep());
    model->settings()->setChecksForUpdates(false);
    // Starting again with the setting off ends the running loop and begins no other, so no sleep
    // is left pending.
    model->startUpdateChecks();
    EXPECT_EQ(time->pendingSleeps(), 0);
    EXPECT_TRUE(model->availableUpdate());
}

TEST_F(UpdatesTest, RevealingHandsThePackageToTheBrowser) {
    // Without an available update there is nothing to open, and the call does nothing.
    model->revealUpdate();
    EXPECT_TRUE(computer.workspace->opened.empty());
    model->setAvailableUpdate(update());
    model->revealUpdate();
    EXPECT_THAT(computer.workspace->opened, ::testing::ElementsAre(update().package));
}

TEST_F(UpdatesTest, InstallingWithNothingAvailableDoesNothing) {
    publishPackage();
    run(model->installUpdate());
    EXPECT_FALSE(model->isInstallingUpdate());
    // The package is published, so an install that went ahead would show up as a hit.
    EXPECT_EQ(server.totalHits(), 0);
    EXPECT_TRUE(relauncher->relaunched.empty());
}

TEST_F(UpdatesTest, AnInstallPutsTheNewVersionInPlaceAndRelaunchesIt) {
    publishPackage();
    model->setAvailableUpdate(update());
    model->setUpdateError(QStringLiteral("earlier"));

    auto installing = model->installUpdate();
    EXPECT_TRUE(model->isInstallingUpdate());
    EXPECT_EQ(model->updateError(), std::nullopt);
    // A second install meanwhile does nothing.
    run(model->installUpdate());
    run(std::move(installing));

    // One download for two calls: the second returned while the first was running.
    EXPECT_EQ(server.hits(kPackagePath), 1);
    EXPECT_EQ(vok::test::readFile(installed + QStringLiteral("/bin/vok")),
              "#!/bin/sh\necho Vok 2.0\n");
    // The version comes from the folder on disk, so the model that did the install already reports
    // 2.0.
    EXPECT_EQ(model->currentVersion(), QStringLiteral("2.0"));
    EXPECT_THAT(relauncher->relaunched,
                ::testing::ElementsAre(QDir(installed).filePath(QStringLiteral("bin/vok"))));
    EXPECT_EQ(relauncher->quits, 1);
    EXPECT_FALSE(model->isInstallingUpdate());
    EXPECT_EQ(model->updateError(), std::nullopt);
}

TEST_F(UpdatesTest, ARelaunchThatCannotStartAsksTheUserToReopen) {
    publishPackage();
    // The new version is in place but cannot be started, so the app must not quit; the request to
    // reopen it is shown through updateError.
    relauncher->starts = false;
    model->setAvailableUpdate(update());
    run(model->installUpdate());
    EXPECT_EQ(relauncher->quits, 0);
    EXPECT_FALSE(model->isInstallingUpdate());
    EXPECT_EQ(model->updateError(),
              QStringLiteral("Installed. Quit Vok and open it again to start the new version."));
}

TEST_F(UpdatesTest, AFailedInstallKeepsTheUpdateToTryAgain) {
    // For the package a 404 is a failure, unlike for the manifest.
    server.route(kPackagePath, {404, "gone", {}, false});
    model->setAvailableUpdate(update());
    run(model->installUpdate());
    EXPECT_EQ(model->updateError(),
              QStringLiteral("The download did not finish. 127.0.0.1 answered 404."));
    EXPECT_EQ(model->availableUpdate(), update());
    EXPECT_FALSE(model->isInstallingUpdate());
    EXPECT_TRUE(relauncher->relaunched.empty());
    // The installed app is still the old one, since the download failed before anything was
    // replaced.
    EXPECT_EQ(vok::test::readFile(installed + QStringLiteral("/bin/vok")),
              "#!/bin/sh\necho Vok 1.0\n");
}

} // namespace
