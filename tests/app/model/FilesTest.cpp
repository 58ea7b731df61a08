/*
 * Covers the .vok files that carry hours or an invitation between computers: writing an archive
 * with exportHours, and taking a file in with receiveInvite. A file taken in is read on a worker
 * and ends as an error, a pending invitation, or a pending archive with an import plan, which
 * applyImport then adds to the store. Much of it is about timing: a newer file replaces one still
 * being read or planned, and a plan made for other books is made again. Tests hold the workers
 * back or wait for them to go idle, so that these overlaps happen on purpose and late results get
 * their chance to show.
 */
#include "Fixtures.h"
#include "FullDisk.h"
#include "ModelHarness.h"

#include "AdministrationRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {
// Stands for a switch of administration: the open books' generation moves on.
struct FilesTestAccess {
    // Moves the counter and nothing else. The store stays the same, so whatever a test sees
    // afterwards comes from the generation alone.
    static void openOtherBooks(AppModel& model) { ++model.m_openBooks; }
};
} // namespace vok

using namespace vok;
using namespace vok::testing;

namespace {

// Written in upper case, the same form the generated ids below are brought to. The two differ in
// their last two digits, so a test can tell the finished session from the running one.
const QString kSessionId = QStringLiteral("6A0D3C1E-2B4F-4C5D-8E9F-0A1B2C3D4E5F");
const QString kRunningId = QStringLiteral("6A0D3C1E-2B4F-4C5D-8E9F-0A1B2C3D4E60");

// The serial, name and client are repeated in finishedSession, so the session refers to this
// project when both travel in one archive.
Project facade() {
    return Project{.serial = QStringLiteral("2026-014"),
                   .name = QStringLiteral("Facade"),
                   .clientName = QStringLiteral("Acme"),
                   .updatedAt = kWednesdayMorning - 86400,
                   .createdAt = kWednesdayMorning - 86400};
}

// A finished session of 90 minutes on the facade, ended an hour ago.
TimeEntry finishedSession() {
    // With the clock at 10:00 UTC this runs from 07:30 to 09:00. Its machine name differs from the
    // names used by importing computers, which makes a change of name on import visible.
    return TimeEntry{.id = kSessionId,
                     .machineName = QStringLiteral("Studio PC"),
                     .startedAt = kWednesdayMorning - 3600 - 5400,
                     .endedAt = kWednesdayMorning - 3600,
                     .projectSerial = QStringLiteral("2026-014"),
                     .projectName = QStringLiteral("Facade"),
                     .clientName = QStringLiteral("Acme"),
                     .createdAt = kWednesdayMorning - 3600,
                     .updatedAt = kWednesdayMorning - 3600};
}

// Reports failure both when the file cannot be opened and when fewer bytes were accepted than
// given. The file is closed on return, so the model can read it straight afterwards.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The smallest useful archive: one project and one finished session. Plans made from it in an
// empty store count one new session, which tells them apart from plans of the larger archives.
QByteArray archiveBytes() {
    return HoursArchive(QStringLiteral("Studio"), QStringLiteral("Studio PC"), {facade()},
                        {finishedSession()}, std::nullopt, kWednesdayMorning)
        .encoded();
}

// Uses an absolute folder and no network drive, which is accepted as it is. Tests that need a
// damaged invitation change a field or two of this one. The fixed creation time lets a decoded
// invitation compare equal to a fresh one.
StudioInvite goodInvite() {
    StudioInvite invite;
    invite.name = QStringLiteral("Studio");
    invite.folderPath = QStringLiteral("/srv/studio");
    invite.createdAt = kWednesdayMorning;
    return invite;
}

class FilesTest : public ModelTest {
protected:
    // Takes the file in and waits until reading (and planning) are over.
    void open(AppModel& model, const QString& path) {
        // Relies on receiveInvite dropping the earlier outcome at once. If an old error or
        // invitation stayed, the wait below would be over before the new file had been read.
        model.receiveInvite(path);
        // An archive counts as done when its plan is finished too, while an error or an invitation
        // is final as soon as it appears. A failed assertion leaves this helper but not the test
        // that called it, so callers check the outcome themselves.
        ASSERT_TRUE(settle([&] {
            return model.inviteError() || model.pendingInvite() ||
                   (model.pendingArchive() && !model.isPlanningImport());
        }));
    }
    QString file(const QString& name) const { return folder.filePath(name); }

