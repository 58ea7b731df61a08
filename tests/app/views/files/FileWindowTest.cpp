/*
 * Tests what a person meets when a .vok file is opened, and the welcome shown at setup. Plain
 * tests first pin the sentences FileTexts builds from counts, plans and invitations. The window
 * tests then write a real file to a temporary folder and hand it to one AppModel through
 * receiveInvite, and a VokFile built on that model shows the reading, review, invitation or
 * refusal that matches the model's state. Work runs on background workers and a virtual clock, so
 * a test settles or drains before it looks, and holds the workers when it needs to see a state
 * halfway. The welcome tests drive Welcome on the same fixture and check steps, colours, the
 * cross-fade and how setup ends.
 */
#include "Settle.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/PlainText.h"
#include "app/views/components/WindowFront.h"
#include "app/views/files/FileTexts.h"
#include "app/views/files/ImportHours.h"
#include "app/views/files/JoinStudio.h"
#include "app/views/files/VokFile.h"
#include "app/views/main/Welcome.h"

#include "../components/AccessibleTree.h"
#include "../components/FocusEvents.h"
#include "../components/ScreenRooms.h"
#include "AdministrationRegistry.h"
#include "model/ModelHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVariantAnimation>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vok {
namespace {

using namespace vok::testing;

// Fixed locale and time zone, so the expected sentences do not depend on the settings of the
// machine that runs the tests.
const QLocale kLocale(QLocale::English, QLocale::UnitedKingdom);
const QTimeZone kUtc = QTimeZone::utc();

// Both dates lie a day before the virtual now, so a project is never newer than the sessions'
// review.
Project fileProject(const QString& serial, const QString& name) {
    return Project{.serial = serial,
                   .name = name,
                   .clientName = QStringLiteral("Acme"),
                   .updatedAt = kWednesdayMorning - 86400,
                   .createdAt = kWednesdayMorning - 86400};
}

// Every call draws a fresh id, so two sessions with the same times are still two different
// entries. The project's serial and names are copied in, which means a later change to `on` does
// not reach the session.
TimeEntry session(const Project& on, Instant start, double seconds) {
    return TimeEntry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                     .machineName = QStringLiteral("Studio PC"),
                     .startedAt = start,
                     .endedAt = start + seconds,
                     .projectSerial = on.serial,
                     .projectName = on.name,
                     .clientName = on.clientName,
                     .createdAt = start,
                     .updatedAt = start};
}

// Builds a clash between two ten-minute sessions that start at the same instant. With an empty
// `against` the existing side stays an empty list, the case that clashDetail has to word without a
// project name.
ImportPlan::Clash clash(Instant start, const QString& against) {
    ImportPlan::Clash result{.incoming = session(fileProject("1", "In"), start, 600)};
    if (!against.isEmpty())
        result.existing = {session(fileProject("2", against), start, 600)};
    return result;
}

TEST(FileTextsTest, CountedPhrases) {
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    // Only a count of exactly 1 takes the singular; 0 takes the plural. The locale changes the
    // grouping mark and nothing else: 400000 reads 400,000 in British English and 400.000 in
    // Dutch, while the words stay English.
    const std::tuple<qsizetype, QLocale, QString> cases[] = {
        {0, kLocale, "0 sessions to add"},
        {1, kLocale, "1 session to add"},
        {2, kLocale, "2 sessions to add"},
        {1234, kLocale, "1,234 sessions to add"},
        {400000, kLocale, "400,000 sessions to add"},
        {400000, dutch, "400.000 sessions to add"},
        {1, dutch, "1 session to add"}};
    for (const auto& [count, locale, text] : cases)
        EXPECT_EQ(FileTexts::counted(count, "session to add", "sessions to add", locale), text);
}

TEST(FileTextsTest, ProvenanceHasTwoOrThreeParts) {
    const Instant made = 1'772'618'400; // 4 Mar 2026 10:00 UTC
    // Without entries there is no period to tell, so the sentence stops after the export time.
    const HoursArchive empty("Studio", "Laptop", {}, {}, std::nullopt, made);
    EXPECT_EQ(FileTexts::provenance(empty, kLocale, kUtc),
              QStringLiteral("Exported by Laptop, on 4 Mar 2026, 10:00."));
    const Project p = fileProject("1", "Facade");
    // The period runs from the first session's day to the last one's. Five days before 4 March
    // 2026 is 27 February, as that February has 28 days, and one day before is 3 March.
    const HoursArchive full("Studio", "Laptop", {p},
                            {session(p, made - 5 * 86400, 600), session(p, made - 86400, 600)},
                            std::nullopt, made);
    EXPECT_EQ(FileTexts::provenance(full, kLocale, kUtc),
              QStringLiteral("Exported by Laptop, on 4 Mar 2026, 10:00, covering 27 Feb 2026 to "
                             "3 Mar 2026."));
}

