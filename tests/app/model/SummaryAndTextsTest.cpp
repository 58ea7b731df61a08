/*
 * Checks smaller answers of the model: the personal summary, which administration an invitation
 * belongs to, which drive addresses are opened, which database is revealed and when observers are
 * told of a change. Each test builds its model from the fixture's computer, and where stored
 * administrations matter they are written before the model is made. The effects on the desktop are
 * read from the computer's workspace, which records the drives and files it was asked to open.
 */
#include "ModelHarness.h"

#include "AdministrationRegistry.h"
#include "support/Uuid.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

// The order of the members matters, since they are initialised as declared: first the leftover
// jobs are drained, then the clock is made, then the computer that uses it.
class SummaryAndTextsTest : public ::testing::Test {
protected:
    // Jobs of an earlier test's models still hold that test's time, and its end resets the
    // process clock: let them finish before this test pins its own.
    struct Settled {
        Settled() { VirtualTime::drain(); }
    } settled;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
};

TEST_F(SummaryAndTextsTest, TheSummaryCountsLiveSessionsWithTheRunningOneUpToNow) {
    auto model = computer.makeModel();
    // With no sessions at all the summary equals a default one, so there is no start date either.
    EXPECT_EQ(run(model->personalSummary()), PersonalSummary{});

    const Instant now = time->now();
    // Returns the entry so that a caller can use its new id, as the deletion below does.
    const auto save = [&](Instant start, double seconds) {
        const TimeEntry entry{.id = newUuidString(),
                              .machineName = QStringLiteral("desk"),
                              .startedAt = start,
                              .endedAt = start + seconds,
                              .projectName = QStringLiteral("Admin"),
                              .isInternal = true,
                              .createdAt = start,
                              .updatedAt = start};
        model->store()->save(entry);
        return entry;
    };
    save(now - 86400, 3600);
    // Saved and deleted at once. It is older than the other sessions, so if it still counted, the
    // summary would start five days back and not one.
    model->store()->deleteEntry(save(now - 5 * 86400, 600).id);
    // Left running, so its length comes from the clock: the 900 seconds advanced next.
    model->tracker()->startInternal(QStringLiteral("Mail"), {}, {});
    time->advance(900);

    EXPECT_EQ(run(model->personalSummary()),
              (PersonalSummary{.sessions = 2, .total = 3600 + 900, .since = now - 86400}));
}