    // Separate from the computer's own root, so a test can list it and find nothing but its own
    // files. It is removed with the fixture, along with the sparse files and the pipe.
    QTemporaryDir folder;
};

// --- Exporting ---

TEST_F(FilesTest, AnArchiveGoesFromOneComputerToAnother) {
    model->store()->addManualProject(facade());
    model->store()->save(finishedSession());
    // A copy with its own id and no end. It is in the store when the export runs, so the archive
    // has to leave it out by its state.
    TimeEntry running = finishedSession();
    running.id = kRunningId;
    running.startedAt = kWednesdayMorning - 600;
    running.endedAt.reset();
    model->store()->save(running);

    const QString path = file(QStringLiteral("hours.vok"));
    computer.dialogs->answers.push_back(path);
    run(model->exportHours());

    ASSERT_EQ(computer.dialogs->requests.size(), 1u);
    EXPECT_EQ(computer.dialogs->requests[0].title,
              QStringLiteral("Export Local for another computer"));
    EXPECT_EQ(computer.dialogs->requests[0].suggestedName,
              QStringLiteral("Local hours 2026-03-04.vok"));
    EXPECT_EQ(computer.dialogs->requests[0].nameFilters,
              QStringList{QStringLiteral("Vok files (*.vok)")});
    EXPECT_EQ(computer.dialogs->requests[0].defaultSuffix, QStringLiteral("vok"));
    // The running session stays behind and is not counted.
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->text, QStringLiteral("Exported 1 session and 1 project."));
    EXPECT_EQ(computer.workspace->revealed, std::vector<QString>{path});

    // The other computer, with books of its own name.
    Computer other(time);
    // Stored and made current before the model is built, so the model opens with these books. The
    // name comes back in the message about the import, which proves that the hours went into Home.
    AdministrationRegistry::saveAdministrations(
        {Administration{.id = QStringLiteral("home"), .name = QStringLiteral("Home")}},
        *other.defaults);
    AdministrationRegistry::setCurrentAdministration(QStringLiteral("home"), *other.defaults);
    auto theirs = other.makeModel();
    theirs->settings()->setMachineName(QStringLiteral("Laptop"));

    // Sets choices that differ from the defaults, so the check after opening can show that a new
    // archive resets them.
    theirs->setImportChoices(ImportPlan::Choices(true, true, false));
    // Connected before the file is opened, since the request is announced as soon as receiveInvite
    // is called.
    auto requests = countSignal(*theirs, &AppModel::inviteRequestsChanged);
    open(*theirs, path);
    EXPECT_EQ(*requests, 1);
    ASSERT_TRUE(theirs->pendingArchive());
    ASSERT_TRUE(theirs->importPlan());
    EXPECT_EQ(theirs->importPlan()->newEntries.count(), 1);
    EXPECT_EQ(theirs->importPlan()->newProjects.size(), 1);
    EXPECT_EQ(theirs->importChoices(), ImportPlan::Choices()) << "a new archive, new choices";
    EXPECT_EQ(theirs->inviteError(), std::nullopt);

    run(theirs->applyImport());
    ASSERT_TRUE(theirs->status());
    EXPECT_EQ(theirs->status()->text, QStringLiteral("Added 1 session, 1h 30m, to Home."));
    EXPECT_EQ(theirs->pendingArchive(), std::nullopt);
    EXPECT_EQ(theirs->importPlan(), std::nullopt);
    const auto stored = theirs->store()->entry(kSessionId);
    ASSERT_TRUE(stored);
    // The session was saved as Studio PC and arrives under the name of the computer that imports
    // it.
    EXPECT_EQ(stored->machineName, QStringLiteral("Laptop"));
    EXPECT_EQ(theirs->store()->entry(kRunningId), std::nullopt);
    EXPECT_EQ(theirs->store()->projects(true).size(), 1);
    EXPECT_EQ(theirs->tracker()->recent().size(), 1) << "the tracker sees the new session";
    EXPECT_EQ(theirs->allProjects().size(), 1) << "the project list sees the new project";

    // The same archive again brings nothing new.
    open(*theirs, path);
    // The ids in the archive are already stored, so this plan has nothing new. Applying it still
    // ends with a message, and the duplicates add nothing.
    run(theirs->applyImport());
    EXPECT_EQ(theirs->status()->text, QStringLiteral("Nothing to add: it was all here already."));
}

