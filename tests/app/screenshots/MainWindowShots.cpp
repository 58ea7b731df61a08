#include "Shots.h"

#include "app/model/SerialQueue.h"
#include "app/views/main/MainWindow.h"

#include <QTemporaryDir>

namespace vok::shots {
namespace {

using testing::addProjects;
using testing::run;
using testing::saveSession;

const Project facade{.serial = QStringLiteral("P26014"),
                     .name = QStringLiteral("Facade renovation, phase two"),
                     .clientName = QStringLiteral("Harbour Lofts"),
                     .updatedAt = testing::kWednesdayMorning,
                     .createdAt = testing::kWednesdayMorning};

void morningWork(Shot& shot) {
    AppModel& model = shot.model();
    addProjects(model, {facade});
    saveSession(model, facade, shot.time().now() - 3 * 3600, 95 * 60);
    model.tracker()->reload();
}

void take(Shot& shot, const QString& variant = {}) {
    MainWindow window(shot.model());
    shot.take(window, variant, QSize(1200, 800));
}

const Registration history("main-history", [](Shot& shot) {
    morningWork(shot);
    take(shot);
});

const Registration tracking("main-tracking", [](Shot& shot) {
    morningWork(shot);
    AppModel& model = shot.model();
    run(model.start(facade));
    shot.time().advance(25 * 60 + 7);
    model.tracker()->reload();
    model.setWindowSection(MainWindowSection::general);
    take(shot);
});

// Books on a studio folder nobody else uses yet: the sidebar's connection line in full.
const Registration shared("main-shared", [](Shot& shot) {
    AppModel& model = shot.model();
    const Administration studio{.id = QStringLiteral("marrowby"),
                                .name = QStringLiteral("Marrowby & Tamwick")};
    model.addAdministration(studio);
    run(model.switchTo(studio));
    QTemporaryDir folder;
    model.settings()->setSharedFolderPath(folder.path());
    model.settings()->setSharedSyncEnabled(true);
    model.setShareSummary(SharedFolderSync::Summary{});
    morningWork(shot);
    MainWindow window(model);
    shot.take(window, {}, QSize(1200, 800));
    // The window's reads of the studio folder end before it goes.
    SerialQueue::waitForAll();
    testing::VirtualTime::drain();
});

const Registration help("main-help", [](Shot& shot) {
    shot.model().setWindowSection(MainWindowSection::help);
    take(shot);
});

} // namespace
} // namespace vok::shots
