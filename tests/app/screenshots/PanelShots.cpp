#include "Shots.h"

#include "app/PanelWindow.h"
#include "app/views/components/Motion.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"
#include "model/DurationText.h"

#include <QCoreApplication>
#include <QVariantAnimation>

#include <functional>
#include <memory>

namespace vok::shots {
namespace {

using testing::addProjects;
using testing::run;
using testing::saveSession;

const Project panelFacade{.serial = QStringLiteral("P26014"),
                          .name = QStringLiteral("Facade renovation, phase two"),
                          .clientName = QStringLiteral("Harbour Lofts"),
                          .updatedAt = testing::kWednesdayMorning,
                          .createdAt = testing::kWednesdayMorning};
const Project panelLibrary{.serial = QStringLiteral("P26021"),
                           .name = QStringLiteral("Reading room lighting"),
                           .clientName = QStringLiteral("City Library"),
                           .updatedAt = testing::kWednesdayMorning,
                           .createdAt = testing::kWednesdayMorning};

// A morning's work already logged, so the day has a total and a picture.
void panelMorning(Shot& shot) {
    AppModel& model = shot.model();
    addProjects(model, {panelFacade, panelLibrary});
    run(model.saveTaskList(true, {QStringLiteral("Design"), QStringLiteral("Site visit")}));
    saveSession(model, panelLibrary, shot.time().now() - 3 * 3600, 95 * 60);
    saveSession(model, panelFacade, shot.time().now() - 80 * 60, 50 * 60);
    model.tracker()->reload();
}

// A session on the facade that has run for 25 minutes.
void running(Shot& shot) {
    panelMorning(shot);
    AppModel& model = shot.model();
    model.setPendingNote(QStringLiteral("Details for the north elevation"));
    model.setPendingTask(QStringLiteral("Design"));
    run(model.start(panelFacade));
    shot.time().advance(25 * 60 + 7);
    model.tracker()->reload();
}

// The whole panel as the tray item opens it.
void takePanel(Shot& shot, const std::function<void(TrackerPopover&)>& arrange = {},
               const QString& variant = {}) {
    std::unique_ptr<TrackerPopover> panel(assemblePanel(shot.model()));
    if (arrange)
        arrange(*panel);
    shot.take(*panel, variant);
}

// A frame half way through the motion that `change` starts on the open panel.
void takeMidway(Shot& shot, const std::function<void(TrackerPopover&)>& change,
                const QString& variant) {
    std::unique_ptr<TrackerPopover> panel(assemblePanel(shot.model()));
    panel->setAttribute(Qt::WA_DontShowOnScreen);
    panel->show();
    panel->resize(panel->sizeHint());
    QCoreApplication::processEvents();
    Motion::setAllowed(true);
    change(*panel);
    Motion::setAllowed(false);
    for (QVariantAnimation* run : panel->findChildren<QVariantAnimation*>()) {
        run->pause();
        // A fifth of the time is about half the way on an ease-out.
        run->setCurrentTime(run->duration() / 5);
    }
    // The layouts take up the frame's sizes before it is drawn.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    shot.take(*panel, variant);
}

const Registration idle("panel-idle", [](Shot& shot) {
    panelMorning(shot);
    takePanel(shot);
});

const Registration armed("panel-armed", [](Shot& shot) {
    panelMorning(shot);
    shot.model().arm(panelLibrary);
    takePanel(shot);
    // Half way through arming: the day's picture shrinks away as the project arrives.
    shot.model().setArmedProject(std::nullopt);
    takeMidway(
        shot, [&shot](TrackerPopover&) { shot.model().arm(panelLibrary); },
        QStringLiteral("midway"));
});

const Registration runningScene("panel-running", [](Shot& shot) {
    running(shot);
    takePanel(shot);
    // The details card while the pointer is over the readout.
    takePanel(
        shot, [](TrackerPopover& panel) { panel.state().setShowsDetails(true); },
        QStringLiteral("details"));
    // Half way from the ellipsis to the card.
    takeMidway(
        shot, [](TrackerPopover& panel) { panel.state().setShowsDetails(true); },
        QStringLiteral("details-midway"));
});

// A start pressed while the Studio's books open: shown at once, and paused meanwhile.
const Registration starting("panel-starting", [](Shot& shot) {
    panelMorning(shot);
    AppModel& model = shot.model();
    model.setStartingSession(StartingSession{.session = {.projectSerial = panelFacade.serial,
                                                         .projectName = panelFacade.name,
                                                         .clientName = panelFacade.clientName,
                                                         .note = QStringLiteral("North side")},
                                             .administrationName = QStringLiteral("Studio"),
                                             .ask = 1});
    takePanel(shot);
    model.pauseSession();
    takePanel(shot, {}, QStringLiteral("paused"));
});

// The explanation under the footer's badge, and half way to it.
const Registration connection("panel-connection", [](Shot& shot) {
    panelMorning(shot);
    takePanel(shot, [](TrackerPopover& panel) { panel.state().setShowsConnectionInfo(true); });
    takeMidway(
        shot, [](TrackerPopover& panel) { panel.state().setShowsConnectionInfo(true); },
        QStringLiteral("midway"));
});

// On a 1280×600 screen under a 26-pixel top bar: the list gives up rows, and with the
// connection explanation open the part above the footer scrolls; the footer stays.
const Registration shortScreen("panel-short-screen", [](Shot& shot) {
    running(shot);
    const int room = PanelWindow::room(QPoint(1200, 13), QRect(0, 26, 1280, 574));
    takePanel(shot, [room](TrackerPopover& panel) { panel.setHeightLimit(room); });
    takePanel(
        shot,
        [room](TrackerPopover& panel) {
            panel.setHeightLimit(room);
            panel.state().setShowsConnectionInfo(true);
        },
        QStringLiteral("connection"));
    takeMidway(
        shot,
        [room](TrackerPopover& panel) {
            panel.setHeightLimit(room);
            panel.state().setShowsConnectionInfo(true);
        },
        QStringLiteral("connection-midway"));
});

const Registration paused("panel-paused", [](Shot& shot) {
    running(shot);
    shot.model().tracker()->pause(shot.time().now());
    shot.model().arm(panelLibrary);
    takePanel(shot);
});

const Registration confirmCancel("panel-confirm-cancel", [](Shot& shot) {
    running(shot);
    takePanel(shot, [](TrackerPopover& panel) { panel.state().setConfirmingCancel(true); });
});

const Registration idlePrompt("panel-idle-prompt", [](Shot& shot) {
    running(shot);
    AppModel& model = shot.model();
    model.setIdleReport(IdleReport{.began = shot.time().now() - 3900,
                                   .seconds = 3900,
                                   .entryId = model.tracker()->current()->id});
    takePanel(shot);
});

const Registration update("panel-update", [](Shot& shot) {
    AppModel& model = shot.model();
    UpdateManifest manifest{.version = QStringLiteral("1.4.0"),
                            .url = QStringLiteral("https://example.org/Vok-1.4.0.tar.xz"),
                            .notes = QStringLiteral("- Faster start-up with large books\n- The "
                                                    "panel remembers the last task you picked "
                                                    "for each project")};
    model.setAvailableUpdate(UpdateChecker::Available{
        .manifest = manifest, .package = QUrl(QStringLiteral("https://example.org/Vok.tar.xz"))});
    model.setUpdateError(QStringLiteral("The update could not be downloaded. Check the "
                                        "connection and try again."));
    takePanel(shot, [](TrackerPopover& panel) { panel.state().setShowsUpdateNotes(true); });
    // Half way from the folded notes to the open ones.
    takeMidway(
        shot, [](TrackerPopover& panel) { panel.state().setShowsUpdateNotes(true); },
        QStringLiteral("midway"));
});

const Registration startupError("panel-startup-error", [](Shot& shot) {
    AppModel& model = shot.model();
    model.setStartupError(QStringLiteral(
        "Could not open ~/.local/share/Vok. Tracking to a temporary database that will not "
        "survive a quit. (The database file is locked.)"));
    takePanel(shot);
});

// A pause the full disk refused: the session still runs, and the row says why.
const Registration storeRefused("panel-store-refused", [](Shot& shot) {
    running(shot);
    testing::refuseWrites(*shot.model().store());
    shot.model().pauseSession();
    takePanel(shot);
});

const Registration statusUndo("panel-status-undo", [](Shot& shot) {
    panelMorning(shot);
    AppModel& model = shot.model();
    const TimeEntry extra = saveSession(model, panelLibrary, shot.time().now() - 30 * 60, 20 * 60);
    model.tracker()->reload();
    run(model.deleteEntries({extra}));
    takePanel(shot);
});

} // namespace
} // namespace vok::shots