TEST_F(FilesTest, NothingToExportShowsNoPanel) {
    run(model->exportHours());
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->text, QStringLiteral("There is nothing to export yet."));
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::info);
    EXPECT_TRUE(computer.dialogs->requests.empty());
}

TEST_F(FilesTest, ArchivedProjectsAloneAreExported) {
    Project archived = facade();
    archived.isActive = false;
    model->store()->addManualProject(archived);
    // The project is marked inactive both before it is added and again in the store, so the test
    // does not depend on what adding does with the flag.
    model->store()->setProjectActive(archived.serial, false);
    computer.dialogs->answers.push_back(file(QStringLiteral("a.vok")));
    run(model->exportHours());
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->text, QStringLiteral("Exported 0 sessions and 1 project."));
    // Reads the written file back instead of trusting the message, so the archived project is
    // known to be in it.
    EXPECT_EQ(
        HoursArchive::read(HoursArchive::fileData(file(QStringLiteral("a.vok")))).projects.size(),
        1);
}

TEST_F(FilesTest, CancellingTheSavePanelDoesNothing) {
    // One project gives the export something to write, so the panel does open. With no answer
    // queued it counts as cancelled.
    model->store()->addManualProject(facade());
    run(model->exportHours());
    EXPECT_EQ(computer.dialogs->requests.size(), 1u);
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_TRUE(computer.workspace->revealed.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(FilesTest, AFailedWriteIsReportedAndRevealsNothing) {
    model->store()->addManualProject(facade());
    computer.dialogs->answers.push_back(file(QStringLiteral("missing/folder/a.vok")));
    run(model->exportHours());
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_TRUE(model->status()->text.startsWith(QStringLiteral("Could not write ")))
        << model->status()->text.toStdString();
    EXPECT_TRUE(computer.workspace->revealed.empty());
}

TEST_F(FilesTest, AFullDiskIsNamedAndTheArchiveThereStays) {
    model->store()->addManualProject(facade());
    const QString good = file(QStringLiteral("a.vok"));
    {
        QFile older(good);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("the good archive");
    }
    // The first pass has no room at all, the second a little. Both must give the same message and
    // leave the older archive whole.
    for (const long long room : {0LL, 40LL}) {
        SCOPED_TRACE(room);
        computer.dialogs->answers.push_back(good);
        const FullDisk full({.room = room});
        run(model->exportHours());
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
        EXPECT_EQ(model->status()->text,
                  QStringLiteral("Could not write %1: No space left on device.").arg(good));
        QFile kept(good);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("the good archive"));
        // The folder holds the old archive and nothing else, so a partly written file left beside
        // it would be noticed.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.vok")});
        EXPECT_TRUE(computer.workspace->revealed.empty());
    }
}

// An administration's name may come from another computer's invitation.
TEST(ArchiveNameTest, IsOneVisibleFileNameOfTheUtcDay) {
    // Half an hour before midnight UTC. In a zone one hour ahead it is already 00:30 on 5 March,
    // so a name built from the local day would not match there.
    const Instant lateEvening = 1'772'667'000; // 2026-03-04 23:30 UTC
    // Slashes and the null character turn into dashes, and dots at the front are dropped so the
    // file is not hidden. "../../etc" first becomes "..-..-etc" and then "-..-etc". The last name
    // is given with its length of 8, because reading up to the null would stop after "Nul".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Studio"), QStringLiteral("Studio hours 2026-03-04.vok")},
        {QStringLiteral("A/B"), QStringLiteral("A-B hours 2026-03-04.vok")},
        {QStringLiteral("../../etc"), QStringLiteral("-..-etc hours 2026-03-04.vok")},
        {QStringLiteral(".hidden"), QStringLiteral("hidden hours 2026-03-04.vok")},
        {QStringView(u"Nul\0here", 8).toString(), QStringLiteral("Nul-here hours 2026-03-04.vok")},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(AppModel::suggestedArchiveName(name, lateEvening), expected);
    }
}

// --- Opening files ---

QByteArray manySessionsBytes();

