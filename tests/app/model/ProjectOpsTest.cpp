/*
 * Runs the project operations of an AppModel (adding, updating, archiving, deleting, usage counts
 * and client names) and checks what they return, what the store then holds and what the status
 * says. Each operation is carried to its end with run(), but an add or archive on a sharing
 * computer also leaves a quiet pass behind, which passed() waits for. Sharing tests build two
 * computers over one temporary folder: Anna publishes, and Bert, whose own store starts empty,
 * shows what reached the folder. A computer has to be made a member before its model is made, and
 * its clock is the fixture's VirtualTime.
 */
#include "ModelHarness.h"

#include "AdministrationRegistry.h"
#include "store/SQLiteDatabase.h"
#include "support/Uuid.h"

#include <QDir>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Anna and Bert must use the same id: the list, the current administration and the settings in
// makeMember all hang on it.
const QString kProjectsStudioId = QStringLiteral("studio-1");

class ProjectOpsTest : public ::testing::Test {
protected:
    // Creates the folder before a test can point a computer at it. The assertions are fatal, so a
    // test body does not run without it.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("studio"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    // Makes the studio administration current on a computer and points it at the folder.
    void makeMember(Computer& computer, const QString& machineName, bool sharing = true,
                    bool withFolder = true) {
        // The studio enters the list before it becomes current, so the current id names a listed
        // administration.
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")},
             Administration{.id = kProjectsStudioId, .name = QStringLiteral("Studio")}},
            *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(kProjectsStudioId, *computer.defaults);
        // Settings belong to one administration, so these are opened under the studio's id.
        // Sharing is set last, when the machine name and folder are already in place.
        AppSettings settings(kProjectsStudioId, computer.defaults);
        settings.setMachineName(machineName);
        // Without a folder the path is left unset, not written as an empty string.
        if (withFolder)
            settings.setSharedFolderPath(folder);
        settings.setSharedSyncEnabled(sharing);
    }

    // Leaves isActive at its default; a test that needs an archived project archives it through
    // the store or the model.
    static Project project(const QString& number, const QString& name,
                           const QString& client = QStringLiteral("Acme")) {
        return Project{.serial = number,
                       .name = name,
                       .clientName = client,
                       .updatedAt = Clock::now(),
                       .createdAt = Clock::now()};
    }

    // No status and a status with empty text both read as an empty string here. Tests that must
    // tell them apart compare status() with nullopt.
    static QString statusText(const AppModel& model) {
        return model.status() ? model.status()->text : QString();
    }

    // Waits for the quiet pass an operation left running.
    static bool passed(AppModel& model, Instant after) {
        // Not sharing is also true before a pass has begun, and an earlier pass leaves its own
        // time in lastSharedAt. Only the conditions together show that a pass finished at or after
        // the given moment.
        return settle([&] {
            return !model.isSharing() && model.lastSharedAt() && *model.lastSharedAt() >= after;
        });
    }

    // Jobs of an earlier test's models still hold that test's time, and its end resets the
    // process clock: let them finish before this test pins its own.
    struct Settled {
        Settled() { VirtualTime::drain(); }
    } settled;
    // Members are built in the order they are declared, so this has to stay below settled: the
    // drain must be over before the new clock is made.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    QTemporaryDir root;
    QString folder;
};

// The typed number has spaces, a tab and a small p, yet it meets the stored P-100: the comparison
// trims and ignores case. The message quotes the stored spelling, and an archived project still
// holds its number.
TEST_F(ProjectOpsTest, QuickAddRefusesANumberHeldHereNamingTheStoredProject) {
    struct Case {
        bool active;
        QString text;
    };
    for (const Case& c :
         {Case{true, QStringLiteral("P-100 is already Acme · Harbour. Pick it from the list, or "
                                    "use a different number.")},
          Case{false, QStringLiteral("P-100 is already Acme · Harbour, archived. Pick it from the "
                                     "list, or use a different number.")}}) {
        SCOPED_TRACE(c.text.toStdString());
        // A fresh computer for each case, so that P-100 is added to an empty store both times.
        Computer computer{time};
        auto model = computer.makeModel();
        model->store()->addManualProject(
            project(QStringLiteral("P-100"), QStringLiteral("Harbour")));
        model->store()->setProjectActive(QStringLiteral("P-100"), c.active);

        const auto added = run(
            model->quickAddProject(QStringLiteral("  p-100\t"), QStringLiteral("Dock"), QString()));

        EXPECT_EQ(added, std::nullopt);
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
        EXPECT_EQ(statusText(*model), c.text);
        // Passing true counts archived projects as well, so 1 means that Dock was not stored in
        // either case.
        EXPECT_EQ(model->store()->projects(true).size(), 1);
    }
}