TEST(FileTextsTest, ClashAndDifferenceDetailsNameThreeAtMost) {
    const Instant t = 1'772'618'400;
    const QString lead =
        "Adding them would count the same minutes twice. Left out unless you say otherwise: ";
    // The second clash starts 3600 seconds later, hence 11:00, and has no existing session to
    // name, so it falls back to "another session".
    EXPECT_EQ(FileTexts::clashDetail({clash(t, "Facade"), clash(t + 3600, {})}, kLocale, kUtc),
              lead + "4 Mar 2026, 10:00, against Facade; 4 Mar 2026, 11:00, against another "
                     "session.");
    // Three clashes are spelled out and the rest are counted: four give A, B, C and "1 more". With
    // exactly three the sentence must end at the last name, without a "0 more".
    const QList<ImportPlan::Clash> four{clash(t, "A"), clash(t, "B"), clash(t, "C"), clash(t, "D")};
    EXPECT_TRUE(FileTexts::clashDetail(four, kLocale, kUtc).endsWith("against C and 1 more."));
    EXPECT_TRUE(FileTexts::clashDetail(four.mid(0, 3), kLocale, kUtc).endsWith("against C."));

    // The two sides share serial 7 and differ only in name, which is what makes this a difference
    // and not a new project.
    const ImportPlan::ProjectDifference difference{.incoming = fileProject("7", "New name"),
                                                   .existing = fileProject("7", "Old name")};
    EXPECT_EQ(FileTexts::differenceDetail({difference}),
              QStringLiteral("The same number, named differently. These books keep their own "
                             "names unless you choose otherwise: 7: “Old name” here, “New "
                             "name” in the file."));
}

// Each plan holds one kind of content, so each row shows whether that kind counts as something to
// add under the given choices. The first choice lets clashes count and the second lets differences
// count, while new entries count under the default choices. No plan at all also means nothing to
// add.
TEST(FileTextsTest, NothingToAddFollowsTheChoices) {
    ImportPlan onlyClash;
    onlyClash.clashes = {clash(1000, "A")};
    ImportPlan onlyDifference;
    onlyDifference.differences = {
        {.incoming = fileProject("7", "B"), .existing = fileProject("7", "A")}};
    ImportPlan newOne;
    newOne.newEntries.entries = {session(fileProject("1", "A"), 1000, 60)};
    const std::tuple<std::optional<ImportPlan>, ImportPlan::Choices, bool> cases[] = {
        {std::nullopt, {}, true},
        {ImportPlan{}, {false, false, true}, true}, // the task list alone never counts
        {onlyClash, {false, false, true}, true},
        {onlyClash, {true, false, true}, false},
        {onlyDifference, {false, false, true}, true},
        {onlyDifference, {false, true, true}, false},
        {newOne, {}, false},
    };
    for (const auto& [plan, choices, nothing] : cases)
        EXPECT_EQ(FileTexts::nothingToAdd(plan, choices), nothing);
}

TEST(FileTextsTest, NotConnectedNamesTheDriveWhenItCan) {
    StudioInvite invite;
    EXPECT_TRUE(FileTexts::notConnected(invite).startsWith("The drive is not connected to this "
                                                           "computer yet."));
    invite.volumeAddress = QStringLiteral("smb://nas/studio");
    EXPECT_TRUE(FileTexts::notConnected(invite).startsWith("The drive “studio” is not connected"));
}

TEST(FileTextsTest, WelcomeStepsPastTheThirdAreTheLast) {
    // Steps 0 to 3 each have their own picture. A step beyond the last, such as 7, gets the
    // picture of step 3 instead of none.
    const std::pair<int, QString> cases[] = {{0, "status-start"},
                                             {1, "status-good"},
                                             {2, "status-big"},
                                             {3, "status-strong"},
                                             {7, "status-strong"}};
    for (const auto& [step, picture] : cases)
        EXPECT_EQ(FileTexts::welcomePicture(step), picture);
}

// Two computers: one exports its hours, the other opens the file.
class FileWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If the temporary folder can't be made no test here can write its file, so the fixture
        // stops at once.
        ASSERT_TRUE(folder.isValid());
        // The registry is filled, and its current administration set, before the model is made and
        // bootstrapped on the same defaults. That is why the tests find themselves in books called
        // Home, as in "Add to Home".
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("home"), .name = QStringLiteral("Home")}},
            *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(QStringLiteral("home"),
                                                         *computer.defaults);
        model = computer.makeModel();
        run(model->bootstrap());
    }

    // Writes an archive of `entries` on `projects` and opens it here.
    void openArchive(const QList<Project>& projects, const QList<TimeEntry>& entries) {
        // The same path is used for every archive, and opening it for writing truncates it, so a
        // test can call this in a loop and each call replaces the file before it.
        const QString path = folder.filePath(QStringLiteral("hours.vok"));
        QFile out(path);
        // A failed assertion leaves only this helper, not the test that called it. The test then
        // goes on and fails at its own checks.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(HoursArchive(QStringLiteral("Local"), QStringLiteral("Studio PC"), projects,
                               entries, std::nullopt, kWednesdayMorning)
                      .encoded());
        // Closed before it is opened by the model, so that all buffered bytes are on disk when the
        // read starts.
        out.close();
        open(path);
    }
    // Hands a file to the model and waits for one of its three outcomes: a refusal, an invitation,
    // or an archive. For an archive it also waits until planning is over, because the review's
    // rows and its Add button rest on the finished plan.
    void open(const QString& path) {
        model->receiveInvite(path);
        ASSERT_TRUE(settle([&] {
            return model->inviteError() || model->pendingInvite() ||
                   (model->pendingArchive() && !model->isPlanningImport());
        }));
        VirtualTime::drain();
    }
    // Searches the whole tree below `in` by object name and gives null when there is no such
    // widget. Several tests rely on that null to show that a part is absent. Of several widgets
    // with one name it returns just one, so repeated rows are collected with findChildren.
    template <typename T>
    T* child(const QWidget& in, const QString& name) {
        return in.findChild<T*>(name);
    }

    // The order of these members matters. The computer is built from the clock, so the clock must
    // come first; the model is destroyed before the computer whose defaults it was made with. The
    // clock is shared so that a test can move it forward while the computer uses it.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model;
    QTemporaryDir folder;
};