TEST_F(FilesTest, FilesThatAreNotReadChangeNothing) {
    // Opening a pipe for reading normally waits until somebody writes to it. The model has to
    // refuse it by its type, or this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file(QStringLiteral("pipe.vok"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.vok")));
    // Sets the length without writing any data, so files of about 2 GB take next to no space or
    // time on file systems with sparse files. The two sizes made with it sit on either side of the
    // limit.
    const auto sized = [&](const QString& name, qint64 size) {
        const QString path = file(name);
        QFile sparse(path);
        EXPECT_TRUE(sparse.open(QIODevice::WriteOnly));
        EXPECT_EQ(::ftruncate(sparse.handle(), size), 0);
        return path;
    };
    const QString tooLarge = sized(QStringLiteral("huge.vok"), HoursArchive::sizeLimit + 1);
    // Exactly the limit is read, and then found to be neither kind.
    const QString atTheLimit = sized(QStringLiteral("big.vok"), HoursArchive::sizeLimit);
    ASSERT_TRUE(writeBytes(file(QStringLiteral("garbage.vok")), "not { json at all"));
    ASSERT_TRUE(writeBytes(file(QStringLiteral("other.vok")), R"({"kind": "vok-other"})"));
    ASSERT_TRUE(writeBytes(file(QStringLiteral("broken.vok")), R"({"kind": "vok-hours"})"));
    QByteArray newer = archiveBytes();
    // Depends on the exact spacing the encoder writes. If that changed, nothing would be replaced,
    // the file would open as an ordinary archive and its case below would fail.
    newer.replace("\"format\" : 1", "\"format\" : 2");
    ASSERT_TRUE(writeBytes(file(QStringLiteral("newer.vok")), newer));
    // Copies that stopped early: read whole, read as they come, and an invitation.
    ASSERT_TRUE(writeBytes(file(QStringLiteral("cut.vok")), archiveBytes().chopped(30)));
    const QByteArray many = manySessionsBytes();
    // Half of these bytes is kept, so the cut file is still more than twice as large as an
    // invitation may be and is treated as a large file.
    ASSERT_GT(many.size(), 4 * StudioInvite::maximumSize);
    ASSERT_TRUE(writeBytes(file(QStringLiteral("cut large.vok")), many.first(many.size() / 2)));
    ASSERT_TRUE(
        writeBytes(file(QStringLiteral("cut invite.vok")), goodInvite().encoded().chopped(12)));

    // Each of the three invitations breaks a different rule. In the first, the path enters one
    // folder and then climbs two, which ends above the root of the drive. The second has a
    // relative folder, and the third an address that is not on the network.
    StudioInvite outside = goodInvite();
    outside.volumeAddress = QStringLiteral("smb://nas/projects");
    outside.pathInVolume = QStringLiteral("studio/../../home/someone");
    StudioInvite relative = goodInvite();
    relative.folderPath = QStringLiteral("../../.ssh");
    StudioInvite local = goodInvite();
    local.volumeAddress = QStringLiteral("file:///etc");
    ASSERT_TRUE(writeBytes(file(QStringLiteral("outside.vok")), outside.encoded()));
    ASSERT_TRUE(writeBytes(file(QStringLiteral("relative.vok")), relative.encoded()));
    ASSERT_TRUE(writeBytes(file(QStringLiteral("local.vok")), local.encoded()));

    // The sentences show how far each file got. other.vok has an unknown kind and counts as no Vok
    // file, while broken.vok names the right kind without any content and gets the sentence about
    // missing hours.
    const std::pair<QString, QString> cases[] = {
        {file(QStringLiteral("pipe.vok")), QStringLiteral("pipe.vok is not a Vok file.")},
        {file(QStringLiteral("folder.vok")), QStringLiteral("folder.vok is not a Vok file.")},
        {tooLarge,
         QStringLiteral("This file is too large to open: Vok opens files of up to 2 GB.")},
        {atTheLimit, QStringLiteral("big.vok is not a Vok file.")},
        {file(QStringLiteral("garbage.vok")), QStringLiteral("garbage.vok is not a Vok file.")},
        {file(QStringLiteral("other.vok")), QStringLiteral("other.vok is not a Vok file.")},
        {file(QStringLiteral("broken.vok")),
         QStringLiteral("This is not a Vok file with hours in it.")},
        {file(QStringLiteral("newer.vok")),
         QStringLiteral("This file was written by a newer Vok. Update Vok, then open it again.")},
        {file(QStringLiteral("cut.vok")), QStringLiteral("cut.vok is incomplete or damaged.")},
        {file(QStringLiteral("cut large.vok")),
         QStringLiteral("cut large.vok is incomplete or damaged.")},
        {file(QStringLiteral("cut invite.vok")),
         QStringLiteral("cut invite.vok is incomplete or damaged.")},
        {file(QStringLiteral("missing.vok")),
         QStringLiteral("Could not read missing.vok. The file could not be read: No such file or "
                        "directory.")},
        {file(QStringLiteral("outside.vok")),
         QStringLiteral("This invitation is damaged: the folder points outside its drive.")},
        {file(QStringLiteral("relative.vok")),
         QStringLiteral("This invitation is damaged: the folder is not a folder on a computer.")},
        {file(QStringLiteral("local.vok")),
         QStringLiteral("This invitation is damaged: the drive's address is not a network drive.")},
    };
    for (const auto& [path, sentence] : cases) {
        SCOPED_TRACE(path.toStdString());
        // Something pending before, which the refused file clears.
        model->setPendingInvite(goodInvite());
        // Remembered for each case, since the count keeps growing over the loop. A refused file
        // counts as a request too, so that its error gets shown.
        const qint64 requests = model->inviteRequests();
        open(*model, path);
        EXPECT_EQ(model->inviteError(), sentence);
        EXPECT_EQ(model->inviteRequests(), requests + 1);
        EXPECT_EQ(model->pendingInvite(), std::nullopt);
        EXPECT_EQ(model->pendingArchive(), std::nullopt);
        EXPECT_EQ(model->importPlan(), std::nullopt);
        EXPECT_FALSE(model->isPlanningImport());
    }
    // Refusals are told through inviteError alone. The status line stays empty, and after all the
    // cases the store holds no session.
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_TRUE(model->store()->allIds().isEmpty());
}