TEST_F(SummaryAndTextsTest, AnInvitationFindsTheAdministrationUsingItsFolderHere) {
    QTemporaryDir here;
    const QString mountPoint = here.filePath(QStringLiteral("volumes/nas"));
    const QString mounted = mountPoint + QStringLiteral("/projects/studio");
    ASSERT_TRUE(QDir().mkpath(mounted));
    const QString elsewhere = here.filePath(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));

    // Three candidates: one whose folder lies on the mounted share, one whose path exists just as
    // text, and the built-in one, which must not be offered as an answer.
    AdministrationRegistry::saveAdministrations(
        {Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")},
         Administration{.id = QStringLiteral("nas"), .name = QStringLiteral("Mounted")},
         Administration{.id = QStringLiteral("typed"), .name = QStringLiteral("Typed")}},
        *computer.defaults);
    AppSettings(QStringLiteral("nas"), computer.defaults).setSharedFolderPath(mounted);
    AppSettings(QStringLiteral("typed"), computer.defaults)
        .setSharedFolderPath(QStringLiteral("/Volumes/studio"));
    AppSettings(QStringLiteral("default"), computer.defaults).setSharedFolderPath(elsewhere);
    auto model = computer.makeModel();
    const QString volumes = here.filePath(QStringLiteral("volumes"));
    // Captures copies because the model calls this later. The share //nas/share sits at
    // volumes/nas, so projects/studio within it is the folder of "nas".
    model->setVolumes([mountPoint, volumes] {
        return Volumes({{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")},
                        {mountPoint, QStringLiteral("cifs"), QStringLiteral("//nas/share")}},
                       {volumes}, QString());
    });

    struct Case {
        const char* name;
        QString folderPath;
        std::optional<QString> address;
        std::optional<QString> answer;
    };
    // The first case is found through the mount, although the paths differ as text. In the second
    // the share is not mounted, so the path is compared as written. The third matches just the
    // built-in books and the fourth matches nothing, so both give no answer.
    for (const Case& c : {
             Case{"mounted here under another path",
                  QStringLiteral("/Volumes/share/projects/studio"),
                  QStringLiteral("smb://nas/share"), QStringLiteral("nas")},
             Case{"not here, matched as written", QStringLiteral("/Volumes/studio"),
                  QStringLiteral("smb://other/share"), QStringLiteral("typed")},
             Case{"only the built-in one uses it", elsewhere, std::nullopt, std::nullopt},
             Case{"no one uses it", QStringLiteral("/Volumes/none"), std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        StudioInvite invite;
        invite.folderPath = c.folderPath;
        invite.volumeAddress = c.address;
        // The same for all cases. It matters where the address is that of a mounted share, as it
        // is then added to the mount point.
        invite.pathInVolume = QStringLiteral("projects/studio");
        const auto found = run(model->administration(invite));
        // Compares ids, with an empty optional for no match, so found and not found go through one
        // check.
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.answer);
    }
}

TEST_F(SummaryAndTextsTest, OnlyANetworkDriveAddressIsConnected) {
    auto model = computer.makeModel();
    struct Case {
        std::optional<QString> address;
        bool connects;
    };
    // Covers plain paths, file addresses, a malformed address and no address at all besides the
    // network schemes. None of those may reach the workspace.
    for (const Case& c :
         {Case{QStringLiteral("smb://nas/studio"), true},
          Case{QStringLiteral("AFP://nas/studio"), true},
          Case{QStringLiteral("nfs://nas/export"), true},
          Case{QStringLiteral("cifs://nas/studio"), true},
          Case{QStringLiteral("https://nas/studio"), false},
          Case{QStringLiteral("file:///srv/studio"), false},
          Case{QStringLiteral("/srv/studio"), false},
          Case{QStringLiteral("smb://nas/stu dio%"), false}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(c.address.value_or(QStringLiteral("none")).toStdString());
        // The computer is shared by the cases, so drives recorded by the one before have to go
        // first.
        computer.workspace->drives.clear();
        StudioInvite invite;
        invite.volumeAddress = c.address;
        model->connectDrive(invite);
        ASSERT_EQ(computer.workspace->drives.size(), c.connects ? 1u : 0u);
        if (c.connects) {
            // Both sides are parsed by QUrl, which lowercases the scheme, so the AFP case compares
            // equal.
            EXPECT_EQ(computer.workspace->drives.front(), QUrl(*c.address));
        }
    }
}

TEST_F(SummaryAndTextsTest, TheDatabaseShownIsTheBuiltInOneOnceItExists) {
    AdministrationRegistry::saveAdministrations(
        {Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")},
         Administration{.id = QStringLiteral("other"), .name = QStringLiteral("Other")}},
        *computer.defaults);
    // Another administration is open on purpose, to show that the database revealed is the
    // built-in one and not that of the open books.
    AdministrationRegistry::setCurrentAdministration(QStringLiteral("other"), *computer.defaults);
    auto model = computer.makeModel();

    // The built-in database does not exist yet, so nothing is shown; opening the other books must
    // not have created it.
    model->revealDatabase();
    EXPECT_TRUE(computer.workspace->revealed.empty());

    const QString builtIn = EntryStore::url(QStringLiteral("default"), computer.dataFolder);
    // Opening a store creates the file, and the temporary is destroyed at once. The braces matter:
    // with parentheses this line would declare a new variable named builtIn.
    EntryStore{builtIn};
    model->revealDatabase();
    EXPECT_EQ(computer.workspace->revealed, std::vector<QString>{builtIn});
}

// Observers hear of a write only when it changes what they show.
TEST_F(SummaryAndTextsTest, EqualWritesAreNotAnnounced) {
    auto model = computer.makeModel();
    auto statuses = countSignal(*model, &AppModel::statusChanged);
    auto results = countSignal(*model, &AppModel::searchResultsChanged);
    auto periods = countSignal(*model, &AppModel::studioPeriodChanged);

    StatusMessage shown = StatusMessage::info(QStringLiteral("Deleted 1 session."));
    model->setStatus(shown);
    // Just the text differs, and the count still stays at one. A copy of a message therefore
    // counts as the same message, whatever its text says.
    shown.text = QStringLiteral("Something else.");
    model->setStatus(shown);
    EXPECT_EQ(*statuses, 1);

    const QList<TimeEntry> found{TimeEntry{.id = newUuidString(), .startedAt = time->now()}};
    model->setSearchResults(found);
    // A separate list with equal contents, so the comparison has to go by value.
    model->setSearchResults(QList<TimeEntry>(found));
    EXPECT_EQ(*results, 1);

    const TimesheetPeriod month(TimesheetPeriod::Kind::month, time->now(),
                                TimesheetPeriod::calendar());
    model->setStudioPeriod(month);
    // One day later but still meant to lie in the same month, so both give the same period and the
    // second write is silent.
    model->setStudioPeriod(TimesheetPeriod(TimesheetPeriod::Kind::month, time->now() + 86400,
                                           TimesheetPeriod::calendar()));
    EXPECT_EQ(*periods, 1);
}

} // namespace