TEST_F(FileWindowTest, AnArchiveIsReviewedAndAdded) {
    const Project facade = fileProject("2026-014", "Facade");
    // The session starts two hours ago and lasts 5400 seconds, so it ends half an hour before now.
    // Those seconds are the "1h 30m" in the status at the end.
    openArchive({facade}, {session(facade, kWednesdayMorning - 7200, 5400)});
    VokFile window(*model);
    QSignalSpy dismissed(&window, &VokFile::dismissRequested);
    // The archive was already planned when the window was built, so the window starts on the
    // review without passing through the reading screen.
    auto* review = qobject_cast<ImportHours*>(window.screen());
    ASSERT_TRUE(review);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Import hours"));
    EXPECT_EQ(child<QLabel>(window, "header")->text(), QStringLiteral("Hours from Local"));
    QStringList rows;
    for (const QLabel* label : window.findChildren<QLabel*>(QStringLiteral("summaryTitle")))
        rows << label->text();
    // Exactly two rows, in this order: an archive with neither clashes nor differences gets no
    // rows for them.
    EXPECT_EQ(rows, QStringList({"1 session to add", "1 project to add"}));
    auto* add = child<QPushButton>(window, "addButton");
    EXPECT_EQ(add->text(), QStringLiteral("Add to Home"));
    ASSERT_TRUE(add->isEnabled());

    // The label is read straight after the click, before anything is settled, to catch the state
    // in which the add is still under way. Dismissal is waited for separately, because it comes
    // only when the add has succeeded.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(add->text(), QStringLiteral("Adding…"));
    ASSERT_TRUE(settle([&] { return dismissed.size() == 1; }));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->text, QStringLiteral("Added 1 session, 1h 30m, to Home."));
}

// Counts read as every other number a person reads: grouped in the locale's way.
TEST_F(FileWindowTest, TheReviewGroupsTheDigitsOfItsCounts) {
    const Project facade = fileProject("2026-014", "Facade");
    QList<TimeEntry> entries;
    // The sessions start an hour apart and last ten minutes, so none overlap. They begin 400 days
    // back and span about 51 days, which keeps even the last one well in the past.
    for (int i = 0; i < 1234; ++i)
        entries << session(facade, kWednesdayMorning - 86400.0 * 400 + 3600.0 * i, 600);
    openArchive({facade}, entries);
    VokFile window(*model);
    QStringList rows;
    for (const QLabel* label : window.findChildren<QLabel*>(QStringLiteral("summaryTitle")))
        rows << label->text();
    EXPECT_EQ(rows, QStringList({"1,234 sessions to add", "1 project to add"}));
}

TEST_F(FileWindowTest, AFailedAddStaysOpenWithItsSentence) {
    const Project facade = fileProject("2026-014", "Facade");
    openArchive({facade}, {session(facade, kWednesdayMorning - 7200, 5400)});
    VokFile window(*model);
    QSignalSpy dismissed(&window, &VokFile::dismissRequested);
    auto* review = qobject_cast<ImportHours*>(window.screen());
    // The table is broken only after the archive has been read and planned, so the review is
    // complete and the failure falls in the add itself.
    breakTable(*model->store(), QStringLiteral("entries"));
    QTest::mouseClick(child<QPushButton>(window, "addButton"), Qt::LeftButton);
    // A failed add sends no dismissal, so the test waits for the import to stop instead of for the
    // signal.
    ASSERT_TRUE(settle([&] { return !review->isImporting(); }));
    VirtualTime::drain();
    EXPECT_EQ(dismissed.size(), 0);
    auto* error = child<QLabel>(window, "errorLine");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->text().isEmpty());
    // The window shows the model's own error word for word, so there is one source for the
    // sentence.
    EXPECT_EQ(error->text(), model->inviteError().value_or(QString()));
}

TEST_F(FileWindowTest, ClashesAreAddedOnlyWhenAskedFor) {
    const Project facade = fileProject("2026-014", "Facade");
    model->store()->addManualProject(facade);
    // The tracked hour runs from 7200 to 3600 seconds ago, and the incoming ten minutes from 6000
    // to 5400 seconds ago, wholly inside it. The project is already known here under the same
    // name, so the clash is the only thing the plan has to offer.
    model->store()->save(session(facade, kWednesdayMorning - 7200, 3600));
    openArchive({facade}, {session(facade, kWednesdayMorning - 6000, 600)});
    VokFile window(*model);
    auto* add = child<QPushButton>(window, "addButton");
    EXPECT_EQ(child<QLabel>(window, "choiceTitle")->text(),
              QStringLiteral("1 session cover hours already tracked here"));
    // With the clash left out by default nothing remains to add, so the button starts disabled. It
    // has to follow the box both ways, which is why the box is clicked twice.
    EXPECT_FALSE(add->isEnabled());
    auto* anyway = child<QCheckBox>(window, "includeClashes");
    anyway->click();
    EXPECT_TRUE(model->importChoices().includeClashes);
    EXPECT_TRUE(add->isEnabled());
    anyway->click();
    EXPECT_FALSE(add->isEnabled());
}