TEST_F(FilesTest, AnInvitationAfterAnArchiveReplacesIt) {
    ASSERT_TRUE(writeBytes(file(QStringLiteral("hours.vok")), archiveBytes()));
    ASSERT_TRUE(writeBytes(file(QStringLiteral("invite.vok")), goodInvite().encoded()));
    open(*model, file(QStringLiteral("hours.vok")));
    ASSERT_TRUE(model->importPlan());

    open(*model, file(QStringLiteral("invite.vok")));
    EXPECT_EQ(model->pendingInvite(), goodInvite());
    EXPECT_EQ(model->pendingArchive(), std::nullopt);
    EXPECT_EQ(model->importPlan(), std::nullopt);
    EXPECT_EQ(model->inviteError(), std::nullopt);
    EXPECT_EQ(model->inviteRequests(), 2);
}

TEST_F(FilesTest, ImportFileAsksForAFileAndCancellingDoesNothing) {
    model->perform(HelpAction::importFile);
    ASSERT_EQ(computer.dialogs->requests.size(), 1u);
    EXPECT_EQ(computer.dialogs->requests[0].title, QStringLiteral("Open a Vok file"));
    EXPECT_EQ(computer.dialogs->requests[0].nameFilters,
              QStringList{QStringLiteral("Vok files (*.vok)")});
    EXPECT_EQ(
        computer.dialogs->requests[0].message,
        QStringLiteral("Hours exported from another computer, or an invitation to a studio."));
    // Lets anything still queued run, so a request that arrived late after the cancelled panel
    // would show in the counts below.
    VirtualTime::drain();
    EXPECT_EQ(model->inviteRequests(), 0);
    EXPECT_EQ(model->inviteError(), std::nullopt);

    // Confirmed, the file is taken in.
    ASSERT_TRUE(writeBytes(file(QStringLiteral("invite.vok")), goodInvite().encoded()));
    computer.dialogs->answers.push_back(file(QStringLiteral("invite.vok")));
    model->chooseFileToOpen();
    // The count goes up before the file has been read, which is why the invitation itself is
    // waited for on the next line.
    EXPECT_EQ(model->inviteRequests(), 1);
    ASSERT_TRUE(settle([&] { return model->pendingInvite().has_value(); }));
}

// --- Plans that must not be applied ---

