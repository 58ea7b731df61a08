// The status line's sentences reach a screen reader as messages spoken wherever the focus is,
// not only as a label that changed: every new message once, from whichever window shows it.
#include "app/views/files/VokFile.h"
#include "app/views/main/MainWindow.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/TrackerPopover.h"

#include "../components/AccessibleTree.h"
#include "../components/FocusEvents.h"
#include "Fixtures.h"
#include "Settle.h"
#include "export/HoursArchive.h"
#include "model/ModelHarness.h"
#include "model/StudioInvite.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>

#include <optional>
#include <random>

namespace vok {
namespace {

using namespace vok::testing;

class StatusMessages : public ModelTest {
protected:
    void SetUp() override {
        run(model->bootstrap());
        addProjects(*model, {kFacade});
    }
};

// Random runs of what sets a message (a deletion, its undo, both at once, a stop, the hot key
// with nothing to start, a failed write) while the panel, the main window, both or neither
// show: each new message is spoken once, in its words, even where they repeat the last one's,
// and a reader that reads them only once the step is over reads each in its own words; one
// set while no window shows it is spoken once one does.
TEST_F(StatusMessages, EveryNewMessageIsSpokenOnceWhereverItShows) {
    std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
    MainWindow window(*model);
    window.resize(1200, 800);
    QStringList wanted;
    QObject watching;
    const auto showing = [&] { return panel->isVisible() || window.isVisible(); };
    QObject::connect(model.get(), &AppModel::statusChanged, &watching, [&] {
        if (model->status() && showing())
            wanted.append(model->status()->text);
    });
    Announcements heard;
    std::mt19937 random(55);
    const std::function<void()> steps[] = {
        [&] {
            const TimeEntry entry =
                saveSession(*model, kFacade, time->now() - 7200 - random() % 3600, 600);
            run(model->deleteEntries({entry}));
        },
        [&] { run(model->undoDeletion()); },
        [&] {
            run(model->deleteEntries(
                {saveSession(*model, kFacade, time->now() - 7200 - random() % 3600, 600)}));
            run(model->undoDeletion());
        },
        [&] {
            run(model->start(kFacade));
            time->advance(60 + random() % 600);
            model->tracker()->reload();
            run(model->stop());
        },
        [&] { run(model->toggle()); },
        [&] { time->advance(13); },
        [&] { panel->setVisible(!panel->isVisible()); },
        [&] { window.setVisible(!window.isVisible()); },
    };
    std::optional<FocusEvents> reader;
    if (FocusEvents::canHear())
        reader.emplace();
    QStringList readLate;
    panel->show();
    window.show();
    for (int step = 0; step < 120; ++step) {
        steps[random() % std::size(steps)]();
        VirtualTime::drain();
        if (reader)
            readLate += reader->takeMessagesReadNow();
    }
    ASSERT_GE(wanted.size(), 20);
    EXPECT_EQ(heard.messages(), wanted);
    if (reader) {
        EXPECT_EQ(readLate, wanted);
    }
    EXPECT_THAT(wanted, ::testing::Contains(QStringLiteral("Deleted 1 session.")));
}

// A join opens the studio's books and says so: a reader hears it once, from whichever window
// shows it, and again from none that opens later.
TEST_F(StatusMessages, AJoinIsHeardOnce) {
    if (!FocusEvents::canHear())
        GTEST_SKIP() << "no platform accessibility";
    StudioInvite invite;
    invite.name = QStringLiteral("Studio Nord");
    invite.folderPath = computer.root.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(invite.folderPath));
    std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
    MainWindow window(*model);
    window.resize(1200, 800);
    window.show();
    VirtualTime::drain();
    FocusEvents heard;
    run(model->join(invite, QStringLiteral("Bea")));
    ASSERT_TRUE(settleWorkers());
    VirtualTime::drain();
    ASSERT_EQ(model->administration().name, invite.name);
    panel->show();
    panel->shown();
    VirtualTime::drain();
    EXPECT_EQ(heard.messages(), QStringList{QStringLiteral("Joined Studio Nord.")});
}

// Whichever way the invitation was answered, a reader hears once that the join worked: from
// the window in sight as it ends, else from the first that comes into sight after it. Where
// the join stops a running session, the reader hears the stop and then the join, wherever the
// person is, though it reads both only after the join.
TEST_F(StatusMessages, AJoinIsHeardOnceWhicheverWayItWasAnswered) {
    if (!FocusEvents::canHear())
        GTEST_SKIP() << "no platform accessibility";
    const struct {
        const char* way;
        bool running;
        bool mainWindow;
        bool panel;
    } ways[] = {
        {"from the file manager, no window of Vok in sight", false, false, false},
        {"from the file manager while a session runs", true, false, false},
        {"while the main window shows History", false, true, false},
        {"while a session runs and the main window shows History", true, true, false},
        {"while a session runs and the panel shows", true, false, true},
        {"while a session runs and both show", true, true, true},
    };
    int round = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        OneComputer other;
        std::unique_ptr<AppModel>& books = other.model;
        run(books->bootstrap());
        addProjects(*books, {kFacade});
        StudioInvite invite;
        invite.name = QStringLiteral("Studio Nord");
        invite.folderPath = other.computer.root.filePath(QStringLiteral("share%1").arg(++round));
        ASSERT_TRUE(QDir().mkpath(invite.folderPath));
        std::unique_ptr<TrackerPopover> panel(assemblePanel(*books));
        MainWindow window(*books);
        window.resize(1200, 800);
        books->setWindowSection(MainWindowSection::history);
        if (way.running) {
            run(books->start(kFacade));
            other.time->advance(5 * 60);
            books->tracker()->reload();
        }
        window.setVisible(way.mainWindow);
        panel->setVisible(way.panel);
        VirtualTime::drain();
        FocusEvents heard;
        run(books->join(invite, QStringLiteral("Bea")));
        ASSERT_TRUE(settleWorkers());
        VirtualTime::drain();
        ASSERT_EQ(books->administration().name, invite.name);
        // A second later the person opens the panel, and then the main window, to look.
        other.time->advance(1);
        if (!way.panel) {
            panel->show();
            panel->shown();
        }
        VirtualTime::drain();
        window.show();
        VirtualTime::drain();
        EXPECT_EQ(heard.messages().count(QStringLiteral("Joined Studio Nord.")), 1)
            << heard.messages().join(u'|').toStdString();
        QStringList told{QStringLiteral("Joined Studio Nord.")};
        if (way.running)
            told.prepend(QStringLiteral("Logged 5m to Facade."));
        EXPECT_EQ(heard.takeMessagesReadNow(), told);
        panel.reset();
    }
}