// However the review is left, it goes: nothing of the file stays held until the next one.
TEST_F(FileWindowTest, LeavingTheReviewAnyWayClearsWhatWasPending) {
    const Project facade = fileProject("2026-014", "Facade");
    enum class Leave { cancel, escape, titleBar };
    for (const Leave leave : {Leave::cancel, Leave::escape, Leave::titleBar}) {
        SCOPED_TRACE(int(leave));
        // Each round opens the file anew, so it also shows that the round before left nothing that
        // stands in the way of the next review.
        openArchive({facade}, {session(facade, kWednesdayMorning - 7200, 5400)});
        VokFile window(*model);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(qobject_cast<ImportHours*>(window.screen()));
        QSignalSpy dismissed(&window, &VokFile::dismissRequested);
        if (leave == Leave::cancel)
            QTest::mouseClick(child<QPushButton>(window, "cancelButton"), Qt::LeftButton);
        else if (leave == Leave::escape)
            QTest::keyClick(window.screen(), Qt::Key_Escape);
        else
            window.close(); // what the window manager's close button asks for
        // Cancel and Escape ask the owner to take the window away, through one signal. When the
        // window is closed directly it is already going, so no signal is due, yet the model must
        // be cleared all the same.
        EXPECT_EQ(dismissed.size(), leave == Leave::titleBar ? 0 : 1);
        EXPECT_EQ(model->pendingArchive(), std::nullopt);
        EXPECT_EQ(model->importPlan(), std::nullopt);
        EXPECT_EQ(model->inviteError(), std::nullopt);
        // With nothing pending the window answers no invitation.
        VirtualTime::drain();
        EXPECT_TRUE(qobject_cast<JoinStudio*>(window.screen()));
    }
}

