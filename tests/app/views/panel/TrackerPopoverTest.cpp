/*
 * Drives the tracker popover through the PanelTest fixture: a test changes the model or the panel
 * state, or sends clicks and keys, and then reads the named widgets back for visibility, text and
 * position. Model, panel and virtual clock belong to the fixture, and some tests rebuild the panel
 * to begin from a known face. Draining the virtual time or turning the event loop comes before
 * most readings, because the panel may follow a change only later. The tests about folding and
 * hovering switch Motion on for the part they measure and step the running animations by hand, so
 * no real time has to pass.
 */
#include "PanelHarness.h"

#include "../components/AccessibleTree.h"

#include "app/views/components/ConnectionInfo.h"
#include "app/views/components/Motion.h"
#include "app/views/panel/UpdateLine.h"

#include <QHoverEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

namespace vok::testing {
namespace {

using ::testing::ElementsAre;

// Every section and control whose visibility the faces decide.
const char* const kParts[] = {
    "updateLine",
    "idlePrompt",
    "idleFace",
    "runningFace",
    "workStatusArt",
    "trackedToday",
    "statusPhrase",
    "armedReadout",
    "armedInternalReadout",
    "taskPicker",
    "noteField",
    "startButton",
    "pauseButton",
    "resumeButton",
    "stopButton",
    "switchButton",
    "cancelRecordingButton",
    "cancelConfirmation",
    "startingLine",
    "statusLine",
    "undoButton",
};

// A start on Facade that waits for the Studio's books to open.
StartingSession startingFacade() {
    // The waiting start is put together by hand, so the face can be tested without a second
    // administration that really has to open.
    return {.session = {.projectSerial = kFacade.serial,
                        .projectName = kFacade.name,
                        .clientName = kFacade.clientName},
            .administrationName = QStringLiteral("Studio"),
            .ask = 1};
}

// Each row is checked in both directions: the parts it lists must show and every other name in
// kParts must be hidden. A control that appears on the wrong face therefore fails the row even if
// the row never mentions it.
TEST_F(PanelTest, EachModelStateShowsItsFace) {
    addProjects(*model, {kFacade, kLibrary, kKiosk});
    const struct Case {
        const char* what;
        std::function<void(PanelTest&)> arrange;
        // Only names that also stand in kParts count here, since the loop below walks kParts.
        // Another name in this set would go unchecked.
        std::set<std::string> shown;
        // These are looked up by their own object names and need not be in kParts, as todayTotal
        // and elapsedTime are not.
        std::map<std::string, QString> texts;
    } cases[] = {
        {"an empty day, nothing armed",
         [](PanelTest&) {},
         {"idleFace", "workStatusArt", "trackedToday"},
         {{"todayTotal", QStringLiteral("0m")}}},
        {"45 minutes logged today",
         [](PanelTest& t) {
             // The session began an hour ago and lasted 45 minutes, so it ended 15 minutes before
             // now and its whole length counts as finished work.
             saveSession(*t.model, kFacade, t.time->now() - 3600, 45 * 60);
             t.model->tracker()->reload();
         },
         {"idleFace", "workStatusArt", "statusPhrase"},
         {{"todayTotal", QStringLiteral("45m")},
          {"statusPhrase", QStringLiteral("Good start")},
          {"sessionCount", QStringLiteral("· 1 session")}}},
        {"a project armed, tasks on",
         [](PanelTest& t) {
             // Tasks have to be switched on for the picker to show. The row below arms work
             // without this step and expects the note field but no taskPicker.
             run(t.model->saveTaskList(true, {QStringLiteral("Design")}));
             t.model->arm(kLibrary);
         },
         {"idleFace", "trackedToday", "armedReadout", "taskPicker", "noteField", "startButton"},
         {{"armedName", QStringLiteral("Reading room")}}},
        {"internal work armed, tasks off",
         [](PanelTest& t) { t.model->armInternal(QStringLiteral("Team meeting")); },
         {"idleFace", "trackedToday", "armedInternalReadout", "noteField", "startButton"},
         {}},
        {"running five seconds",
         [](PanelTest& t) {
             run(t.model->start(kFacade));
             t.wait(5);
         },
         {"runningFace", "pauseButton", "stopButton", "cancelRecordingButton"},
         {{"elapsedTime", QStringLiteral("0:05")}}},
        {"paused after an hour and a minute",
         [](PanelTest& t) {
             run(t.model->start(kFacade));
             // 3660 seconds are 61 minutes, which crosses the hour and brings the longer form
             // 1:01:00. The five seconds of the row above stay in the short form 0:05.
             t.wait(3660);
             t.model->tracker()->pause(t.time->now());
         },
         {"runningFace", "resumeButton", "stopButton", "cancelRecordingButton"},
         {{"elapsedTime", QStringLiteral("1:01:00")}}},
        {"running with another project armed",
         [](PanelTest& t) {
             run(t.model->start(kFacade));
             // Arming leaves the running session alone and only adds the offer to switch, so Pause
             // and Stop stay. The button names the project by its number here.
             t.model->arm(kLibrary);
         },
         {"runningFace", "pauseButton", "stopButton", "switchButton", "cancelRecordingButton"},
         {{"switchButton", QStringLiteral("Switch to P26021")}}},
        {"running with its own project armed",
         [](PanelTest& t) {
             run(t.model->start(kFacade));
             // With the running project itself armed there is nothing to switch to, so
             // switchButton is missing from the expected parts.
             t.model->arm(kFacade);
         },
         {"runningFace", "pauseButton", "stopButton", "cancelRecordingButton"},
         {}},
        {"running with a project without a number armed",
         [](PanelTest& t) {
             run(t.model->start(kFacade));
             // A local project has no number, so the button has to fall back to the name.
             t.model->setArmedProject(Project::local(QStringLiteral("Canteen"), {}));
         },
         {"runningFace", "pauseButton", "stopButton", "switchButton", "cancelRecordingButton"},
         {{"switchButton", QStringLiteral("Switch to Canteen")}}},
        {"running with internal work armed",
         [](PanelTest& t) {
             run(t.model->start(kFacade));
             // Internal work armed over a running session brings no switch button, unlike another
             // project in the rows above.
             t.model->armInternal(QStringLiteral("Admin"));
         },
         {"runningFace", "pauseButton", "stopButton", "cancelRecordingButton"},
         {}},
        {"asking to discard",
         [](PanelTest& t) {
             run(t.model->start(kFacade));
             // 65 seconds give the 1:05 in the question. The question takes the place of
             // cancelRecordingButton, while Pause and Stop remain in reach.
             t.wait(65);
             t.click("cancelRecordingButton");
         },
         {"runningFace", "pauseButton", "stopButton", "cancelConfirmation"},
         {{"discardQuestion", QStringLiteral("Discard 1:05? It will not be recorded.")}}},
        {"a start waiting for other books to open",
         [](PanelTest& t) { t.model->setStartingSession(startingFacade()); },
         {"runningFace", "startingLine", "pauseButton", "stopButton", "cancelRecordingButton"},
         {{"startingLine", QStringLiteral("Starting Facade in Studio…")},
          {"elapsedTime", QStringLiteral("0:00")}}},
        {"Pause pressed on a start waiting for other books",
         [](PanelTest& t) {
             t.model->setStartingSession(startingFacade());
             // No session runs yet, but the press must still show: Resume replaces Pause while the
             // starting line stays.
             t.click("pauseButton");
         },
         {"runningFace", "startingLine", "resumeButton", "stopButton", "cancelRecordingButton"},
         {{"startingLine", QStringLiteral("Starting Facade in Studio…")}}},
        {"an away period over a running session",
         [](PanelTest& t) {
             run(t.model->start(kFacade));
             // 3900 seconds are 65 minutes, hence 1h 5m. The report carries the id of the running
             // session, so that session has to be started first. The expected time has a narrow
             // no-break space, U+202F, before AM, and an ordinary space there would fail the
             // comparison.
             t.model->setIdleReport(IdleReport{.began = localTime(2026, 3, 4, 9, 55),
                                               .seconds = 3900,
                                               .entryId = t.model->tracker()->current()->id});
         },
         {"idlePrompt", "runningFace", "pauseButton", "stopButton", "cancelRecordingButton"},
         {{"awayTitle", QStringLiteral("Away for 1h 5m")},
          {"awayDetail", QStringLiteral("The timer kept running since 9:55\u202FAM.")}}},
        {"an update available",
         [](PanelTest& t) {
             t.model->setAvailableUpdate(
                 UpdateChecker::Available{.manifest = {.version = QStringLiteral("1.4.0"),
                                                       .notes = QStringLiteral("Faster.")}});
         },
         {"updateLine", "idleFace", "workStatusArt", "trackedToday"},
         {{"updateTitle", QStringLiteral("Vok 1.4.0 is available")},
          {"updateNotesButton", QStringLiteral("What’s new")}}},
        {"a start-up error over a status message",
         [](PanelTest& t) {
             // Both messages are set to show which one wins. The error takes the status line, and
             // undoButton stays hidden although the message underneath has a deletion that could
             // be undone.
             t.model->setStatus(StatusMessage{.text = QStringLiteral("Deleted 1 session."),
                                              .undoableDeletions = {QStringLiteral("X")}});
             t.model->setStartupError(QStringLiteral("Could not open the books."));
         },
         {"idleFace", "workStatusArt", "trackedToday", "statusLine"},
         {{"statusText", QStringLiteral("Could not open the books.")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A computer of its own keeps the sessions, tasks and armed work of one row out of the
        // next. The clock is still the fixture's, so time runs on from row to row, and the rows
        // count from time->now() or from their own start.
        Computer fresh{time};
        model.reset();
        panel.reset();
        model = fresh.makeModel();
        run(model->bootstrap());
        addProjects(*model, {kFacade, kLibrary, kKiosk});
        panel = std::make_unique<TrackerPopover>(*model);
        // The panel already exists when the row is arranged, so this tests that it follows
        // changes, not merely that it is built right.
        c.arrange(*this);
        VirtualTime::drain();
        for (const char* name : kParts)
            EXPECT_EQ(shows(name), c.shown.contains(name)) << name;
        for (const auto& [name, expected] : c.texts)
            EXPECT_EQ(text(name.c_str()), expected) << name;
        // The panel was built on a reference to the model, and the model came from a computer that
        // ends with this pass. Both are therefore dropped here, the panel first.
        panel.reset();
        model.reset();
    }
}

// The symbol buttons are heard by their help texts, the task menu with its task.
TEST_F(PanelTest, ScreenReadersHearEachControlByItsLabel) {
    addProjects(*model, {kFacade});
    run(model->saveTaskList(true, {QStringLiteral("Design")}));
    model->arm(kFacade);
    VirtualTime::drain();
    // The task menu is heard with its chosen task after the label. That is General here, although
    // Design is the only task that was saved.
    const std::pair<const char*, QString> idle[] = {
        {"startButton", "Start"},   {"historyButton", "History"},    {"settingsButton", "Settings"},
        {"quitButton", "Quit Vok"}, {"taskPicker", "Task, General"},
    };
    for (const auto& [name, label] : idle)
        EXPECT_EQ(spoken(part(name)), label) << name;

    run(model->start(kFacade));
    wait(5);
    const std::pair<const char*, QString> running[] = {
        {"pauseButton", "Pause"},
        {"stopButton", "Stop"},
        {"detailsEllipsis", part("detailsEllipsis")->toolTip()},
    };
    for (const auto& [name, label] : running)
        EXPECT_EQ(spoken(part(name)), label) << name;
    // The ellipsis was compared with its own tooltip above, which two empty strings would also
    // pass. This makes sure that there is something to hear.
    EXPECT_FALSE(part("detailsEllipsis")->toolTip().isEmpty());
}

// Five things that Escape can close are open at once, and six presses show the order in which they
// go: the project editor, the discard question, adding a project, the filter and last the armed
// project.
TEST_F(PanelTest, EscapeClosesOrClearsOneThingPerPress) {
    addProjects(*model, {kFacade});
    // A plain label does for the editor. Its object name is what lets shows() and part() find it
    // once the panel has placed it.
    panel->setInlineEditorFactory([](const Project& project) {
        auto* editor = new QLabel(project.name);
        editor->setObjectName(QStringLiteral("inlineEditor"));
        return editor;
    });
    model->arm(kFacade);
    model->setProjectFilter(QStringLiteral("fac"));
    state().setAddingProject(true);
    state().setConfirmingCancel(true);
    // Editing a project puts the inline editor in the picker's place, which is why the search
    // field must be hidden right after this.
    state().setEditingProject(kFacade);
    ASSERT_TRUE(shows("inlineEditor"));
    EXPECT_FALSE(search->isVisibleTo(panel.get()));

    int dismissed = 0;
    QObject::connect(&state(), &PanelState::dismissRequested, [&] { ++dismissed; });
    struct Step {
        // What is still open after one press. Keeping the whole state, and not only the part that
        // should change, catches a press that closes two things.
        bool editing, confirming, adding;
        QString filter;
        bool armed;
    };
    std::vector<Step> seen;
    std::vector<bool> consumed;
    for (int i = 0; i < 6; ++i) {
        consumed.push_back(press(Qt::Key_Escape));
        seen.push_back({state().editingProject().has_value(), state().isConfirmingCancel(),
                        state().isAddingProject(), model->projectFilter(),
                        model->armedProject().has_value()});
    }
    // The first five presses each have something to close and are consumed. The sixth finds
    // nothing left and is not, and over all six there is a single request to dismiss the panel.
    EXPECT_THAT(consumed, ElementsAre(true, true, true, true, true, false));
    const QString fac = QStringLiteral("fac");
    // Read row by row, one value falls away each time: editing, confirming, adding, then the
    // filter becomes empty, then nothing is armed. The last row equals the one before it.
    const Step expected[] = {{false, true, true, fac, true},   {false, false, true, fac, true},
                             {false, false, false, fac, true}, {false, false, false, {}, true},
                             {false, false, false, {}, false}, {false, false, false, {}, false}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].editing, expected[i].editing);
        EXPECT_EQ(seen[i].confirming, expected[i].confirming);
        EXPECT_EQ(seen[i].adding, expected[i].adding);
        EXPECT_EQ(seen[i].filter, expected[i].filter);
        EXPECT_EQ(seen[i].armed, expected[i].armed);
    }
    // The editor went with the first press and the picker came back.
    EXPECT_EQ(part("inlineEditor"), nullptr);
    EXPECT_TRUE(search->isVisibleTo(panel.get()));
    EXPECT_EQ(dismissed, 1);
}

TEST_F(PanelTest, ArrowsAreAlwaysConsumedAndMoveTheArmedProjectRound) {
    // With no projects the arrows have nowhere to go. They are consumed all the same and must not
    // arm anything.
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_FALSE(model->armedProject());

    addProjects(*model, {kFacade, kLibrary, kKiosk});
    // The order comes from the model, so the test holds whatever way the picker sorts its
    // projects.
    const QList<Project> list = model->pickerProjects();
    ASSERT_EQ(list.size(), 3);
    model->arm(list[0]);
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(model->armedProject()->serial, list[1].serial);
    // Down went from index 0 to 1. The first Up returns to 0 and the second wraps round to 2, the
    // last of the three.
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_EQ(model->armedProject()->serial, list[2].serial);
}

// Space only pauses and Return only resumes, so the wrong key for the present state must leave the
// session as it was. Ctrl+Return stops from either state.
TEST_F(PanelTest, SessionKeysFollowTheFace) {
    addProjects(*model, {kFacade});
    const struct {
        const char* what;
        bool paused;
        QKeyCombination key;
        // Whether a session still exists after the key, and whether the tracker is then paused. A
        // stopped session leaves neither, even if it was paused before.
        bool current, pausedAfter;
    } cases[] = {
        {"Space pauses a running session", false, Qt::Key_Space, true, true},
        {"Return does nothing while running", false, Qt::Key_Return, true, false},
        {"Return resumes a paused session", true, Qt::Key_Return, true, false},
        {"Space does nothing while paused", true, Qt::Key_Space, true, true},
        {"Ctrl+Return stops a running session", false, Qt::CTRL | Qt::Key_Return, false, false},
        {"Ctrl+Return stops a paused session", true, Qt::CTRL | Qt::Key_Return, false, false},
    };
    showActive();
    // Keys typed into a text field are the field's.
    panel->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run(model->start(kFacade));
        wait(120);
        if (c.paused)
            model->tracker()->pause(time->now());
        // The panel may learn of the start or the pause only later, so that has to be through
        // before the key is sent.
        VirtualTime::drain();
        QTest::keyClick(panel.get(), c.key.key(), c.key.keyboardModifiers());
        VirtualTime::drain();
        EXPECT_EQ(model->tracker()->current().has_value(), c.current);
        EXPECT_EQ(model->tracker()->isPaused(), c.pausedAfter);
        // Ends what the row left running, so that the next row starts its own session. After the
        // Ctrl+Return rows the session is already gone.
        run(model->stop());
    }
}

// Return means two things here. In the search field it belongs to the picker and must not start
// the armed project, while in the note field it starts it with the note just typed.
TEST_F(PanelTest, ReturnStartsWhatIsArmedUnlessAPickerFieldTakesIt) {
    addProjects(*model, {kFacade});
    int submitted = 0;
    QObject::connect(search, &QLineEdit::returnPressed, [&] { ++submitted; });
    showActive();
    model->arm(kFacade);
    VirtualTime::drain();

    search->setFocus();
    QTest::keyClick(search, Qt::Key_Return);
    VirtualTime::drain();
    EXPECT_EQ(submitted, 1);
    EXPECT_FALSE(model->tracker()->current());

    auto* note = part<QLineEdit>("noteField");
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("Plans"));
    QTest::keyClick(note, Qt::Key_Return);
    VirtualTime::drain();
    ASSERT_TRUE(model->tracker()->current());
    EXPECT_EQ(model->tracker()->current()->note, QStringLiteral("Plans"));
    // Still 1: the Return in the note field did not reach the search field as well.
    EXPECT_EQ(submitted, 1);
}

// The question concerns one particular session. Left open after a change, its Discard would throw
// away a session that the user was never asked about.
TEST_F(PanelTest, TheDiscardConfirmationClosesWhenTheSessionChanges) {
    addProjects(*model, {kFacade, kLibrary});
    run(model->start(kFacade));
    wait(120);
    state().setConfirmingCancel(true);
    // Pausing keeps the same session.
    model->tracker()->pause(time->now());
    EXPECT_TRUE(state().isConfirmingCancel());
    // Starting another project replaces the paused session, and that has to close the question.
    run(model->start(kLibrary));
    EXPECT_FALSE(state().isConfirmingCancel());

    // Opened again on the new session, so that stopping has a question to close too.
    state().setConfirmingCancel(true);
    run(model->stop());
    EXPECT_FALSE(state().isConfirmingCancel());
}

TEST_F(PanelTest, DiscardClosesTheConfirmationAndThrowsTheSessionAway) {
    addProjects(*model, {kFacade});
    run(model->start(kFacade));
    wait(300);
    click("cancelRecordingButton");
    EXPECT_TRUE(shows("cancelConfirmation"));
    // Keeping closes the question without touching the session. The second round below answers the
    // same question the other way.
    click("keepTrackingButton");
    EXPECT_FALSE(state().isConfirmingCancel());
    EXPECT_TRUE(model->tracker()->current());

    click("cancelRecordingButton");
    click("discardButton");
    EXPECT_FALSE(state().isConfirmingCancel());
    EXPECT_FALSE(model->tracker()->current());
    // The range runs from zero to just past now, so a record of the discarded session could not
    // fall outside it.
    EXPECT_TRUE(model->store()->entries(0, time->now() + 1).isEmpty());
}

TEST_F(PanelTest, OpeningTheMainWindowSetsOnlyADifferentSection) {
    // History is made the current section beforehand, so the click on historyButton has nothing to
    // change and must not signal a change.
    model->setWindowSection(MainWindowSection::history);
    auto sectionChanges = countSignal(*model, &AppModel::windowSectionChanged);
    // Both signals write into one list, which also fixes their order: the panel asks to be
    // dismissed before it asks for the main window.
    std::vector<std::string> asked;
    QObject::connect(&state(), &PanelState::dismissRequested, [&] { asked.push_back("dismiss"); });
    QObject::connect(&state(), &PanelState::mainWindowRequested, [&] { asked.push_back("main"); });

    click("historyButton");
    EXPECT_EQ(*sectionChanges, 0);
    EXPECT_THAT(asked, ElementsAre("dismiss", "main"));

    click("settingsButton");
    EXPECT_EQ(*sectionChanges, 1);
    EXPECT_EQ(model->windowSection(), MainWindowSection::general);
    EXPECT_THAT(asked, ElementsAre("dismiss", "main", "dismiss", "main"));
}

TEST_F(PanelTest, QuitAsksNothingFromTheButtonOrCtrlQ) {
    int quits = 0;
    QObject::connect(&state(), &PanelState::quitRequested, [&] { ++quits; });
    // The button and the shortcut must each end in one quitRequested, which gives the two counted
    // at the end.
    click("quitButton");
    showActive();
    QTest::keyClick(panel.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 2);
}

TEST_F(PanelTest, TheConnectionBadgeTogglesTheExplanationAboveTheFooter) {
    // A badge may be a button, which handles a click itself, or a plain widget, which does not.
    // Both kinds must open the explanation on the first click and close it on the second.
    for (const bool isButton : {true, false}) {
        SCOPED_TRACE(isButton ? "a button" : "a plain widget");
        panel = std::make_unique<TrackerPopover>(*model);
        // The cast gives both branches one type, since QPushButton* and QLabel* do not convert to
        // each other.
        QWidget* badge = isButton ? static_cast<QWidget*>(new QPushButton(QStringLiteral("LOCAL")))
                                  : new QLabel(QStringLiteral("LOCAL"));
        panel->setConnectionBadge(badge);
        auto* info = new QLabel(QStringLiteral("Why"));
        panel->setConnectionInfo(info);
        showActive();
        EXPECT_FALSE(info->isVisible());

        QTest::mouseClick(badge, Qt::LeftButton);
        EXPECT_TRUE(state().showsConnectionInfo());
        EXPECT_TRUE(info->isVisible());
        EXPECT_TRUE(shows("connectionInfoArea"));
        QTest::mouseClick(badge, Qt::LeftButton);
        EXPECT_FALSE(state().showsConnectionInfo());
        EXPECT_FALSE(info->isVisible());
    }
}

// A fold is caught a third of the way, turned round, and then run to its end. The content's height
// part way is later compared with its height when fully open: had the fold squeezed the content,
// the two would differ.
TEST_F(PanelTest, EachFoldCutsOffItsContentRatherThanSqueezingIt) {
    const struct {
        const char* what;
        // Names the part that folds, once the panel is arranged.
        std::function<QWidget*(PanelTest&)> arrange;
        // Flips the fold each time it is called. The loop relies on this to turn a run round and
        // to open a part that began folded.
        std::function<void(PanelTest&)> toggle;
    } cases[] = {
        {"the details card",
         [](PanelTest& t) {
             addProjects(*t.model, {kFacade});
             // The two lines of note give the card a height worth folding.
             t.model->setPendingNote(QStringLiteral("North side\nwindows and doors"));
             run(t.model->start(kFacade));
             return t.part("detailsCardSpace");
         },
         [](PanelTest& t) { t.state().setShowsDetails(!t.state().showsDetails()); }},
        {"the ellipsis",
         [](PanelTest& t) {
             addProjects(*t.model, {kFacade});
             run(t.model->start(kFacade));
             return t.part("detailsEllipsis");
         },
         [](PanelTest& t) { t.state().setShowsDetails(!t.state().showsDetails()); }},
        {"the connection explanation",
         [](PanelTest& t) {
             t.panel->setConnectionInfo(new QLabel(QStringLiteral("Why\nand what to do")));
             return t.part("connectionInfoArea");
         },
         [](PanelTest& t) { t.state().setShowsConnectionInfo(!t.state().showsConnectionInfo()); }},
        {"the help under the explanation",
         [](PanelTest& t) {
             t.panel->setConnectionInfo(new ConnectionInfo(*t.model, {}));
             t.state().setShowsConnectionInfo(true);
             // The first click opens the answer so that it can be found, and the second closes it
             // again, so this case begins folded like the explanation's.
             t.click("helpButton");
             QWidget* help = t.part("helpAnswer");
             t.click("helpButton");
             return help;
         },
         [](PanelTest& t) { t.part<QAbstractButton>("helpButton")->click(); }},
        {"the update notes",
         [](PanelTest& t) {
             t.model->setAvailableUpdate(UpdateChecker::Available{
                 .manifest = {.version = QStringLiteral("2.0"),
                              .notes = QStringLiteral("- Faster\n- Calmer\n- Kinder")}});
             // The part that folds is the one around the notes, not the notes themselves.
             return t.part("updateNotes")->parentWidget();
         },
         [](PanelTest& t) { t.state().setShowsUpdateNotes(!t.state().showsUpdateNotes()); }},
        {"the day's picture",
         [](PanelTest& t) {
             // Nothing runs, so the day's readout shows.
             run(t.model->cancelRecording());
             addProjects(*t.model, {kFacade});
             t.model->tracker()->reload();
             return t.part("workStatusArt");
         },
         [](PanelTest& t) {
             // The picture shows while nothing is armed, so arming and disarming is what folds it.
             // Looking at the present state makes this work from either side.
             if (t.model->hasArmedWork())
                 t.model->setArmedProject(std::nullopt);
             else
                 t.model->arm(kFacade);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel = std::make_unique<TrackerPopover>(*model);
        QWidget* content = c.arrange(*this);
        ASSERT_NE(content, nullptr);
        showActive();
        auto* box = qobject_cast<FoldBox*>(content->parentWidget());
        ASSERT_NE(box, nullptr);
        // Some parts begin open and some folded. The checks after the second toggle compare with
        // this instead of expecting one fixed state.
        const bool shownAtFirst = !content->isHidden();
        // Remembered because limiting the content's maximum height would be one way of squeezing
        // it, and that has to stay untouched during the run.
        const int ownMaximum = content->maximumHeight();
        // A change climbs the nested layouts one turn of the event loop at a time.
        const auto settle = [] {
            for (int pass = 0; pass < 10; ++pass)
                QCoreApplication::processEvents();
        };
        // Ends that run and any other the toggle started with it.
        const auto finish = [&](QVariantAnimation* run) {
            ASSERT_NE(run, nullptr);
            // Setting the current time to the duration ends an animation at once. One toggle can
            // start several, and any left part way would still be moving the layout when the
            // heights are read.
            for (QVariantAnimation* other : panel->findChildren<QVariantAnimation*>())
                if (other->state() == QAbstractAnimation::Running)
                    other->setCurrentTime(other->duration());
            settle();
        };

        // Motion is allowed only after arranging, so the run that is stopped part way is the one
        // this toggle starts.
        Motion::setAllowed(true);
        c.toggle(*this);
        // Held by a QPointer because the second toggle may delete this animation. The check
        // further down accepts either a deleted or a stopped one.
        QPointer<QVariantAnimation> first = runningAnimation(content, "reveal");
        ASSERT_NE(first, nullptr);
        first->setCurrentTime(first->duration() / 3);
        settle();
        // Part way the box cuts the content off; the content keeps its own height.
        const int midway = content->height();
        EXPECT_GT(box->height(), 0);
        EXPECT_LT(box->height(), midway);
        EXPECT_EQ(content->maximumHeight(), ownMaximum);

        // Toggled back during the run: the later change wins and lands where it began.
        c.toggle(*this);
        QPointer<QVariantAnimation> second = runningAnimation(content, "reveal");
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(first.isNull() || first->state() != QAbstractAnimation::Running);
        finish(second);
        EXPECT_EQ(content->isHidden(), !shownAtFirst);
        EXPECT_EQ(box->isHidden(), !shownAtFirst);

        // Shown to the end, the box opens to the whole content, which kept that height.
        if (!shownAtFirst) {
            // Parts that began folded are folded again by now. Opening them once more lets the
            // checks below hold for every case.
            c.toggle(*this);
            finish(runningAnimation(content, "reveal"));
        }
        Motion::setAllowed(false);
        ASSERT_FALSE(content->isHidden());
        EXPECT_EQ(content->height(), midway);
        EXPECT_EQ(box->height(), midway);
        EXPECT_EQ(content->pos(), QPoint(0, 0));
        // At rest the fold must leave nothing behind: no height limit on the box, no offset and no
        // effect on the content. A limit left in place would cut off content that grows later.
        EXPECT_EQ(box->maximumHeight(), QWIDGETSIZE_MAX);
        EXPECT_EQ(content->graphicsEffect(), nullptr);
    }
}

// Where the session's buttons and the readout's top lie in the panel.
struct PanelSpots {
    QRect pause;
    int clockTop = 0;
    int titleTop = 0;
};

PanelSpots panelSpots(const PanelTest& t) {
    // Positions are mapped to the panel because the widgets sit in different parents, and a shift
    // in any layout between would not show in their own coordinates.
    const auto inPanel = [&t](const char* name) {
        QWidget* widget = t.part(name);
        return QRect(widget->mapTo(t.panel.get(), QPoint(0, 0)), widget->size());
    };
    return {inPanel("pauseButton"), inPanel("elapsedTime").top(), inPanel("numberAndTitle").top()};
}

// Several turns are needed for the same reason as in the fold test: each nested layout passes a
// new size on in a later turn.
void settlePanelLayouts() {
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
}

// The pointer crossing the readout on its way from the tray to Pause moves nothing under it.
TEST_F(PanelTest, APointerPassingOverTheReadoutLeavesPauseWhereItIs) {
    addProjects(*model, {kFacade});
    model->setPendingNote(QStringLiteral("North side\nwindows and doors"));
    run(model->start(kFacade));
    showActive();
    settlePanelLayouts();
    // Taken with the panel at rest, since all later positions and the final click are measured
    // against it.
    const QRect before = panelSpots(*this).pause;

    Motion::setAllowed(true);
    QWidget* readout = part("readout");
    // The events are made by hand and sent straight to the readout, so the test does not depend on
    // where the real pointer is.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(readout, &enter);
    // Stands for a pointer that has been over the readout for 250 ms, if the panel keeps a dwell
    // at all.
    if (QVariantAnimation* dwell = runningAnimation(readout, "detailsDwell"))
        dwell->setCurrentTime(250);
    // Runs shorter than 500 ms are put at their middle, a 200 ms one at 100 for example, where a
    // fold would already have moved Pause. Longer ones are left alone.
    for (QVariantAnimation* run : panel->findChildren<QVariantAnimation*>())
        if (run->state() == QAbstractAnimation::Running && run->duration() < 500)
            run->setCurrentTime(run->duration() / 2);
    settlePanelLayouts();
    EXPECT_EQ(panelSpots(*this).pause, before) << "while the pointer crosses the readout";

    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
    QApplication::sendEvent(readout, &leave);
    for (QVariantAnimation* run : panel->findChildren<QVariantAnimation*>())
        if (run->state() == QAbstractAnimation::Running)
            run->setCurrentTime(run->duration());
    settlePanelLayouts();
    Motion::setAllowed(false);
    EXPECT_EQ(panelSpots(*this).pause, before) << "once the pointer reached Pause";
    // The click goes to whatever lies where Pause was before the pointer moved, as a user's would.
    // If another widget had slid in there, the session would not be paused.
    QWidget* under = panel->childAt(before.center());
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(panel.get(), before.center()));
    VirtualTime::drain();
    EXPECT_TRUE(model->tracker()->isPaused());
}

// The card unfolds below the title: the clock, the badge and the title stay put in every frame.
TEST_F(PanelTest, TheHeaderStaysPutWhileTheDetailsCardFolds) {
    addProjects(*model, {kFacade});
    model->setPendingNote(QStringLiteral("North side\nwindows and doors"));
    run(model->start(kFacade));
    showActive();
    settlePanelLayouts();
    const PanelSpots rest = panelSpots(*this);

    Motion::setAllowed(true);
    // Folding starts from the open card that the first pass leaves behind, so the two directions
    // have to run in this order.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "unfolding" : "folding");
        state().setShowsDetails(shown);
        QPointer<QVariantAnimation> fold = runningAnimation(part("detailsCardSpace"), "reveal");
        ASSERT_NE(fold, nullptr);
        // The steps lie close together at the start and reach 179 ms. A shorter animation is held
        // at its own end by qMin, and all running ones are put at the same moment, as in a real
        // frame.
        for (const int step : {0, 1, 2, 4, 8, 16, 30, 60, 90, 120, 150, 179}) {
            for (QVariantAnimation* run : panel->findChildren<QVariantAnimation*>())
                if (run->state() == QAbstractAnimation::Running)
                    run->setCurrentTime(qMin(step, run->duration()));
            // A frame may be drawn before the layouts above have caught up.
            QCoreApplication::processEvents();
            const PanelSpots frame = panelSpots(*this);
            EXPECT_EQ(frame.clockTop, rest.clockTop) << step << " ms";
            EXPECT_EQ(frame.titleTop, rest.titleTop) << step << " ms";
            settlePanelLayouts();
            const PanelSpots settled = panelSpots(*this);
            EXPECT_EQ(settled.clockTop, rest.clockTop) << step << " ms, settled";
            EXPECT_EQ(settled.titleTop, rest.titleTop) << step << " ms, settled";
        }
        // The last step may leave a run unfinished, so it is ended here before the card is turned
        // the other way.
        for (QVariantAnimation* run : panel->findChildren<QVariantAnimation*>())
            if (run->state() == QAbstractAnimation::Running)
                run->setCurrentTime(run->duration());
        settlePanelLayouts();
    }
    Motion::setAllowed(false);
}

// The open panel holds the keyboard, so it answers the hot key itself, unless it is off.
TEST_F(PanelTest, TheHotKeyTogglesTheSessionWhileThePanelIsOpen) {
    addProjects(*model, {kFacade});
    run(model->start(kFacade));
    showActive();
    // Switched off first: the same key press must leave the session running, which shows that it
    // is the setting that decides.
    model->settings()->setHotKeyEnabled(false);
    wait(120);
    QTest::keyClick(panel.get(), Qt::Key_T, Qt::MetaModifier | Qt::AltModifier);
    VirtualTime::drain();
    EXPECT_TRUE(model->tracker()->current().has_value());
    model->settings()->setHotKeyEnabled(true);
    QTest::keyClick(panel.get(), Qt::Key_T, Qt::MetaModifier | Qt::AltModifier);
    // Stopping may finish only after the key press returns, so this waits for the session to go
    // instead of reading it once.
    EXPECT_TRUE(vok::testing::settle([&] { return !model->tracker()->current(); }));
}

TEST_F(PanelTest, ThePanelStaysNarrowAndGrowsWithItsContent) {
    showActive();
    const int before = panel->height();
    model->setStatus(StatusMessage::info(QStringLiteral("Something worth a line.")));
    VirtualTime::drain();
    EXPECT_GT(panel->height(), before);
    EXPECT_EQ(panel->width(), TrackerPopover::panelWidth);
    // Once its seconds have passed the message goes, and the panel must shrink back to its first
    // height instead of keeping the room.
    time->advance(AppModel::statusSeconds);
    VirtualTime::drain();
    EXPECT_EQ(panel->height(), before);
}

TEST_F(PanelTest, ShowingThePanelSplitsASessionThatCrossedMidnight) {
    addProjects(*model, {kFacade});
    // From 23:00 two hours lead to 1:00 on 4 March. Showing the panel then cuts the session at
    // midnight, and the part still running must start at 0:00 on the 4th, not at 23:00 on the 3rd.
    const Instant lateEvening = localTime(2026, 3, 3, 23, 0);
    time->advance(lateEvening - time->now());
    run(model->start(kFacade));
    time->advance(2 * 3600);
    panel->shown();
    VirtualTime::drain();
    ASSERT_TRUE(model->tracker()->current());
    EXPECT_EQ(model->tracker()->current()->startedAt, localTime(2026, 3, 4));
}

} // namespace
} // namespace vok::testing
