#include "Shots.h"

#include "app/views/main/MainWindow.h"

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

const Registration help("main-help", [](Shot& shot) {
    shot.model().setWindowSection(MainWindowSection::help);
    take(shot);
});

} // namespace
} // namespace vok::shots