// Covers three inputs on one store: a number with stray whitespace, no number at all, and a name
// that is blank once trimmed.
TEST_F(ProjectOpsTest, QuickAddStoresWhatWasTypedTrimmedAndSaysNothing) {
    Computer computer{time};
    auto model = computer.makeModel();

    const auto added = run(model->quickAddProject(
        QStringLiteral(" q-7 "), QStringLiteral(" Dock\n"), QStringLiteral(" Vos ")));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->serial, QStringLiteral("q-7"));
    EXPECT_EQ(added->name, QStringLiteral("Dock"));
    EXPECT_EQ(added->clientName, QStringLiteral("Vos"));
    EXPECT_TRUE(added->isActive);
    // The number keeps its typed small q, but a lookup with a capital Q finds it.
    EXPECT_EQ(model->store()->project(QStringLiteral("Q-7")), added);
    // The test asks for no reload: quickAddProject itself has to bring both the model's list and
    // the tracker's list up to date.
    EXPECT_EQ(model->allProjects(), QList<Project>{*added});
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_TRUE(std::any_of(model->tracker()->projects().begin(),
                            model->tracker()->projects().end(),
                            [](const Project& p) { return p.serial == u"q-7"; }));

    const auto unnumbered =
        run(model->quickAddProject(QString(), QStringLiteral("Shed"), QString()));
    ASSERT_TRUE(unnumbered);
    // A project added without a number still needs a serial, so it gets one marked with the LOCAL:
    // prefix.
    EXPECT_TRUE(unnumbered->serial.startsWith(u"LOCAL:"));

    // A blank name adds nothing and raises no message, so the store stays at two projects: q-7 and
    // the unnumbered Shed.
    EXPECT_EQ(run(model->quickAddProject(QStringLiteral("Q-8"), QStringLiteral(" \t "), {})),
              std::nullopt);
    EXPECT_EQ(model->store()->projects(true).size(), 2);
    EXPECT_EQ(model->status(), std::nullopt);
}

// P-7 is in Anna's store and the shared folder but not in Bert's store, so a refusal on his side
// can only come from what she published.
TEST_F(ProjectOpsTest, QuickAddRefusesANumberOnlyAnotherComputerPublished) {
    Computer anna{time};
    makeMember(anna, QStringLiteral("Anna"));
    auto annas = anna.makeModel();
    annas->store()->addManualProject(project(QStringLiteral("P-7"), QStringLiteral("Quay")));
    // The project went straight into the store, so the test runs the pass itself. The check on
    // lastSharedAt makes sure there is something to collide with before Bert's cases start.
    run(annas->shareNow(true, false));
    ASSERT_TRUE(annas->lastSharedAt());

    struct Case {
        const char* name;
        bool sharing;
        bool withFolder;
        bool refused;
    };
    // Bert is refused only with sharing on and a folder set. If either is lacking, the same number
    // is accepted although Anna holds it.
    for (const Case& c :
         {Case{"sharing", true, true, true}, Case{"sharing off", false, true, false},
          Case{"no studio folder", true, false, false}}) {
        SCOPED_TRACE(c.name);
        Computer bert{time};
        makeMember(bert, QStringLiteral("Bert"), c.sharing, c.withFolder);
        auto berts = bert.makeModel();

        const auto added =
            run(berts->quickAddProject(QStringLiteral("p-7"), QStringLiteral("Pier"), {}));

        EXPECT_EQ(added.has_value(), !c.refused);
        EXPECT_EQ(statusText(*berts),
                  c.refused ? QStringLiteral("P-7 is already Acme · Quay. Pick it from the list, "
                                             "or use a different number.")
                            : QString());
    }
}