// What a ".vok" file's window did, answered by Return: an archive added, an invitation joined. The
// window goes without passing through another face or moving its focus, and the outcome is heard
// once from wherever the person is: the panel or the main window on History in sight as it comes,
// or neither, the panel opened 1, 2 or 6 s later, or the main window. A reader that reads late
// reads each in its own words.
TEST_F(StatusMessages, AFileWindowsOutcomeIsHeardOnceWhereverThePersonIs) {
    if (!FocusEvents::canHear())
        GTEST_SKIP() << "no platform accessibility";
    enum class Place { panel, mainWindow, panelLater, mainWindowLater };
    const struct {
        const char* where;
        Place place;
        double later;
    } places[] = {
        {"the panel in sight", Place::panel, 1},
        {"the main window on History in sight", Place::mainWindow, 1},
        {"no window, the panel opened a second later", Place::panelLater, 1},
        {"no window, the panel opened 2 s later", Place::panelLater, 2},
        {"no window, the panel opened 6 s later", Place::panelLater, 6},
        {"no window, the main window opened 6 s later", Place::mainWindowLater, 6},
    };
    enum class Answer { add, join };
    const struct {
        const char* what;
        Answer answer;
    } answers[] = {
        {"an archive added", Answer::add},
        {"an invitation joined", Answer::join},
    };
    int round = 0;
    for (const auto& answer : answers) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(answer.what) + ", " + place.where);
            OneComputer other;
            AppModel& books = *other.model;
            run(books.bootstrap());
            addProjects(books, {kFacade});
            const QString local = books.administration().name;
            std::unique_ptr<TrackerPopover> panel(assemblePanel(books));
            MainWindow window(books);
            window.resize(1200, 800);
            books.setWindowSection(MainWindowSection::history);
            panel->setVisible(place.place == Place::panel);
            window.setVisible(place.place == Place::mainWindow);
            VirtualTime::drain();

            // The file, as the file manager hands it over.
            const QString path =
                other.computer.root.filePath(QStringLiteral("file%1.vok").arg(++round));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QString said;
            if (answer.answer == Answer::join) {
                StudioInvite invite;
                invite.name = QStringLiteral("Studio Nord");
                invite.folderPath = other.computer.root.filePath(QStringLiteral("share"));
                invite.createdAt = other.time->now();
                ASSERT_TRUE(QDir().mkpath(invite.folderPath));
                file.write(invite.encoded());
                said = QStringLiteral("Joined Studio Nord.");
            } else {
                const Instant at = other.time->now() - 2 * 86400;
                const TimeEntry entry{.id = QStringLiteral("8C1F3A52-0D4B-4E0A-9B7E-2F5C6D7E8F90"),
                                      .machineName = QStringLiteral("Studio PC"),
                                      .startedAt = at,
                                      .endedAt = at + 50 * 60,
                                      .projectSerial = kFacade.serial,
                                      .projectName = kFacade.name,
                                      .clientName = kFacade.clientName,
                                      .createdAt = at,
                                      .updatedAt = at};
                file.write(HoursArchive(QStringLiteral("Office"), QStringLiteral("Studio PC"),
                                        {kFacade}, {entry}, std::nullopt, other.time->now())
                               .encoded());
                said = QStringLiteral("Added 1 session, 50m, to %1.").arg(local);
            }
            file.close();
            books.receiveInvite(path);
            ASSERT_TRUE(settle([&] {
                return books.pendingInvite() ||
                       (books.pendingArchive() && books.importPlan() && !books.isPlanningImport());
            }));
            VirtualTime::drain();
            VokFile opened(books);
            QObject::connect(&opened, &VokFile::dismissRequested, &opened, &QWidget::hide);
            opened.show();
            opened.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&opened));
            if (auto* name = opened.findChild<QLineEdit*>(QStringLiteral("nameField")))
                name->setText(QStringLiteral("Bea"));
            VirtualTime::drain();

            FocusEvents heard;
            QTest::keyClick(opened.windowHandle(), Qt::Key_Return);
            ASSERT_TRUE(settle([&] { return !opened.isVisible(); }));
            ASSERT_TRUE(settleWorkers());
            VirtualTime::drain();
            // The window went as it was: the focus stayed where Return was pressed.
            EXPECT_THAT(heard.said(), ::testing::IsEmpty());

            other.time->advance(place.later);
            VirtualTime::drain();
            if (place.place == Place::panelLater) {
                panel->show();
                panel->shown();
            } else if (place.place == Place::mainWindowLater) {
                window.show();
            }
            VirtualTime::drain();
            // Then the person looks in the other window too.
            panel->show();
            panel->shown();
            window.show();
            VirtualTime::drain();
            EXPECT_EQ(heard.messages(), QStringList{said});
            EXPECT_EQ(heard.takeMessagesReadNow(), QStringList{said});
            panel.reset();
        }
    }
}

