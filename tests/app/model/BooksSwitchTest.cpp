// Starts, stops and joins that meet a switch of books: every session ends up in one set of
// books, at most one runs in all of them together, and the status says what happened.
#include "ModelHarness.h"

#include "AdministrationRegistry.h"

#include <QDir>
#include <gmock/gmock.h>

#include <functional>

using namespace vok;
using namespace vok::testing;

namespace {

const Administration kSwitchLocal{
    .id = QStringLiteral("default"), .name = QStringLiteral("Local"), .keepsLocal = true};
const Administration kSwitchStudio{.id = QStringLiteral("studio-1"),
                                   .name = QStringLiteral("Studio")};
const Administration kSwitchClient{.id = QStringLiteral("client-2"),
                                   .name = QStringLiteral("Client")};
// Known to every set of books, and one known only to Local.
const Project kSwitchDrawing{.serial = QStringLiteral("2024-001"),
                             .name = QStringLiteral("Drawing")};
const Project kSwitchGarden{.serial = QStringLiteral("2024-009"), .name = QStringLiteral("Garden")};

// One computer with three sets of books and a session on Drawing running in Local for 30 min.
struct SwitchDesk {
    explicit SwitchDesk(std::shared_ptr<VirtualTime> time)
        : computer(std::move(time)) {
        AdministrationRegistry::saveAdministrations({kSwitchLocal, kSwitchStudio, kSwitchClient},
                                                    *computer.defaults);
        model = computer.makeModel();
        model->setVolumes([] { return Volumes({}, {}, QString()); });
        run(model->bootstrap());
        for (const Administration& other : {kSwitchStudio, kSwitchClient})
            EntryStore(model->databasePath(other.id)).addManualProject(kSwitchDrawing);
        addProjects(*model, {kSwitchDrawing, kSwitchGarden});
        run(model->start(kSwitchDrawing));
        first = model->tracker()->current()->id;
        computer.time->advance(30 * 60);
        QDir().mkpath(folder());
    }

    QString folder() const { return computer.root.filePath(QStringLiteral("share/studio")); }