TEST_F(ProjectOpsTest, QuickAddPublishesTheNewProjectOnAQuietPass) {
    Computer anna{time};
    makeMember(anna, QStringLiteral("Anna"));
    auto annas = anna.makeModel();

    ASSERT_TRUE(run(annas->quickAddProject(QStringLiteral("P-9"), QStringLiteral("Lock"), {})));
    // The add returns without waiting for its pass. The clock has not moved since, so a pass
    // stamped with this very moment has to count, which is why passed() accepts equality.
    ASSERT_TRUE(passed(*annas, time->now()));
    EXPECT_EQ(annas->status(), std::nullopt);

    Computer bert{time};
    makeMember(bert, QStringLiteral("Bert"));
    auto berts = bert.makeModel();
    // Bert never stored P-9 himself, so finding it proves that the pass wrote it to the folder.
    const auto published = run(berts->projectHolding(QStringLiteral("P-9")));
    ASSERT_TRUE(published);
    EXPECT_EQ(published->name, QStringLiteral("Lock"));
}

TEST_F(ProjectOpsTest, ArchivingAndPuttingBackTellTheTrackerAndStartAQuietPass) {
    Computer anna{time};
    makeMember(anna, QStringLiteral("Anna"));
    auto annas = anna.makeModel();
    const Project quay = project(QStringLiteral("P-7"), QStringLiteral("Quay"));
    annas->store()->addManualProject(quay);
    // The tracker does not learn of a direct store write by itself, so it is reloaded to start
    // with Quay in the picker.
    annas->tracker()->reload();
    Computer bert{time};
    makeMember(bert, QStringLiteral("Bert"));
    auto berts = bert.makeModel();

    struct Case {
        bool isActive;
        QString text;
        qsizetype inPicker;
    };
    for (const Case& c : {Case{false, QStringLiteral("Archived Quay."), 0},
                          Case{true, QStringLiteral("Quay is back in the picker."), 1}}) {
        SCOPED_TRACE(c.text.toStdString());
        // Moves the clock past the previous case's pass. With a start at T, the first pass is
        // stamped T+60 and the second case waits for T+120, so the old stamp cannot satisfy it.
        time->advance(60);
        // The same quay object serves both cases; the wanted state comes from the second argument,
        // not from the object's own isActive.
        run(annas->setProjectActive(quay, c.isActive));

        EXPECT_EQ(annas->status()->kind, StatusMessage::Kind::success);
        EXPECT_EQ(statusText(*annas), c.text);
        EXPECT_EQ(annas->tracker()->projects().size(), c.inPicker);
        ASSERT_TRUE(passed(*annas, time->now()));
        // Quiet: the pass leaves the message alone.
        EXPECT_EQ(statusText(*annas), c.text);
        // An archived project is still published and found by number, with isActive false, so its
        // number stays taken for the other computer.
        const auto published = run(berts->projectHolding(QStringLiteral("P-7")));
        ASSERT_TRUE(published);
        EXPECT_EQ(published->isActive, c.isActive);
    }
}

TEST_F(ProjectOpsTest, AFailedStoreWriteShowsOnlyItsDescription) {
    Computer computer{time};
    auto model = computer.makeModel();
    const Project harbour = project(QStringLiteral("P-100"), QStringLiteral("Harbour"));
    model->store()->addManualProject(harbour);

    // Passing the project's own number again is not a clash: the update goes through and changes
    // only the name.
    run(model->updateProject(harbour, QStringLiteral("Haven"), QStringLiteral("Acme"),
                             QStringLiteral("P-100")));
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(statusText(*model), QStringLiteral("Updated Haven."));
    EXPECT_EQ(model->store()->project(QStringLiteral("P-100"))->name, QStringLiteral("Haven"));

    {
        // A second connection to the same file plants a trigger that aborts every update of a
        // projects row with a known message. Reads still work, so the stored row can be checked
        // afterwards.
        SQLiteDatabase raw(model->store()->filePath());
        raw.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON projects BEGIN "
                                   "SELECT RAISE(ABORT, 'disk is full'); END;"));
    }
    run(model->updateProject(harbour, QStringLiteral("Basin"), QString(), QStringLiteral("P-100")));
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_THAT(statusText(*model).toStdString(), HasSubstr("disk is full"));
    // The aborted statement leaves the row as the first update made it: Haven, neither Basin nor
    // the Harbour that the passed object still carries.
    EXPECT_EQ(model->store()->project(QStringLiteral("P-100"))->name, QStringLiteral("Haven"));

    // Archiving also updates the row, so the same trigger stops it and the project stays active.
    run(model->setProjectActive(harbour, false));
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_TRUE(model->store()->project(QStringLiteral("P-100"))->isActive);
}