// An invitation is not a review: closing its window leaves it for the next time.
TEST_F(FileWindowTest, ClosingAnInvitationsWindowKeepsTheInvitation) {
    StudioInvite invite;
    invite.name = QStringLiteral("Atelier");
    invite.folderPath = folder.filePath(QStringLiteral("share"));
    invite.volumeAddress = QStringLiteral("smb://nas/share");
    invite.invitedBy = QStringLiteral("Anna");
    invite.createdAt = kWednesdayMorning;
    const QString path = folder.filePath(QStringLiteral("invite.vok"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(invite.encoded());
    out.close();
    // The invited folder does not exist at this point. The invitation is still accepted as
    // pending, since a drive that is not connected is an ordinary state and not an error.
    open(path);
    VokFile window(*model);
    window.show();
    ASSERT_TRUE(qobject_cast<JoinStudio*>(window.screen()));
    window.close();
    // Compared as a whole with the invitation that was written, so this also shows that every
    // compared field survived encoding and reading back.
    EXPECT_EQ(model->pendingInvite(), invite);
    // The invitation screen looks for its folder in the background, so the workers are let finish
    // before the window and the model go.
    ASSERT_TRUE(vok::testing::settleWorkers());
}

// A large archive, some megabytes: read in several pieces.
void writeLargeArchive(const QString& path, int sessions) {
    const Project facade = fileProject("2026-014", "Facade");
    QList<TimeEntry> entries;
    for (int i = 0; i < sessions; ++i) {
        // Each session starts two hours before the one appended before it and lasts an hour and a
        // half, which leaves half an hour between them and no clashes within the file.
        entries.append(session(facade, kWednesdayMorning - 7200 - i * 7200.0, 5400));
        // With 400 sessions the notes alone come to 2,400,000 characters, while the plan stays
        // small enough to work out quickly.
        entries.back().note = QString(6000, u'n'); // many bytes from few sessions
    }
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(HoursArchive(QStringLiteral("Local"), QStringLiteral("Studio PC"), {facade}, entries,
                           std::nullopt, kWednesdayMorning)
                  .encoded());
}

TEST_F(FileWindowTest, WhileAFileIsReadTheWindowSaysSoAndTheReviewFollowsInIt) {
    const QString path = folder.filePath(QStringLiteral("march.vok"));
    writeLargeArchive(path, 400);
    // Nothing of it is read until the window shows it is reading.
    HeldWorkers busy;
    // The read has been asked for but can't start while the workers are held. The window built
    // next therefore meets the reading state every time, however fast the machine is.
    model->receiveInvite(path);
    // The window that opens with the file.
    VokFile window(*model);
    window.show();
    // Checked by object name, and asserted, because everything looked up below belongs to the
    // reading screen.
    ASSERT_EQ(window.screen()->objectName(), QStringLiteral("readingFile"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("march.vok"));
    EXPECT_EQ(child<QLabel>(window, "heading")->text(), QStringLiteral("Reading march.vok…"));
    EXPECT_FALSE(child<QLabel>(window, "problem")) << "no word of an invitation";
    auto* progress = child<QProgressBar>(window, "readProgress");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->accessibleName(), QStringLiteral("Reading march.vok…"));
    // Connected before the workers are released, so that no step of the bar is missed.
    std::vector<int> values;
    QObject::connect(progress, &QProgressBar::valueChanged,
                     [&](int value) { values.push_back(value); });
    ASSERT_TRUE(child<QPushButton>(window, "cancelButton"));
    // A screen reader meets nothing that says nothing.
    EXPECT_EQ(unnamedParts(&window), "");

    // Once read, the review shows in this same window.
    busy.release();
    ASSERT_TRUE(settle([&] { return model->importPlan() && !model->isPlanningImport(); }));
    VirtualTime::drain();
    ASSERT_TRUE(qobject_cast<ImportHours*>(window.screen()));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Import hours"));
    // The bar signals only when its value changes, so a non-empty list proves that it moved, and a
    // sorted one that it never went back.
    EXPECT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST_F(FileWindowTest, CancelOrClosingTheWindowWhileAFileIsReadStopsTheRead) {
    const QString path = folder.filePath(QStringLiteral("march.vok"));
    writeLargeArchive(path, 400);
    for (const bool byCancel : {true, false}) {
        SCOPED_TRACE(byCancel ? "Cancel" : "the window's own close");
        // The read is still under way when the window goes.
        HeldWorkers busy;
        model->receiveInvite(path);
        VokFile window(*model);
        window.show();
        QSignalSpy dismissed(&window, &VokFile::dismissRequested);
        if (byCancel)
            QTest::mouseClick(child<QPushButton>(window, "cancelButton"), Qt::LeftButton);
        else
            window.close();
        // Cancel asks the owner once to dismiss the window; closing it directly asks for nothing.
        // Either way the read is forgotten at once, while the workers are still held.
        EXPECT_EQ(dismissed.size(), byCancel ? 1 : 0);
        EXPECT_EQ(model->fileReading(), std::nullopt);
        // Only now can the abandoned read run on. Whatever it still delivers reaches the model
        // after the cancel, and the checks below show that it is dropped.
        busy.release();
        ASSERT_TRUE(settleWorkers());
        VirtualTime::drain();
        // Nothing arrives later, in this window or any other.
        EXPECT_EQ(model->pendingArchive(), std::nullopt);
        EXPECT_EQ(model->importPlan(), std::nullopt);
        EXPECT_EQ(model->inviteError(), std::nullopt);
        EXPECT_FALSE(qobject_cast<ImportHours*>(window.screen()));
    }
    // Escape is Cancel.
    HeldWorkers busy;
    model->receiveInvite(path);
    VokFile window(*model);
    window.show();
    QApplication::setActiveWindow(&window);
    QSignalSpy dismissed(&window, &VokFile::dismissRequested);
    QTest::keyClick(window.screen(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_EQ(model->fileReading(), std::nullopt);
    // The held work is released and finished here, so nothing of it is still running when the
    // fixture is torn down.
    busy.release();
    ASSERT_TRUE(settleWorkers());
}

// Each case must end in a sentence on the invitation screen, with the books and the stored
// sessions as they were. Every file is opened twice, once into a window that is already showing
// and once with the window made afterwards, because the two reach the sentence by different paths.
TEST_F(FileWindowTest, HostileFilesShowTheirSentenceAndChangeNothing) {
    const QString fifo = folder.filePath(QStringLiteral("pipe.vok"));
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // ever does here. If it were treated as an ordinary file, the read would hang instead of
    // ending in a sentence.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString garbage = folder.filePath(QStringLiteral("garbage.vok"));
    QFile out(garbage);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The length is given because the text begins with a zero byte, at which a plain C string
    // would end. Two bytes and 22 characters make 24.
    out.write("\x00\xff not a vok file at all", 24);
    out.close();
    const QString huge = folder.filePath(QStringLiteral("huge.vok"));
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Extends the file to one byte past the limit without writing its content, so the smallest
    // size that is too large costs neither time nor disk space.
    ASSERT_EQ(::ftruncate(big.handle(), HoursArchive::sizeLimit + 1), 0);
    big.close();

    // Files that say what they are but do not read as it, and one cut short.
    const auto write = [this](const char* name, const QByteArray& bytes) {
        // These checks are expectations and not assertions, because a fatal assertion can only be
        // used in a function that returns nothing and this one returns the path.
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    };
    // The kind and version are readable, but everything an archive or an invitation must hold is
    // absent. The kind is enough to choose the title.
    const QString hours = write("week 11.vok", R"({"kind": "vok-hours", "version": 1})");
    const QString invitation =
        write("studio.vok", R"({"kind": "vok-studio-invite", "version": 1})");
    const QByteArray whole = HoursArchive(QStringLiteral("Local"), QStringLiteral("Studio PC"), {},
                                          {}, std::nullopt, kWednesdayMorning)
                                 .encoded();
    // Half of a valid archive no longer parses, so its kind can't be told and the title falls back
    // to the file's name.
    const QString cutShort = write("march.vok", whole.left(whole.size() / 2));

    // The title says what was opened; where that can't be told, the file's name, as the window
    // was titled while it was read. A reader hears the sentence as the window shows it.
    const struct {
        QString path;
        QString title;
    } cases[] = {
        {fifo, QStringLiteral("pipe.vok")},
        {garbage, QStringLiteral("garbage.vok")},
        {huge, QStringLiteral("Import hours")},
        {hours, QStringLiteral("Import hours")},
        {invitation, QStringLiteral("Join a studio")},
        {cutShort, QStringLiteral("march.vok")},
    };
    const QList<Administration> before = model->administrations();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        for (const bool windowOpen : {false, true}) {
            SCOPED_TRACE(windowOpen ? "the window open meanwhile" : "the window opened after");
            std::unique_ptr<VokFile> window;
            std::optional<FocusEvents> heard;
            if (windowOpen) {
                window = std::make_unique<VokFile>(*model);
                window->show();
                VirtualTime::drain();
            }
            // Listening starts after a window that was already open has shown itself and settled,
            // so what it announced on opening is not counted. Where accessibility events can't be
            // heard, only this part of the check is left out.
            if (FocusEvents::canHear())
                heard.emplace();
            open(c.path);
            if (!windowOpen) {
                window = std::make_unique<VokFile>(*model);
                window->show();
            }
            VirtualTime::drain();
            // A reader hears the reason once, as the window shows it, not only its title and
            // Close.
            if (heard) {
                // The whole list is compared, so a sentence announced twice fails just as a
                // missing one does.
                EXPECT_EQ(heard->messages(), QStringList{*model->inviteError()});
            }
            // A refusal is shown on the invitation screen even when the file was an hours archive,
            // as there is no plan for a review to show.
            ASSERT_TRUE(qobject_cast<JoinStudio*>(window->screen()));
            auto* problem = child<QLabel>(*window, "problem");
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->text(), *model->inviteError());
            EXPECT_EQ(window->windowTitle(), c.title);
            // Without a name field there is nothing to fill in and join.
            EXPECT_FALSE(child<QLineEdit>(*window, "nameField"));
            EXPECT_EQ(model->administrations(), before);
            EXPECT_EQ(model->store()->allIds(), QSet<QString>());
        }
    }
}

// Menus and stock buttons double an "&"; a painted button shows it as typed, with no mnemonic.
TEST_F(FileWindowTest, APaintedButtonShowsAnAmpersandAsTyped) {
    StudioInvite invite;
    invite.name = QStringLiteral("Marrowby & Tamwick");
    invite.folderPath = folder.filePath(QStringLiteral("share"));
    invite.invitedBy = QStringLiteral("Anna");
    invite.createdAt = kWednesdayMorning;
    const QString path = folder.filePath(QStringLiteral("invite.vok"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(invite.encoded());
    out.close();
    open(path);

    VokFile window(*model);
    window.show();
    auto* join = child<QPushButton>(window, "joinButton");
    ASSERT_TRUE(join);
    EXPECT_EQ(join->text(), QStringLiteral("Join Marrowby & Tamwick"));
    // Qt reads a single "&" in a button's text as a mnemonic and gives the button a shortcut for
    // it. An empty shortcut shows that the sign is only text here.
    EXPECT_TRUE(join->shortcut().isEmpty());
    // The same name meant for a menu does need the sign doubled, since a menu would otherwise take
    // it for a mnemonic.
    EXPECT_EQ(menuText(invite.name), QStringLiteral("Marrowby && Tamwick"));
}

TEST_F(FileWindowTest, AnInvitationIsAnsweredAndJoined) {
    StudioInvite invite;
    invite.name = QStringLiteral("Atelier");
    invite.folderPath = folder.filePath(QStringLiteral("share"));
    invite.volumeAddress = QStringLiteral("smb://nas/share");
    invite.invitedBy = QStringLiteral("Anna");
    invite.createdAt = kWednesdayMorning;
    // The name given at the welcome, not the computer's.
    model->settings()->setMachineName(QStringLiteral("Bea"));
    const QString path = folder.filePath(QStringLiteral("invite.vok"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(invite.encoded());
    out.close();
    open(path);

    VokFile window(*model);
    QSignalSpy dismissed(&window, &VokFile::dismissRequested);
    window.show();
    auto* answer = qobject_cast<JoinStudio*>(window.screen());
    ASSERT_TRUE(answer);
    EXPECT_EQ(child<QLabel>(window, "heading")->text(), QStringLiteral("Join Atelier"));

    // The drive comes up while the answer shows: the row turns within one look. The first
    // look has ended and the next one sleeps once no worker's result is left to take up.
    EXPECT_TRUE(vok::testing::settleWorkersAndResults());
    EXPECT_TRUE(child<QLabel>(window, "notConnected")->isVisible());
    EXPECT_TRUE(child<QPushButton>(window, "connectButton")->isVisible());
    EXPECT_EQ(child<QLabel>(window, "folderPath")->text(), invite.folderPath);
    // The folder is made only after the first look has found nothing. Moving the virtual clock on
    // then wakes the next look, which must find it without anyone pressing a button.
    ASSERT_TRUE(QDir().mkpath(invite.folderPath));
    time->advance(2);
    ASSERT_TRUE(settle([&] { return answer->folder().has_value(); }));
    EXPECT_TRUE(child<QLabel>(window, "found")->isVisible());
    EXPECT_FALSE(child<QLabel>(window, "notConnected")->isVisible());

    // A blank name joins nothing, by button or by Return.
    auto* name = child<QLineEdit>(window, "nameField");
    EXPECT_EQ(name->text(), QStringLiteral("Bea"));
    auto* join = child<QPushButton>(window, "joinButton");
    // Spaces and a tab count as blank. Return is tried as well as the button, because the key
    // reaches the join by its own way and needs the same check.
    name->setText(QStringLiteral("  \t "));
    EXPECT_FALSE(join->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(answer->isJoining());

    // The spaces around the name are typed on purpose: they do not stop the join, and the stored
    // name further down is without them.
    name->setText(QStringLiteral("  Bea Visser "));
    ASSERT_TRUE(join->isEnabled());
    EXPECT_EQ(join->text(), QStringLiteral("Join Atelier"));
    {
        // The second Return comes while the first join still opens its books.
        HeldWorkers busy;
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_TRUE(answer->isJoining());
        QTest::keyClick(name, Qt::Key_Return);
    }
    // One dismissal and two administrations, Home and the new one, show that the second Return did
    // not start a second join.
    ASSERT_TRUE(settle([&] { return dismissed.size() == 1; }));
    EXPECT_EQ(model->administration().name, QStringLiteral("Atelier"));
    EXPECT_EQ(model->settings()->machineName(), QStringLiteral("Bea Visser"));
    EXPECT_EQ(model->administrations().size(), 2);
    EXPECT_EQ(model->pendingInvite(), std::nullopt);

    // The same invitation again: the books that use the folder are offered instead.
    open(path);
    VokFile again(*model);
    // Whether the folder is already in use is worked out after the window is built, so the note is
    // looked up afresh on each try until it has text.
    ASSERT_TRUE(settle([&] {
        auto* note = again.findChild<QLabel*>(QStringLiteral("usedNote"));
        return note && !note->text().isEmpty();
    }));
    EXPECT_EQ(child<QLabel>(again, "usedNote")->text(),
              QStringLiteral("Atelier already uses this folder on this computer, so there is "
                             "nothing to join."));
    EXPECT_EQ(child<QPushButton>(again, "openButton")->text(), QStringLiteral("Open Atelier"));
}

// The review and the invitation: a screen reader meets no picture or painted text that says
// nothing.
// The window is hidden after each file and shown again, where it was, for the next one.
TEST_F(FileWindowTest, EachFileShowsTheWholeWindowOnTheScreen) {
    const Project facade = fileProject("2026-014", "Facade");
    StudioInvite invite;
    invite.name = QStringLiteral("Atelier");
    invite.folderPath = folder.filePath(QStringLiteral("share"));
    invite.volumeAddress = QStringLiteral("smb://nas/share");
    invite.invitedBy = QStringLiteral("Anna");
    invite.createdAt = kWednesdayMorning;
    const QString invitePath = folder.filePath(QStringLiteral("invite.vok"));
    QFile out(invitePath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(invite.encoded());
    out.close();

    for (const LaptopRoom& laptop : kLaptopRooms) {
        SCOPED_TRACE(laptop.name);
        // Stands in for a laptop's available screen for the length of one round and is undone when
        // the round ends.
        const AvailableRoomScope scope(laptop.room);
        openArchive({facade}, {session(facade, kWednesdayMorning - 7200, 5400)});
        VokFile window(*model);
        WindowFront::watch(&window);
        window.show();
        // Checks the frame, which includes the title bar, and also the main button, since a window
        // can fit the screen while its content pushes the button out of reach. An assertion in
        // here leaves only the lambda.
        const auto liesInside = [&](const char* defaultButton) {
            VirtualTime::drain();
            EXPECT_TRUE(laptop.room.contains(window.frameGeometry()))
                << rectText(window.frameGeometry());
            const auto* button = child<QPushButton>(window, defaultButton);
            ASSERT_TRUE(button);
            EXPECT_TRUE(laptop.room.contains(globalRect(*button))) << rectText(globalRect(*button));
        };
        {
            SCOPED_TRACE("import review");
            liesInside("addButton");
        }
        QTest::mouseClick(child<QPushButton>(window, "cancelButton"), Qt::LeftButton);
        // Nothing in this test listens for the dismissal, so the window is hidden by hand. It is
        // not closed or rebuilt, because the point is that the same window is used again.
        window.hide();
        open(invitePath);
        // While hidden the window is moved to where it would hang out of the room, so showing it
        // again has to bring it back inside.
        hangBelow(window, laptop.room, 29);
        window.show();
        {
            SCOPED_TRACE("invitation");
            ASSERT_TRUE(qobject_cast<JoinStudio*>(window.screen()));
            liesInside("joinButton");
            EXPECT_TRUE(vok::testing::settleWorkers());
            // Checked a second time because the result of the folder look can change what the
            // screen shows, and with it the height of the window.
            liesInside("joinButton");
        }
        QTest::mouseClick(child<QPushButton>(window, "notNowButton"), Qt::LeftButton);
    }
}

TEST_F(FileWindowTest, NeitherWindowHasAPartThatSaysNothing) {
    const Project facade = fileProject("2026-014", "Facade");
    openArchive({facade}, {session(facade, kWednesdayMorning - 7200, 5400)});
    {
        // In a block of its own, so that the review is gone before the invitation is opened.
        VokFile review(*model);
        review.show();
        VirtualTime::drain();
        EXPECT_EQ(unnamedParts(&review), "");
    }
    StudioInvite invite;
    invite.name = QStringLiteral("Atelier");
    invite.folderPath = folder.filePath(QStringLiteral("share"));
    // No drive address and no inviter are set, so the parts that depend on them must also be fit
    // to read when those are empty.
    invite.createdAt = kWednesdayMorning;
    const QString path = folder.filePath(QStringLiteral("invite.vok"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(invite.encoded());
    out.close();
    open(path);
    VokFile answer(*model);
    answer.show();
    VirtualTime::drain();
    EXPECT_EQ(unnamedParts(&answer), "");
}

// Adds nothing to the fixture; it gives the welcome tests a suite name of their own on the same
// model and registry.
class WelcomeTest : public FileWindowTest {};

TEST_F(WelcomeTest, StepsButtonsAndTheNameNote) {
    Welcome welcome(*model);
    welcome.show();
    QApplication::setActiveWindow(&welcome);
    auto* back = child<QPushButton>(welcome, "backButton");
    auto* skip = child<QPushButton>(welcome, "skipButton");
    auto* next = child<QPushButton>(welcome, "continueButton");
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(next->text(), QStringLiteral("Continue"));
    // Return goes to the window and not to a button, so it shows that the key steps on from
    // wherever the focus is.
    QTest::keyClick(&welcome, Qt::Key_Return);
    EXPECT_EQ(welcome.step(), 1);
    EXPECT_TRUE(back->isVisible());

    auto* name = child<QLineEdit>(welcome, "nameField");
    // Selecting everything first makes the typed spaces replace the name that is there instead of
    // joining it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("  "));
    EXPECT_TRUE(child<QWidget>(welcome, "nameWarning")->isVisible());
    // The name is stored as it is typed, blank or not; the warning informs but does not hold the
    // value back. After the "B" the field reads two spaces and a letter, which is no longer blank,
    // so the note returns.
    EXPECT_EQ(model->settings()->machineName(), QStringLiteral("  "));
    QTest::keyClicks(name, QStringLiteral("B"));
    EXPECT_FALSE(child<QWidget>(welcome, "nameWarning")->isVisible());
    EXPECT_TRUE(child<QWidget>(welcome, "nameNote")->isVisible());

    // Two clicks go from step 1 to step 3, the last, where skipping no longer makes sense and the
    // button starts tracking.
    next->click();
    next->click();
    EXPECT_EQ(welcome.step(), 3);
    EXPECT_FALSE(skip->isVisible());
    EXPECT_EQ(next->text(), QStringLiteral("Start tracking"));
    back->click();
    EXPECT_EQ(welcome.step(), 2);
}

// The welcome follows the appearance: in the dark its picture pane and its name field are dark
// too, and the name is written in the light text colour on them. Nothing stays white.
TEST_F(WelcomeTest, InTheDarkItsPaneAndNameFieldAreDark) {
    // A shared pointer runs its deleter even when it holds null, so this restores the palette at
    // the end of the test however the test is left. The old palette is captured now, before the
    // loop changes it.
    const std::shared_ptr<void> backToLight(
        nullptr, [light = QApplication::palette()](void*) { QApplication::setPalette(light); });
    const auto lightness = [](QRgb pixel) { return QColor(pixel).lightnessF(); };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The palette is set before the welcome is built, so what is tested is how it looks when
        // it opens in that appearance.
        QApplication::setPalette(dark ? Palette::darkPalette()
                                      : QApplication::style()->standardPalette());
        Welcome welcome(*model);
        welcome.show();
        welcome.setStep(1);
        auto* name = child<QLineEdit>(welcome, "nameField");
        name->setText(QStringLiteral("Bram"));
        VirtualTime::drain();
        const QImage shot = welcome.grab().toImage();
        QWidget* frame = child<QWidget>(welcome, "nameFrame");
        // A point just inside the frame's left edge at half its height, in the window's
        // coordinates.
        const QPoint inFrame = frame->mapTo(&welcome, QPoint(6, frame->height() / 2));
        const QRgb pane = shot.pixel(shot.width() / 200, shot.height() / 2);
        // The screenshot is measured in device pixels and the point in logical ones, so the point
        // is scaled: at a ratio of 2, y = 100 is read at 200. The pane's point needs no scaling,
        // as it is taken from the screenshot's own size.
        const QRgb field = shot.pixel(inFrame * shot.devicePixelRatio());
        // The window's own colour tells the appearance apart.
        const double window = QApplication::palette().color(QPalette::Window).lightnessF();
        for (const QRgb ground : {pane, field}) {
            // Both grounds must lie on the same side of the middle as the window colour, so exact
            // shades may change without breaking the test.
            EXPECT_EQ(lightness(ground) > 0.5, window > 0.5) << QColor(ground).name().toStdString();
        }
        const double text = name->palette().color(QPalette::Text).lightnessF();
        // Lightness runs from 0 to 1, so the text must differ from its ground by more than half
        // the range: 0.9 on 0.2 passes, 0.6 on 0.2 does not.
        EXPECT_GT(std::abs(text - lightness(field)), 0.5);
    }
}

// A step change shows the old step whole over the new one at its start and the new one whole
// at its end: never two titles at once.
TEST_F(WelcomeTest, TheStepCrossFadeNeverShowsBothStepsAtOnce) {
    Welcome welcome(*model);
    welcome.resize(560, 520);
    welcome.show();
    QCoreApplication::processEvents();
    // Taken while motion is still off, this is the whole old step that the first frame of the fade
    // is compared with.
    const QImage first = welcome.grab().toImage();
    // Motion is allowed just for this step change, since without it there would be no animation to
    // inspect. The setting is shared by all windows, so it is turned off again below.
    Motion::setAllowed(true);
    welcome.setStep(1);
    // A guarded pointer, because the animation may delete itself once it has finished.
    QPointer<QVariantAnimation> fade = runningAnimation(&welcome, "crossFade");
    ASSERT_NE(fade, nullptr);
    // Set back to the very start, as some time may have passed since the animation began; a single
    // blended frame would fail the exact image comparison.
    fade->setCurrentTime(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(welcome.grab().toImage() == first) << "the old step alone at the start";
    fade->setCurrentTime(fade->duration());
    // Deferred deletions wait for control to return to the event loop, which does not happen
    // inside this test. They are delivered by hand so that the snapshot laid over the new step is
    // really gone when it is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Motion::setAllowed(false);
    EXPECT_EQ(welcome.findChildren<QWidget*>(QStringLiteral("_vok_snapshot")).size(), 0);
}

TEST_F(WelcomeTest, LeavingCompletesSetupOnlyThroughItsButtons) {
    // Leaves a fresh welcome through the named button, checks that it asks to be dismissed once,
    // and returns how often it asked for the main window.
    const auto finishBy = [&](const QString& button) {
        auto welcome = std::make_unique<Welcome>(*model);
        QSignalSpy dismissed(welcome.get(), &Welcome::dismissRequested);
        QSignalSpy main(welcome.get(), &Welcome::mainWindowRequested);
        welcome->setStep(2);
        child<QPushButton>(*welcome, button)->click();
        EXPECT_EQ(dismissed.size(), 1);
        return main.size();
    };
    // The skip comes first because the change from not completed to completed can be seen only
    // once: the registry keeps it for the second run.
    EXPECT_FALSE(AdministrationRegistry::hasCompletedSetup(*computer.defaults));
    EXPECT_EQ(finishBy(QStringLiteral("skipButton")), 0);
    EXPECT_TRUE(AdministrationRegistry::hasCompletedSetup(*computer.defaults));
    // Skipping ends the setup without starting the clock.
    EXPECT_EQ(model->tracker()->current(), std::nullopt);

    // Setting up a studio continues in the main window, so it is asked for once and the model
    // already points at the administrations section.
    EXPECT_EQ(finishBy(QStringLiteral("setUpStudioButton")), 1);
    EXPECT_EQ(model->windowSection(), MainWindowSection::administrations);
}

} // namespace
} // namespace vok