    Computer computer;
    std::unique_ptr<AppModel> model;
    QString first;
};

class BooksSwitchTest : public ::testing::Test {
protected:
    EarlierJobsEnded earlierJobsEnded;
};

TEST_F(BooksSwitchTest, WhatMeetsASwitchEndsInOneSetOfBooksAndSaysWhatHappened) {
    using Act = std::function<void(SwitchDesk&)>;
    // Asks for `during` while a switch to Studio waits on a history read, then lets it end.
    const auto duringSwitch = [](std::function<QCoro::Task<>(AppModel&)> during) -> Act {
        return [during](SwitchDesk& d) {
            std::optional<QCoro::Task<>> switching;
            std::optional<QCoro::Task<>> asked;
            {
                HeldQueue reading(HistoryTestHooks::queue(*d.model));
                switching = d.model->switchTo(kSwitchStudio);
                asked = during(*d.model);
            }
            run(std::move(*switching));
            run(std::move(*asked));
        };
    };
    const auto refuse = [](SwitchDesk& d) { refuseWrites(*d.model->store()); };
    const QString full = QStringLiteral("Could not stop the session: database or disk is full.");
    const struct {
        const char* what;
        Act act;
        QString open;     // the books open at the end
        QString running;  // the books with a running session; none when empty
        bool firstRunsOn; // the session of Local still runs
        QString status;
    } rows[] = {
        {"start on the panel during the switch",
         duringSwitch([](AppModel& m) { return m.start(kSwitchDrawing); }), "Studio", "Studio",
         false, QStringLiteral("Switched to Studio.")},
        {"the hot key during the switch", duringSwitch([](AppModel& m) { return m.toggle(); }),
         "Studio", "Studio", false, QStringLiteral("Switched to Studio.")},
        {"Return on an armed project during the switch", duringSwitch([](AppModel& m) {
             m.arm(kSwitchDrawing);
             return m.startArmedProject();
         }),
         "Studio", "Studio", false, QStringLiteral("Switched to Studio.")},
        {"a project the books being opened lack",
         duringSwitch([](AppModel& m) { return m.start(kSwitchGarden); }), "Studio", "", false,
         QStringLiteral("Garden is not among the projects of Studio, so nothing was started.")},
        {"the books being left refuse the stop",
         [&](SwitchDesk& d) {
             refuse(d);
             run(d.model->switchTo(kSwitchStudio));
         },
         "Local", "Local", true, full},
        {"a join overtaken by a switch while its folder is looked for",
         [](SwitchDesk& d) {
             StudioInvite invite;
             invite.name = QStringLiteral("Atelier");
             invite.folderPath = d.folder();
             // The panel's status line in sight: the join's outcome waits for one.
             d.model->setStatusLineShown(true);
             std::optional<QCoro::Task<>> joining;
             {
                 HeldQueue share(*d.model, d.folder());
                 joining = d.model->join(invite, QStringLiteral("Bea"));
                 run(d.model->switchTo(kSwitchClient));
                 run(d.model->start(kSwitchDrawing));
             }
             run(std::move(*joining));
             ASSERT_EQ(d.model->administrations().size(), 4);
         },
         "Client", "Client", false,
         QStringLiteral("Joined Atelier. Client stays open, as it was chosen meanwhile.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SwitchDesk desk(std::make_shared<VirtualTime>(kWednesdayMorning));
        AppModel& model = *desk.model;
        row.act(desk);

        QSet<QString> seen;
        QStringList running;
        for (const Administration& books : model.administrations()) {
            EntryStore store(model.databasePath(books.id));
            for (const QString& id : store.allIds()) {
                EXPECT_FALSE(seen.contains(id)) << "in two sets of books: " << id.toStdString();
                seen.insert(id);
            }
            for (const TimeEntry& entry : store.recentEntries(100)) {
                if (entry.isOpen())
                    running.append(books.name);
            }
        }
        EXPECT_EQ(running, row.running.isEmpty() ? QStringList() : QStringList{row.running});
        EXPECT_EQ(model.administration().name, row.open);
        // The panel shows the running session of the books it shows.
        EXPECT_EQ(model.tracker()->current(), model.store()->openEntry());
        EXPECT_EQ(model.tracker()->current() && model.tracker()->current()->id == desk.first,
                  row.firstRunsOn);
        ASSERT_TRUE(model.status());
        EXPECT_EQ(model.status()->text, row.status);
    }
}

// Books that cannot be opened: a Start pressed while they open says so, not that the
// project is missing from the temporary books that stand in for them; a Stop pressed while
// such a start waits, however long, says it never started.
TEST_F(BooksSwitchTest, APressWhileBooksOpenSaysWhatHappenedToIt) {
    // An id that cannot name a file.
    const Administration broken{.id = QStringLiteral(".hidden"), .name = QStringLiteral("Broken")};
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "Stop meanwhile" : "Start");
        SwitchDesk desk(std::make_shared<VirtualTime>(kWednesdayMorning));
        AppModel& model = *desk.model;
        std::optional<QCoro::Task<>> switching;
        std::optional<QCoro::Task<>> starting;
        {
            HeldQueue reading(HistoryTestHooks::queue(model));
            switching = model.switchTo(broken);
            starting = model.start(kSwitchDrawing);
            ASSERT_TRUE(model.startingSession());
            desk.computer.time->advance(90);
            if (stopped) {
                run(model.stop());
                ASSERT_TRUE(model.status());
                EXPECT_EQ(model.status()->text,
                          QStringLiteral("Stopped before Broken was open: Drawing never started, "
                                         "so nothing was recorded."));
            }
        }
        run(std::move(*switching));
        run(std::move(*starting));
        EXPECT_EQ(model.administration().name, QStringLiteral("Broken"));
        EXPECT_EQ(model.tracker()->current(), std::nullopt);
        EXPECT_EQ(model.startingSession(), std::nullopt);
        ASSERT_TRUE(model.startupError());
        ASSERT_TRUE(model.status());
        if (stopped) {
            EXPECT_EQ(model.status()->text, QStringLiteral("Switched to Broken."));
            continue;
        }
        EXPECT_TRUE(model.startupError()->startsWith(QStringLiteral("Could not open Broken. (")));
        EXPECT_EQ(model.status()->text,
                  *model.startupError() + QStringLiteral(" Drawing was not started."));
        EXPECT_EQ(model.status()->kind, StatusMessage::Kind::failure);
    }
}

// A Start pressed while other books open shows at once what is about to start, and Pause,
// Resume, Stop and Cancel recording pressed meanwhile act on that start, never on the books
// being left.
TEST_F(BooksSwitchTest, AStartWaitingForOtherBooksShowsAtOnceAndThePanelActsOnIt) {
    using Press = std::function<QCoro::Task<>(AppModel&)>;
    const auto done = []() -> QCoro::Task<> { co_return; };
    const auto pause = [done](AppModel& m) {
        m.pauseSession();
        return done();
    };
    const QString inStudio = QStringLiteral("Starting Drawing in Studio…");
    // What the switch said of the session it stopped in the books being left.
    const QString stopped = QStringLiteral("Logged 30m to Drawing.");
    const struct {
        const char* what;
        std::vector<Press> meanwhile;
        std::optional<QString> shown; // what the panel shows after the presses
        bool shownPaused;
        QString said;    // the status after the presses
        QString running; // the books with a running session at the end; none when empty
        bool paused;
        QString status; // at the end
    } rows[] = {
        {"nothing",
         {},
         inStudio,
         false,
         stopped,
         "Studio",
         false,
         QStringLiteral("Switched to Studio.")},
        {"Pause",
         {pause},
         inStudio,
         true,
         stopped,
         "Studio",
         true,
         QStringLiteral("Switched to Studio.")},
        {"Pause, then Resume",
         {pause,
          [done](AppModel& m) {
              m.resumeSession();
              return done();
          }},
         inStudio,
         false,
         stopped,
         "Studio",
         false,
         QStringLiteral("Switched to Studio.")},
        {"Cancel recording",
         {[](AppModel& m) { return m.cancelRecording(); }},
         std::nullopt,
         false,
         QStringLiteral("Discarded the recording on 2024-001."),
         "",
         false,
         QStringLiteral("Switched to Studio.")},
        {"Stop",
         {[](AppModel& m) { return m.stop(); }},
         std::nullopt,
         false,
         QStringLiteral("Stopped before Studio was open: Drawing never started, so nothing was "
                        "recorded."),
         "",
         false,
         QStringLiteral("Switched to Studio.")},
        {"Start again",
         {[](AppModel& m) { return m.start(kSwitchDrawing); }},
         inStudio,
         false,
         stopped,
         "Studio",
         false,
         QStringLiteral("Switched to Studio.")},
        {"a switch to other books",
         {[](AppModel& m) { return m.switchTo(kSwitchClient); }},
         QStringLiteral("Starting Drawing in Client…"),
         false,
         stopped,
         "Client",
         false,
         QStringLiteral("Switched to Client.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SwitchDesk desk(std::make_shared<VirtualTime>(kWednesdayMorning));
        AppModel& model = *desk.model;
        std::optional<QCoro::Task<>> switching;
        std::optional<QCoro::Task<>> starting;
        std::vector<QCoro::Task<>> pressed;
        {
            // The books being opened wait on a history read meanwhile.
            HeldQueue reading(HistoryTestHooks::queue(model));
            switching = model.switchTo(kSwitchStudio);
            starting = model.start(kSwitchDrawing);
            ASSERT_TRUE(model.startingSession());
            EXPECT_EQ(model.startingSession()->text(), inStudio);
            for (const Press& press : row.meanwhile)
                pressed.push_back(press(model));
            const std::optional<StartingSession>& shown = model.startingSession();
            EXPECT_EQ(shown ? std::optional<QString>(shown->text()) : std::nullopt, row.shown);
            EXPECT_EQ(shown && shown->paused, row.shownPaused);
            ASSERT_TRUE(model.status());
            EXPECT_EQ(model.status()->text, row.said);
            desk.computer.time->advance(5);
        }
        run(std::move(*switching));
        run(std::move(*starting));
        for (QCoro::Task<>& press : pressed)
            run(std::move(press));

        EXPECT_EQ(model.startingSession(), std::nullopt);
        QStringList running;
        for (const Administration& books : model.administrations()) {
            for (const TimeEntry& entry :
                 EntryStore(model.databasePath(books.id)).recentEntries(10))
                if (entry.isOpen())
                    running.append(books.name);
        }
        EXPECT_EQ(running, row.running.isEmpty() ? QStringList() : QStringList{row.running});
        EXPECT_EQ(model.tracker()->current(), model.store()->openEntry());
        EXPECT_EQ(model.tracker()->isPaused(), row.paused);
        // The session of the books left was ended by the switch, whole, and nothing else.
        const std::optional<TimeEntry> first =
            EntryStore(model.databasePath(kSwitchLocal.id)).entry(desk.first);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->duration(desk.computer.time->now()), 30 * 60);
        ASSERT_TRUE(model.status());
        EXPECT_EQ(model.status()->text, row.status);
    }
}

} // namespace