TEST_F(ProjectOpsTest, DeletingAProjectKeepsItsSessions) {
    Computer computer{time};
    auto model = computer.makeModel();
    const Project harbour = project(QStringLiteral("P-100"), QStringLiteral("Harbour"));
    model->store()->addManualProject(harbour);
    model->tracker()->start(harbour, {}, {});
    time->advance(600);
    // The session has to be stopped before the delete, so that a finished entry is what must
    // survive.
    model->tracker()->stop();

    run(model->deleteProject(harbour));

    EXPECT_TRUE(model->store()->projects(true).isEmpty());
    EXPECT_TRUE(model->tracker()->projects().isEmpty());
    const QList<TimeEntry> sessions = model->store()->recentEntries(10);
    ASSERT_EQ(sessions.size(), 1);
    // The entry carries its own copy of the number and name, so it stays readable once the project
    // row is gone.
    EXPECT_EQ(sessions.first().projectSerial, QStringLiteral("P-100"));
    EXPECT_EQ(sessions.first().projectName, QStringLiteral("Harbour"));
    EXPECT_EQ(model->status(), std::nullopt);
}

TEST_F(ProjectOpsTest, UsageCountsLiveProjectSessionsWithTheRunningOneUpToNow) {
    Computer computer{time};
    auto model = computer.makeModel();
    // Writes a finished session straight to the store with a chosen start, which the tracker could
    // not do without moving the clock. It returns the entry so that its id can be used for
    // deleting.
    const auto save = [&](const QString& number, Instant start, double seconds, bool internal) {
        const TimeEntry entry{.id = newUuidString(),
                              .machineName = QStringLiteral("desk"),
                              .startedAt = start,
                              .endedAt = start + seconds,
                              .projectSerial = number,
                              .projectName = QStringLiteral("Work"),
                              .isInternal = internal,
                              .createdAt = start,
                              .updatedAt = start};
        model->store()->save(entry);
        return entry;
    };
    const Instant now = time->now();
    // Of these three only the P-1 session may count: the second is internal and has no number, and
    // the third is deleted right after it is saved.
    save(QStringLiteral("P-1"), now - 7200, 3600, false);
    save(QString(), now - 9000, 600, true);
    const TimeEntry deleted = save(QStringLiteral("P-2"), now - 9000, 600, false);
    model->store()->deleteEntry(deleted.id);
    model->tracker()->start(project(QStringLiteral("P-1"), QStringLiteral("Work")), {}, {});
    time->advance(1800);

    const auto usage = run(model->projectUsage());

    ASSERT_TRUE(usage);
    ASSERT_EQ(usage->size(), 1);
    // The saved session gives 3600 seconds and the running one 1800 up to the moment of asking,
    // 5400 in two sessions. lastTracked is the start of the running session, since now was read
    // before the clock advanced.
    EXPECT_EQ(usage->value(QStringLiteral("P-1")),
              (ProjectUsage{.sessions = 2, .total = 3600 + 1800, .lastTracked = now}));
}

TEST_F(ProjectOpsTest, KnownClientsGivesOneSpellingPerClient) {
    Computer computer{time};
    auto model = computer.makeModel();
    int n = 0;
    for (const char* client : {"Acme", "acme ", "Acme", "ACME", "Vos"})
        model->store()->addManualProject(project(QStringLiteral("P-%1").arg(++n),
                                                 QStringLiteral("Work"), QLatin1String(client)));
    // P-5 is the only project of Vos, so archiving it shows that clients of archived projects are
    // still offered.
    model->store()->setProjectActive(QStringLiteral("P-5"), false);

    // Spellings that differ only in case or outer spaces are one client. Acme is both the first
    // stored and the most frequent spelling here.
    EXPECT_THAT(run(model->knownClients()), ElementsAre("Acme", "Vos"));
}

} // namespace