TEST_F(FilesTest, APlanOfOtherBooksIsMadeAgainInsteadOfApplied) {
    ASSERT_TRUE(writeBytes(file(QStringLiteral("hours.vok")), archiveBytes()));
    open(*model, file(QStringLiteral("hours.vok")));
    ASSERT_TRUE(model->importPlan());

    // Makes the finished plan out of date. The store is as before, so the plan could still be
    // applied in practice, and only the generation tells the model not to.
    FilesTestAccess::openOtherBooks(*model);
    // This press adds no session and gives no message. It has the plan made again, and the user
    // sees the new one before pressing once more.
    run(model->applyImport());
    EXPECT_TRUE(model->store()->allIds().isEmpty());
    EXPECT_EQ(model->status(), std::nullopt);
    ASSERT_TRUE(settle([&] { return model->importPlan().has_value(); }));
    EXPECT_FALSE(model->isPlanningImport());

    // The generation has not moved since the plan was remade, so this time it is applied.
    run(model->applyImport());
    EXPECT_TRUE(model->store()->entry(kSessionId));
}

TEST_F(FilesTest, APlanFinishedAfterASwitchIsMadeAgainForTheOpenBooks) {
    ASSERT_TRUE(writeBytes(file(QStringLiteral("hours.vok")), archiveBytes()));
    bool switched = false;
    // The books change from inside the signal that says planning has begun, so the plan under way
    // is for the earlier generation by the time it is done. The flag limits this to one switch;
    // moving the books at each new start of planning would keep every plan out of date.
    QObject::connect(model.get(), &AppModel::isPlanningImportChanged, model.get(), [&] {
        if (model->isPlanningImport() && !switched) {
            switched = true;
            FilesTestAccess::openOtherBooks(*model);
        }
    });
    open(*model, file(QStringLiteral("hours.vok")));
    ASSERT_TRUE(switched);
    ASSERT_TRUE(model->importPlan());

    // One press applies: the plan was made against the books now open.
    run(model->applyImport());
    EXPECT_TRUE(model->store()->entry(kSessionId));
}

// An archive whose plan takes a while to make.
QByteArray manySessionsBytes() {
    // Each session lies a further day back, from 1 to 2000 days, so none overlap. The ids are new
    // on each call, so two calls do not give the same archive.
    QList<TimeEntry> entries;
    for (int i = 0; i < 2000; ++i) {
        TimeEntry entry = finishedSession();
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        entry.startedAt -= 86400.0 * (i + 1);
        *entry.endedAt -= 86400.0 * (i + 1);
        entries.append(entry);
    }
    return HoursArchive(QStringLiteral("Studio"), QStringLiteral("Studio PC"), {facade()}, entries,
                        std::nullopt, kWednesdayMorning)
        .encoded();
}

