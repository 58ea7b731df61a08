/*
 * Pictures the main window with its history, a running session, a shared studio folder, a long
 * failure and every section at the smallest size. Scenes put the model in the wanted state first
 * and then open a window on it; some go on changing the model under an open window and take it
 * again. Where a temporary studio folder is involved, worker reads have to finish before the scene
 * ends and the folder is removed.
 */
#include "Settle.h"
#include "Shots.h"

#include "app/model/SerialQueue.h"
#include "app/views/main/MainWindow.h"

#include <QTemporaryDir>

namespace vok::shots {
namespace {

using testing::addProjects;
using testing::run;
using testing::saveSession;

const Project windowFacade{.serial = QStringLiteral("P26014"),
                           .name = QStringLiteral("Facade renovation, phase two"),
                           .clientName = QStringLiteral("Harbour Lofts"),
                           .updatedAt = testing::kWednesdayMorning,
                           .createdAt = testing::kWednesdayMorning};

// Adds to whichever books the model has open, so scenes on a studio's books switch to them before
// calling this. The session is set three hours back and lasts 95 minutes.
void windowMorning(Shot& shot) {
    AppModel& model = shot.model();
    addProjects(model, {windowFacade});
    saveSession(model, windowFacade, shot.time().now() - 3 * 3600, 95 * 60);
    model.tracker()->reload();
}

// The window lives only for this one picture, so everything it should show must be set on the
// model beforehand.
void takeWindow(Shot& shot, const QString& variant = {}) {
    MainWindow window(shot.model());
    shot.take(window, variant, QSize(1200, 800));
}

const Registration history("main-history", [](Shot& shot) {
    windowMorning(shot);
    takeWindow(shot);
});

// What History did, said in the window with its Undo; at the smallest size too.
const Registration undo("main-undo", [](Shot& shot) {
    windowMorning(shot);
    AppModel& model = shot.model();
    saveSession(model, windowFacade, shot.time().now() - 5 * 3600, 40 * 60);
    model.tracker()->reload();
    // The history is read again before its first entry is taken: `first()` on an empty list is not
    // allowed, and the session just saved has to be in it.
    run(model.refreshHistory());
    run(model.deleteEntries({model.historyEntries().first()}));
    MainWindow window(model);
    shot.take(window, {}, QSize(1200, 800));
    shot.take(window, QStringLiteral("smallest"), QSize(900, 600));
});

const Registration tracking("main-tracking", [](Shot& shot) {
    windowMorning(shot);
    AppModel& model = shot.model();
    run(model.start(windowFacade));
    // 1507 seconds, or 25:07, go by before the tracker reloads with the session still running.
    shot.time().advance(25 * 60 + 7);
    model.tracker()->reload();
    model.setWindowSection(MainWindowSection::general);
    takeWindow(shot);
});

// A studio's books, second to Local, shared through `folder`.
void openStudioBooks(AppModel& model, const QTemporaryDir& folder) {
    const Administration studio{.id = QStringLiteral("marrowby"),
                                .name = QStringLiteral("Marrowby & Tamwick")};
    model.addAdministration(studio);
    run(model.switchTo(studio));
    model.settings()->setSharedFolderPath(folder.path());
    model.settings()->setSharedSyncEnabled(true);
}

// Books on a studio folder nobody else uses yet: the sidebar's connection line in full.
const Registration mainShared("main-shared", [](Shot& shot) {
    AppModel& model = shot.model();
    // Declared before the window, so it is destroyed after it.
    QTemporaryDir folder;
    openStudioBooks(model, folder);
    model.setShareSummary(SharedFolderSync::Summary{});
    windowMorning(shot);
    MainWindow window(model);
    shot.take(window, {}, QSize(1200, 800));
    // The longest title a busy studio gives, in the narrowest sidebar.
    SharedFolderSync::Summary busy;
    busy.peersSeen = 12;
    model.setShareSummary(busy);
    shot.take(window, QStringLiteral("smallest"), QSize(900, 600));
    // The window's reads of the studio folder end before it goes.
    vok::testing::settleWorkers();
    testing::VirtualTime::drain();
});

// A long failure along the foot of the pane: read whole, with every section in its place,
// on a studio's books at their fullest sidebar.
const Registration longFailure("main-long-failure", [](Shot& shot) {
    AppModel& model = shot.model();
    QTemporaryDir folder;
    openStudioBooks(model, folder);
    SharedFolderSync::Summary busy;
    busy.peersSeen = 12;
    model.setShareSummary(busy);
    windowMorning(shot);
    MainWindow window(model);
    // Set with the window already open, so the message arrives in a layout that is in place, as it
    // would in use.
    model.setStatus(StatusMessage::failure(QStringLiteral(
        "Could not hand in week 10: the studio folder /media/studio-nas/Projects/Marrowby and "
        "Tamwick/Timesheets refused the write (permission denied). Vok tries again at the next "
        "pass.")));
    shot.take(window, {}, QSize(1280, 600));
    shot.take(window, QStringLiteral("smallest"), QSize(900, 600));
    // The first entry spells out std::pair because the loop takes its element type from it; the
    // bare braces after it could not supply one. The names become the variants of the pictures.
    for (const auto& [section, name] : {std::pair{MainWindowSection::studio, "studio"},
                                        {MainWindowSection::reports, "analytics"},
                                        {MainWindowSection::projects, "projects"}}) {
        model.setWindowSection(section);
        vok::testing::settleWorkers();
        testing::VirtualTime::drain();
        shot.take(window, QLatin1String(name), QSize(900, 600));
    }
    vok::testing::settleWorkers();
    testing::VirtualTime::drain();
});

const Registration mainHelp("main-help", [](Shot& shot) {
    shot.model().setWindowSection(MainWindowSection::help);
    takeWindow(shot);
});

// Every screen at the window's minimum size: nothing may overlap or hide behind a scroll bar.
const Registration smallest("main-smallest", [](Shot& shot) {
    windowMorning(shot);
    AppModel& model = shot.model();
    QList<Project> more;
    // Fourteen projects, 2026-101 to 2026-114 with phases 1 to 14, make the lists long for a
    // window 600 high.
    for (int i = 0; i < 14; ++i)
        more.append({.serial = QStringLiteral("2026-%1").arg(101 + i),
                     .name = QStringLiteral("Harbour offices, phase %1").arg(i + 1),
                     .clientName = QStringLiteral("Port Authority"),
                     .updatedAt = testing::kWednesdayMorning,
                     .createdAt = testing::kWednesdayMorning});
    addProjects(model, more);
    saveSession(model, more[0], shot.time().now() - 26 * 3600, 2 * 3600);
    model.tracker()->reload();
    // Looked up by the section's numeric value, so the order must match the enum. A new section
    // needs its name here at the same position, or the pictures get wrong names or the lookup runs
    // past the end.
    const char* names[] = {"history", "search",  "analytics",       "personal", "projects", "tasks",
                           "studio",  "general", "administrations", "deleted",  "help"};
    for (const MainWindowSection section : allMainWindowSections) {
        model.setWindowSection(section);
        // Each section gets a new window, so no layout is carried over from the section before.
        // Its loads get four rounds to land, because one may lead to another.
        MainWindow window(model);
        for (int i = 0; i < 4; ++i) {
            vok::testing::settleWorkers();
            testing::VirtualTime::drain();
        }
        shot.take(window, QLatin1String(names[int(section)]), QSize(900, 600));
    }
});

} // namespace
} // namespace vok::shots
