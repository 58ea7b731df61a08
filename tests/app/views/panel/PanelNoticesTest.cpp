/*
 * Changes the app model or clicks a panel part by name, then checks what the panel shows: the away
 * prompt, the update line, status rows, the session readout and the day picture. Tests on the
 * PanelTest fixture read the result back through helpers such as text, shows and part. Time in
 * them is virtual, so a test moves the clock itself with wait or time->advance, and where it
 * advances the clock directly it drains pending work before looking. The last two tests build a
 * single widget on its own, without panel or model.
 */
#include "PanelHarness.h"

#include "app/views/components/Motion.h"
#include "app/views/components/Styles.h"
#include "app/views/panel/NumberAndTitle.h"
#include "app/views/panel/SessionReadouts.h"
#include "app/views/panel/UpdateLine.h"
#include "app/views/panel/WorkStatusArt.h"

#include <QHoverEvent>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>

namespace vok::testing {
namespace {

TEST_F(PanelTest, TheIdlePromptWordsTheAwayPeriod) {
    // A unit that comes to zero is left out: 3900 seconds is one hour and 300 seconds, so "1h 5m";
    // 7200 leaves no minutes, so "2h"; 600 has no full hour, so "10m".
    const struct {
        double seconds;
        QString title;
    } cases[] = {{3900, QStringLiteral("Away for 1h 5m")},
                 {7200, QStringLiteral("Away for 2h")},
                 {600, QStringLiteral("Away for 10m")}};
    for (const auto& c : cases) {
        // The start is set back by the length of the period, so each away time ends exactly now.
        model->setIdleReport(IdleReport{.began = time->now() - c.seconds, .seconds = c.seconds});
        EXPECT_EQ(text("awayTitle"), c.title);
    }
}

TEST_F(PanelTest, KeepingTheAwayTimeLeavesTheSessionAsItWas) {
    addProjects(*model, {kFacade});
    run(model->start(kFacade));
    wait(3600);
    // This is a copy by value, so the check after the click compares the session with its earlier
    // state and not with itself.
    const TimeEntry before = *model->tracker()->current();
    model->setIdleReport(
        IdleReport{.began = time->now() - 1200, .seconds = 1200, .entryId = before.id});
    click("keepIdleTimeButton");
    EXPECT_FALSE(model->idleReport());
    EXPECT_FALSE(shows("idlePrompt"));
    EXPECT_EQ(*model->tracker()->current(), before);
}

TEST_F(PanelTest, TakingTheAwayTimeOffCountsItAsAPauseOrOnlyClearsTheReport) {
    addProjects(*model, {kFacade});
    run(model->start(kFacade));
    wait(3600);
    const QString id = model->tracker()->current()->id;
    model->setIdleReport(IdleReport{.began = time->now() - 1200, .seconds = 1200, .entryId = id});
    click("takeIdleTimeOffButton");
    EXPECT_FALSE(shows("idlePrompt"));
    // The session is still running after the click, and 1200 of its 3600 seconds now stand as
    // pause.
    EXPECT_EQ(model->tracker()->current()->pausedSeconds, 1200);

    // The session ended before the answer: nothing changes but the prompt goes.
    model->setIdleReport(IdleReport{.began = time->now() - 600, .seconds = 600, .entryId = id});
    // Stopping after the report is set leaves the report naming a session that is no longer
    // current, which is the case under test.
    run(model->stop());
    // Taken after the stop, so that the comparison below covers the click alone and not the entry
    // that stopping changed.
    const QList<TimeEntry> logged = model->store()->entries(0, time->now() + 1);
    click("takeIdleTimeOffButton");
    EXPECT_FALSE(model->idleReport());
    EXPECT_EQ(model->store()->entries(0, time->now() + 1), logged);
}

TEST_F(PanelTest, TheInstallButtonSaysWhatItWillDo) {
    auto* line = part<UpdateLine>("updateLine");
    std::optional<QString> problem;
    // The callback captures the local by reference, so a case changes the answer just by assigning
    // to problem.
    line->setReplaceProblem([&] { return problem; });
    const UpdateChecker::Available update{
        .manifest = {.version = QStringLiteral("2.0")},
        .package = QUrl(QStringLiteral("https://example.org/Vok-2.0.tar.xz"))};
    model->setAvailableUpdate(update);
    const struct {
        const char* what;
        bool installing;
        std::optional<QString> problem;
        QString title;
        bool enabled;
        QString help;
    } cases[] = {
        {"can replace itself", false, std::nullopt, QStringLiteral("Install"), true,
         QStringLiteral("Vok closes for a moment and opens again. A running timer keeps "
                        "counting.")},
        {"cannot replace itself", false, QStringLiteral("Read-only."), QStringLiteral("Download…"),
         true, QStringLiteral("Read-only.")},
        {"installing", true, std::nullopt, QStringLiteral("Installing…"), false,
         QStringLiteral("Vok closes for a moment and opens again. A running timer keeps "
                        "counting.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        problem = c.problem;
        // Going through the opposite value makes the second call a real change in every case. The
        // first two cases both want false, and the line is not told when problem changes, so
        // setting the same value again might leave the button with its old words.
        model->setIsInstallingUpdate(!c.installing);
        model->setIsInstallingUpdate(c.installing);
        auto* install = part<QAbstractButton>("installButton");
        EXPECT_EQ(install->text(), c.title);
        EXPECT_EQ(install->isEnabled(), c.enabled);
        EXPECT_EQ(install->toolTip(), c.help);
    }

    // Without a way to replace itself, the button hands the package to the browser.
    model->setIsInstallingUpdate(false);
    // The last case of the table left problem empty, so it has to be set again for the button to
    // take the browser path.
    problem = QStringLiteral("Read-only.");
    click("installButton");
    // A fatal check, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(computer.workspace->opened.size(), 1u);
    EXPECT_EQ(computer.workspace->opened.front(), update.package);
    EXPECT_FALSE(model->isInstallingUpdate());
}

TEST_F(PanelTest, ReleaseNotesUnfoldOnlyWhenThereAreSome) {
    model->setAvailableUpdate(
        UpdateChecker::Available{.manifest = {.version = QStringLiteral("2.0"),
                                              .notes = QStringLiteral("- Faster\n- Calmer")}});
    EXPECT_FALSE(shows("updateNotes"));
    click("updateNotesButton");
    EXPECT_TRUE(shows("updateNotes"));
    EXPECT_EQ(text("updateNotesButton"), QStringLiteral("Hide"));
    // The notes hold two lines that start with a dash, and each becomes a row of its own.
    EXPECT_EQ(part<NoteList>("updateNotes")->rowCount(), 2);

    // Notes left unfolded never show for an update without any.
    model->setAvailableUpdate(
        UpdateChecker::Available{.manifest = {.version = QStringLiteral("2.1")}});
    // The unfolded state outlives the change of update. What hides the notes and their button is
    // that the 2.1 manifest carries no notes, so visibility depends on both.
    EXPECT_TRUE(state().showsUpdateNotes());
    EXPECT_FALSE(shows("updateNotesButton"));
    EXPECT_FALSE(shows("updateNotes"));

    model->setUpdateError(QStringLiteral("The download failed."));
    EXPECT_TRUE(shows("updateError"));
    EXPECT_EQ(text("updateError"), QStringLiteral("The download failed."));
}

TEST_F(PanelTest, StatusRowsShowTheirKind) {
    // Undo hangs on undoableDeletions and not on the kind of message: the first two cases share
    // the info symbol, yet only the one with a deletion to undo offers the button.
    const struct {
        StatusMessage message;
        QString symbol;
        bool undo;
    } cases[] = {
        {StatusMessage{.text = QStringLiteral("Deleted 1 session."),
                       .undoableDeletions = {QStringLiteral("A")}},
         QStringLiteral("info.circle"), true},
        {StatusMessage::info(QStringLiteral("Pick a project first.")),
         QStringLiteral("info.circle"), false},
        {StatusMessage::success(QStringLiteral("Logged 1h to P1.")),
         QStringLiteral("checkmark.circle"), false},
        {StatusMessage::failure(QStringLiteral("Could not save.")),
         QStringLiteral("exclamationmark.triangle"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.text.toStdString());
        model->setStatus(c.message);
        EXPECT_TRUE(shows("statusLine"));
        EXPECT_EQ(text("statusText"), c.message.text);
        EXPECT_EQ(part("statusSymbol")->property("symbol").toString(), c.symbol);
        EXPECT_EQ(shows("undoButton"), c.undo);
    }
}

TEST_F(PanelTest, APauseTheStoreRefusesIsSaidUntilAWriteSucceeds) {
    addProjects(*model, {kFacade});
    run(model->start(kFacade));
    wait(600);
    // Writes are refused only from here on, since the start of the session above still has to be
    // saved.
    refuseWrites(*model->store());
    const QString said = QStringLiteral("Could not save the pause: database or disk is full.");

    click("pauseButton");
    // A pause that could not be saved does not take effect, so the panel goes on offering Pause
    // and not Resume.
    EXPECT_TRUE(shows("pauseButton"));
    EXPECT_FALSE(shows("resumeButton"));
    EXPECT_EQ(text("statusText"), said);
    // Newer messages take the row for their time; the refusal comes back after them.
    wait(AppModel::statusSeconds + 1);
    model->setStatus(StatusMessage::info(QStringLiteral("Pick a project first.")));
    EXPECT_EQ(text("statusText"), QStringLiteral("Pick a project first."));
    wait(AppModel::statusSeconds + 1);
    EXPECT_TRUE(shows("statusLine"));
    EXPECT_EQ(text("statusText"), said);
    EXPECT_EQ(part("statusSymbol")->property("symbol").toString(),
              QStringLiteral("exclamationmark.triangle"));

    allowWrites(*model->store());
    // The same click now goes through, and the successful write clears the refusal at once, with
    // no waiting time in between.
    click("pauseButton");
    EXPECT_TRUE(shows("resumeButton"));
    EXPECT_FALSE(shows("statusLine"));
}

TEST_F(PanelTest, UndoBringsADeletionBackWithinTwelveSecondsAndThenGoes) {
    addProjects(*model, {kFacade});
    const TimeEntry first = saveSession(*model, kFacade, time->now() - 7200, 1800);
    const TimeEntry second = saveSession(*model, kFacade, time->now() - 3600, 1800);
    model->tracker()->reload();

    run(model->deleteEntries({first}));
    // One second short of the twelve, so the offer must still stand.
    time->advance(11);
    VirtualTime::drain();
    ASSERT_TRUE(shows("undoButton"));
    click("undoButton");
    // Two entries again: the one brought back and the second, which was not deleted yet.
    EXPECT_EQ(model->store()->entries(0, time->now() + 1).size(), 2);

    run(model->deleteEntries({second}));
    // This lands exactly on the limit, which shows that the offer is already gone at that moment
    // and not only after it.
    time->advance(AppModel::undoableStatusSeconds);
    VirtualTime::drain();
    EXPECT_FALSE(shows("undoButton"));
    EXPECT_FALSE(shows("statusLine"));
}

TEST_F(PanelTest, TheReadoutSumsUpTheSessionAndShowsItsCardOnHover) {
    addProjects(*model, {kFacade});
    // Note and task are set as pending before the start; the session takes them over, as the tool
    // tip below shows.
    model->setPendingNote(QStringLiteral("North side"));
    run(model->saveTaskList(true, {QStringLiteral("Design")}));
    model->setPendingTask(QStringLiteral("Design"));
    run(model->start(kFacade));
    VirtualTime::drain();
    // One line each for project, quoted note and task, in that order.
    EXPECT_EQ(part("detailsEllipsis")->toolTip(),
              QStringLiteral("Facade\n“North side”\nTask: Design"));
    EXPECT_TRUE(shows("detailsEllipsis"));
    EXPECT_FALSE(shows("detailsCard"));

    // The card unfolds once the pointer rested on the readout, and stays while the pointer is
    // anywhere over the panel.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(part("readout"), &enter);
    // Entering only starts the dwell, so the card must not be open yet.
    EXPECT_FALSE(state().showsDetails());
    QVariantAnimation* dwell = runningAnimation(part("readout"), "detailsDwell");
    ASSERT_NE(dwell, nullptr);
    // Moving the animation to its full duration completes the dwell at once, so the test need not
    // wait for it.
    dwell->setCurrentTime(dwell->duration());
    EXPECT_TRUE(state().showsDetails());
    EXPECT_TRUE(shows("detailsCard"));
    // The ellipsis gives way to the card, so the two are not shown together.
    EXPECT_FALSE(shows("detailsEllipsis"));
    QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
    QApplication::sendEvent(part("readout"), &hoverLeave);
    // sendEvent neither takes over nor deletes the event, so one on the stack can go to the header
    // and then to the panel.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(part("header"), &leave);
    EXPECT_TRUE(shows("detailsCard"));
    // Leaving the readout and the header kept the card open; only the leave event of the panel
    // itself closes it.
    QApplication::sendEvent(panel.get(), &leave);
    EXPECT_FALSE(shows("detailsCard"));
}

TEST_F(PanelTest, SessionDetailsTakeNoRoomWithNothingToSay) {
    run(model->startInternal(QStringLiteral("Admin")));
    VirtualTime::drain();
    EXPECT_FALSE(shows("sessionDetails"));
    EXPECT_EQ(part("readout")->findChild<NumberAndTitle*>()->title(), QStringLiteral("Admin"));
    // Empty first and last arguments add no line, so the summary is the bare title without blank
    // lines around it.
    EXPECT_EQ(SessionDetails::summary({}, QStringLiteral("Facade"), {}), QStringLiteral("Facade"));
}

TEST_F(PanelTest, APausedClockNeverWarns) {
    addProjects(*model, {kFacade});
    model->settings()->setLongRunningWarningHours(1);
    run(model->start(kFacade));
    // Two hours against a limit of one, so the clock is well into its warning colour before the
    // pause.
    wait(2 * 3600);
    EXPECT_EQ(part("elapsedTime")->property("ink").toString(), QStringLiteral("waiting"));
    // The elapsed time stays past the limit; it is the pause alone that takes the warning ink
    // away.
    model->tracker()->pause(time->now());
    EXPECT_EQ(part("elapsedTime")->property("ink").toString(), QStringLiteral("secondary"));
}

TEST_F(PanelTest, ArmingHidesTheDayPictureAndClearingBringsItBack) {
    addProjects(*model, {kFacade});
    EXPECT_EQ(part("workStatusArt")->property("artName").toString(), QStringLiteral("status-none"));
    model->armInternal(QStringLiteral("Admin"));
    EXPECT_FALSE(shows("workStatusArt"));
    // Clearing the selection disarms the work, and that is what lets the picture return.
    click("clearSelection");
    EXPECT_FALSE(model->hasArmedWork());
    EXPECT_TRUE(shows("workStatusArt"));
}

TEST(WorkStatusArtTest, AStatusWithoutArtShowsItsEmojiInTheSquare) {
    WorkStatus status = WorkStatus::notStarted();
    WorkStatusArt art(status, 128);
    EXPECT_TRUE(art.drawsArt());
    status.artName = QStringLiteral("status-unknown");
    art.setStatus(status);
    // The choice between art and emoji is made anew with each setStatus, by whether the art name
    // is known; the square keeps its 128 by 128 either way.
    EXPECT_FALSE(art.drawsArt());
    EXPECT_EQ(art.size(), QSize(128, 128));
}

TEST(NumberAndTitleTest, PauseMarkGoesBeforeTheBadgeAndAnEmptyTitleTakesNoRoom) {
    NumberAndTitle row;
    auto* badge = new QLabel(QStringLiteral("P1"));
    row.setBadge(badge);
    row.setTitle({});
    row.setPaused(true);
    row.resize(300, row.sizeHint().height());
    // A child widget reports isVisible only while its window is shown, so the row has to be shown
    // before the checks on mark and title mean anything.
    row.show();
    QWidget* mark = row.findChild<QWidget*>(QStringLiteral("pauseMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_LT(mark->geometry().right(), badge->geometry().left());
    EXPECT_FALSE(row.findChild<QWidget*>(QStringLiteral("title"))->isVisible());

    const QString longTitle = QStringLiteral(
        "A client whose name runs on and on well past what two lines of the panel can hold at "
        "all, so it has to be cut somewhere");
    row.setTitle(longTitle);
    auto* title = row.findChild<QWidget*>(QStringLiteral("title"));
    EXPECT_EQ(title->toolTip(), longTitle);
    // However long the title, its height stops at two lines of its font; the tool tip above still
    // carries the full text.
    EXPECT_EQ(title->heightForWidth(300), 2 * QFontMetrics(title->font()).lineSpacing());
}

} // namespace
} // namespace vok::testing