// Idle workers, and what they finished handed over.
bool allWorkDone() {
    // First waits until no worker is active, then drains, because a worker's last act may be to
    // queue its result for the main thread. Draining first could miss that result. The caller has
    // to check the return value, which is false if the workers did not go idle in time.
    const bool idle =
        settle([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
    VirtualTime::drain();
    return idle;
}

TEST_F(FilesTest, APlanOfAnEarlierFileNeverLands) {
    ASSERT_TRUE(writeBytes(file(QStringLiteral("many.vok")), manySessionsBytes()));
    ASSERT_TRUE(writeBytes(file(QStringLiteral("hours.vok")), archiveBytes()));
    ASSERT_TRUE(writeBytes(file(QStringLiteral("invite.vok")), goodInvite().encoded()));
    // The later file is once an invitation, which has no plan, and once an archive, which makes a
    // plan of its own. The archive comes last because the import after the loop needs its plan.
    for (const QString& later :
         {file(QStringLiteral("invite.vok")), file(QStringLiteral("hours.vok"))}) {
        SCOPED_TRACE(later.toStdString());
        // The later file is taken in while the earlier archive's plan is being made.
        QObject scope;
        bool replaced = false;
        // Connected through scope, so the handlers end with this pass and do not reach into its
        // local variables in the next one. Planning the later archive may raise the signal again,
        // and the flag keeps that from taking the file in a second time.
        QObject::connect(model.get(), &AppModel::isPlanningImportChanged, &scope, [&] {
            if (model->isPlanningImport() && !replaced) {
                replaced = true;
                model->receiveInvite(later);
            }
        });
        // Collects each plan that is announced, not just the last. A plan of the earlier archive
        // that showed up briefly and was then replaced would still be found here.
        std::vector<ImportPlan> shown;
        QObject::connect(model.get(), &AppModel::importPlanChanged, &scope, [&] {
            if (model->importPlan())
                shown.push_back(*model->importPlan());
        });
        model->receiveInvite(file(QStringLiteral("many.vok")));
        ASSERT_TRUE(settle([&] {
            return model->pendingInvite() || (model->importPlan() && !model->isPlanningImport());
        }));
        ASSERT_TRUE(replaced);
        // Without this the checks could run before the earlier plan is finished, and a plan that
        // landed late would go unseen.
        ASSERT_TRUE(allWorkDone());

        // The earlier archive would give a count of 2000, the later one gives 1.
        for (const ImportPlan& plan : shown)
            EXPECT_EQ(plan.newEntries.count(), 1) << "only the later archive's plan is shown";
        EXPECT_FALSE(model->isPlanningImport());
        if (model->pendingInvite()) {
            EXPECT_EQ(model->pendingArchive(), std::nullopt);
            EXPECT_EQ(model->importPlan(), std::nullopt);
        } else {
            ASSERT_TRUE(model->importPlan());
            EXPECT_EQ(model->importPlan()->newEntries.count(), 1);
        }
    }
    run(model->applyImport());
    // The store holds the one session of the later archive, so none of the 2000 came along.
    EXPECT_EQ(model->store()->allIds(), QSet<QString>{kSessionId});
}

TEST_F(FilesTest, AFileStillBeingReadGivesWayToALaterOne) {
    // Slow to read, and refused once read.
    QFile big(file(QStringLiteral("big.vok")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // A file of exactly the limit is read rather than turned away by its size, and is found to be
    // no Vok file at the end. If its result still counted, it would leave an error behind.
    ASSERT_EQ(::ftruncate(big.handle(), HoursArchive::sizeLimit), 0);
    big.close();
    ASSERT_TRUE(writeBytes(file(QStringLiteral("invite.vok")), goodInvite().encoded()));

    {
        // The first is still being read when the second comes.
        HeldWorkers busy;
        model->receiveInvite(file(QStringLiteral("big.vok")));
        model->receiveInvite(file(QStringLiteral("invite.vok")));
    }
    ASSERT_TRUE(settle([&] { return model->pendingInvite().has_value(); }));
    // Gives the first file time to end as well, so the checks below would catch an error that it
    // set late.
    ASSERT_TRUE(allWorkDone());
    EXPECT_EQ(model->pendingInvite(), goodInvite());
    EXPECT_EQ(model->inviteError(), std::nullopt);
    EXPECT_EQ(model->inviteRequests(), 2);
}

// An archive of many sessions with notes, some megabytes: read in several pieces.
QByteArray bigArchiveBytes(int sessions) {
    // 400 sessions with notes of over 6000 characters come to more than 2.4 million characters.
    // The sessions start two hours apart and last 90 minutes, which leaves 30 minutes between
    // them.
    QList<TimeEntry> entries;
    for (int i = 0; i < sessions; ++i) {
        TimeEntry e = finishedSession();
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        e.startedAt -= i * 7200.0;
        *e.endedAt -= i * 7200.0;
        // Long notes: many bytes from few sessions.
        e.note = QStringLiteral("Drawings, revision %1 ").arg(i) + QString(6000, u'x');
        entries.append(e);
    }
    return HoursArchive(QStringLiteral("Studio"), QStringLiteral("Studio PC"), {facade()}, entries,
                        std::nullopt, kWednesdayMorning)
        .encoded();
}

TEST_F(FilesTest, WhileAFileIsReadTheModelSaysWhichAndHowFar) {
    ASSERT_TRUE(writeBytes(file(QStringLiteral("march.vok")), bigArchiveBytes(400)));
    std::vector<FileReading> seen;
    QObject scope;
    // Keeps the steps while a file is being read and skips the signal that clears the state, so
    // each entry in the list has a name and a fraction.
    QObject::connect(model.get(), &AppModel::fileReadingChanged, &scope, [&] {
        if (model->fileReading())
            seen.push_back(*model->fileReading());
    });
    auto requests = countSignal(*model, &AppModel::inviteRequestsChanged);
    {
        // With the workers held, what follows is the state before a single byte was read. The
        // fraction must be exactly 0 and neither an archive nor an error may be there yet.
        HeldWorkers busy;
        model->receiveInvite(file(QStringLiteral("march.vok")));
        // At once, before any of it is read: the window that opens says what it waits for.
        EXPECT_EQ(*requests, 1);
        EXPECT_EQ(model->fileReading(), (FileReading{QStringLiteral("march.vok"), 0}));
        EXPECT_EQ(model->pendingArchive(), std::nullopt);
        EXPECT_EQ(model->inviteError(), std::nullopt);
    }

    ASSERT_TRUE(settle([&] { return model->importPlan() && !model->isPlanningImport(); }));
    EXPECT_EQ(model->fileReading(), std::nullopt);
    EXPECT_EQ(model->importPlan()->newEntries.count(), 400);
    // Several steps, never back, from nothing up to all of it.
    ASSERT_GE(seen.size(), 3u);
    // Starts at the second entry because each is compared with the one before it. Equal fractions
    // are allowed, smaller ones are not.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, QStringLiteral("march.vok"));
        EXPECT_GE(seen[i].fraction, seen[i - 1].fraction);
        EXPECT_LE(seen[i].fraction, 1.0);
    }
}

TEST_F(FilesTest, AReadThatIsStoppedLeavesNothingBehind) {
    ASSERT_TRUE(writeBytes(file(QStringLiteral("march.vok")), bigArchiveBytes(400)));
    ASSERT_TRUE(writeBytes(file(QStringLiteral("hours.vok")), archiveBytes()));
    {
        HeldWorkers busy;
        model->receiveInvite(file(QStringLiteral("march.vok")));
        ASSERT_TRUE(model->fileReading());
        // Comes while the read is still held back, so the state has to be cleared at once, without
        // waiting for the worker to notice.
        model->stopReadingFile();
        EXPECT_EQ(model->fileReading(), std::nullopt);
    }
    // After the block the workers are free again. The stopped read gets to run its course here,
    // and whatever it might still deliver would show below.
    ASSERT_TRUE(allWorkDone());
    // The read ended without a word: nothing arrives, nothing is planned.
    EXPECT_EQ(model->fileReading(), std::nullopt);
    EXPECT_EQ(model->pendingArchive(), std::nullopt);
    EXPECT_EQ(model->importPlan(), std::nullopt);
    EXPECT_EQ(model->inviteError(), std::nullopt);
    EXPECT_FALSE(model->isPlanningImport());
    // Stopping with nothing being read changes nothing; the next file is taken in as ever.
    model->stopReadingFile();
    open(*model, file(QStringLiteral("hours.vok")));
    ASSERT_TRUE(model->importPlan());
    EXPECT_EQ(model->importPlan()->newEntries.count(), 1);
    // By now the file has been read and planned. Stopping concerns a read under way, so the
    // finished plan must stay.
    model->stopReadingFile();
    EXPECT_TRUE(model->importPlan());
}

TEST_F(FilesTest, ADoublePressAppliesOnce) {
    ASSERT_TRUE(writeBytes(file(QStringLiteral("hours.vok")), archiveBytes()));
    open(*model, file(QStringLiteral("hours.vok")));
    ASSERT_TRUE(model->importPlan());
    // Counted from here on, after the file was opened, so the number covers the two presses alone.
    auto messages = countSignal(*model, &AppModel::statusChanged);

    // Declared outside the block because the first task has to outlive the held queue. It can go
    // on once the queue is released.
    std::optional<QCoro::Task<>> first;
    {
        // The first press stays under way, its history read held, while the second comes.
        HeldQueue reading(HistoryTestHooks::queue(*model));
        first = model->applyImport();
        // Finishes at once because the first import is still under way. It does not wait for it
        // and adds no message of its own.
        QCoro::Task<> second = model->applyImport();
        EXPECT_TRUE(second.isReady());
        EXPECT_FALSE(first->isReady());
    }
    // Run after the block on purpose: with the queue still held, the first import could not get
    // its history and would not finish.
    run(std::move(*first));

    // One message and one stored session show that the second press neither imported again nor
    // replaced the message with "Nothing to add".
    EXPECT_EQ(*messages, 1);
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->text, QStringLiteral("Added 1 session, 1h 30m, to Local."));
    EXPECT_EQ(model->store()->allIds().size(), 1);
}

} // namespace