// What a reader lists: both windows' lines hold the sentence as text, and the line that said it
// holds one notification in sight, named by the sentence, so that the sentence is what the
// reader speaks; the other window holds none, as readers speak a notification wherever it
// shows.
TEST_F(StatusMessages, TheLineReadsAsANotificationOfItsSentence) {
    std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
    MainWindow window(*model);
    panel->show();
    window.show();
    run(model->deleteEntries({saveSession(*model, kFacade, time->now() - 7200, 600)}));
    VirtualTime::drain();
    QList<int> notesShown;
    for (QWidget* root : {static_cast<QWidget*>(panel.get()), static_cast<QWidget*>(&window)}) {
        auto* text = root->findChild<QWidget*>(QStringLiteral("statusText"));
        ASSERT_NE(text, nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(text);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::StaticText);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Deleted 1 session."));
        int shown = 0;
        for (QWidget* note : root->findChildren<QWidget*>(QStringLiteral("statusNote"))) {
            if (!note->isVisible())
                continue;
            ++shown;
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(note);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->role(), QAccessible::Notification);
            EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Deleted 1 session."));
        }
        notesShown.append(shown);
    }
    EXPECT_THAT(notesShown, ::testing::UnorderedElementsAre(0, 1));
}

} // namespace
} // namespace vok
