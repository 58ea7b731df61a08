/*
 * Pictures the settings screens that hold lists: projects, the new-project sheet, deleted sessions
 * and tasks. A scene first fills the model's store, then builds the screen on that model, shows
 * it, lets its loads land and takes the picture. The scenes for failed reads break a table as
 * well, and whether that happens before or after the first load decides if the screen has
 * something to keep showing. Most project scenes share the list made by `studioProjects`.
 */
#include "Settle.h"
#include "Shots.h"

#include "app/model/SerialQueue.h"
#include "app/views/settings/DeletedSettings.h"
#include "app/views/settings/NewProjectSheet.h"
#include "app/views/settings/ProjectSettings.h"
#include "app/views/settings/TaskSettings.h"

#include <QLineEdit>

namespace vok::shots {
namespace {

// Used both to resize a screen and as the size asked of the picture, so the two agree.
const QSize pane(965, 760);

Project listProject(const QString& serial, const QString& name, const QString& client = {},
                    bool isActive = true) {
    return {.serial = serial,
            .name = name,
            .clientName = client,
            .isActive = isActive,
            .updatedAt = testing::kWednesdayMorning,
            .createdAt = testing::kWednesdayMorning};
}

// Lets the screens' loads (some on workers) land.
void settle() {
    // Finished workers may leave events behind, and handling those may start more work, so both
    // queues are emptied in turn several times. A single round would only cover loads that need no
    // follow-up.
    for (int i = 0; i < 4; ++i) {
        vok::testing::settleWorkers();
        testing::VirtualTime::drain();
    }
}

// Fills the model with eight projects, two of them inactive and one with a LOCAL: serial, and
// sessions on five of them. The list comes back in the order written here, and callers pick from
// it by index, so moving a project changes which one their sessions belong to.
QList<Project> studioProjects(AppModel& model) {
    const QList<Project> projects{
        listProject(QStringLiteral("2026-014"), QStringLiteral("Facade renovation"),
                    QStringLiteral("Acme Housing")),
        listProject(QStringLiteral("2026-020"), QStringLiteral("Roof terrace")),
        listProject(QStringLiteral("AB-7"), QStringLiteral("School extension"),
                    QStringLiteral("Gemeente Brink")),
        listProject(QStringLiteral("LOCAL:6C1D"), QStringLiteral("Kitchen study"),
                    QStringLiteral("Acme Bouw")),
        listProject(QStringLiteral("2025-118"), QStringLiteral("Harbour offices, phase two"),
                    QStringLiteral("Port Authority"), false),
        listProject(QStringLiteral("2026-003"), QStringLiteral("Library interior"),
                    QStringLiteral("Acme Housing")),
        listProject(QStringLiteral("2026-009"), QStringLiteral("Garden pavilion")),
        listProject(QStringLiteral("2024-101"), QStringLiteral("Competition entry"),
                    QStringLiteral("Stadsbouw"), false),
    };
    testing::addProjects(model, projects);
    const Instant now = testing::kWednesdayMorning;
    // Times count back in seconds from the fixed Wednesday morning, so the pictures don't depend
    // on the day they are taken. This session is set three hours back with 7800 seconds, or 2 h 10
    // min; the oldest below lies 40 days back with ten hours.
    testing::saveSession(model, projects[0], now - 3 * 3600, 2 * 3600 + 600);
    testing::saveSession(model, projects[0], now - 86400 * 3, 5400);
    testing::saveSession(model, projects[2], now - 86400, 3600);
    testing::saveSession(model, projects[1], now - 86400 * 6, 1500);
    testing::saveSession(model, projects[4], now - 86400 * 40, 36000);
    testing::saveSession(model, projects[5], now - 86400 * 12, 900);
    return projects;
}

void projects(Shot& shot, bool withProjects) {
    AppModel& model = shot.model();
    if (withProjects)
        studioProjects(model);
    ProjectSettings screen(model);
    // The window shows the toolbar in its own strip.
    screen.toolbar()->setParent(nullptr);
    screen.resize(pane);
    screen.show();
    settle();
    shot.take(screen, {}, pane);
    // The toolbar was taken out of the screen above, so it needs its own picture, as wide as the
    // pane and 44 high.
    shot.take(*screen.toolbar(), QStringLiteral("toolbar"), QSize(pane.width(), 44));
}

const Registration projectsShot("projects", [](Shot& shot) { projects(shot, true); });

// The projects cannot be read again: the list shown stays, under the reason; with none read
// before, the reason stands alone.
void projectsUnread(Shot& shot, bool readBefore) {
    AppModel& model = shot.model();
    studioProjects(model);
    // The projects are written first, since the table must still work for that. Breaking it before
    // the screen exists means its very first read fails and no earlier list can stand in.
    if (!readBefore)
        testing::breakTable(*model.store(), QStringLiteral("projects"));
    ProjectSettings screen(model);
    screen.toolbar()->setParent(nullptr);
    screen.resize(pane);
    screen.show();
    settle();
    // Here the screen has already loaded its list. Only then does the table break, and the
    // explicit reload makes the model meet the failure while the screen is open.
    if (readBefore) {
        testing::breakTable(*model.store(), QStringLiteral("projects"));
        testing::run(model.reloadAllProjects());
    }
    settle();
    shot.take(screen, {}, pane);
}

const Registration projectsUnreadShot("projects-unread",
                                      [](Shot& shot) { projectsUnread(shot, true); });
const Registration projectsNeverReadShot("projects-unread-empty",
                                         [](Shot& shot) { projectsUnread(shot, false); });
const Registration projectsEmpty("projects-empty", [](Shot& shot) { projects(shot, false); });

const Registration projectsNew("projects-new", [](Shot& shot) {
    AppModel& model = shot.model();
    studioProjects(model);
    // The administration is changed as a copy and has to be set back on the model before the sheet
    // is built. The prefix and three digits follow the form of the studio's own serials, such as
    // 2026-014.
    Administration administration = model.administration();
    administration.numbering = Administration::Numbering::automatic(
        {.prefix = QStringLiteral("2026-"), .includesYear = false, .digits = 3});
    model.setAdministration(administration);
    NewProjectSheet sheet(model, {});
    sheet.show();
    settle();
    // Two letters that begin both Acme Housing and Acme Bouw, so the client field has more than
    // one known name to match.
    sheet.findChild<QLineEdit*>(QStringLiteral("clientField"))->setText(QStringLiteral("Ac"));
    settle();
    shot.take(sheet);
    // This serial already belongs to the inactive Harbour offices project, whose client is also
    // Port Authority. The other fields are filled in so that the number is the one thing in
    // conflict.
    sheet.findChild<QLineEdit*>(QStringLiteral("numberField"))->setText(QStringLiteral("2025-118"));
    sheet.findChild<QLineEdit*>(QStringLiteral("clientField"))
        ->setText(QStringLiteral("Port Authority"));
    sheet.findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Quay"));
    settle();
    shot.take(sheet, QStringLiteral("taken"));
});

// With sessions, four entries are saved and then deleted by id, next to the studio's own sessions,
// which stay. Without them the store is left as it came and the screen opens on an empty bin.
void deleted(Shot& shot, bool withSessions) {
    AppModel& model = shot.model();
    if (withSessions) {
        const QList<Project> all = studioProjects(model);
        const Instant now = testing::kWednesdayMorning;
        QList<TimeEntry> gone;
        gone.append(testing::saveSession(model, all[0], now - 2 * 86400, 4500));
        gone.append(testing::saveSession(model, all[2], now - 86400 * 8, 1800));
        // The short one: 40 seconds, set two hours before the first entry's time, 50 hours back in
        // all.
        gone.append(testing::saveSession(model, all[1], now - 86400 * 2 - 7200, 40));
        TimeEntry noted = testing::saveSession(model, all[5], now - 86400 * 5, 7200);
        // The note is added to the returned entry only, so the entry is saved a second time to put
        // the note in the store before the deletion.
        noted.note = QStringLiteral("Lighting plan, second round");
        model.store()->save(noted);
        gone.append(noted);
        for (const TimeEntry& entry : gone)
            model.store()->deleteEntry(entry.id);
    }
    DeletedSettings screen(model);
    screen.resize(pane);
    screen.show();
    settle();
    shot.take(screen, {}, pane);
}

const Registration deletedShot("deleted", [](Shot& shot) { deleted(shot, true); });

// The bin cannot be read again: what was shown stays, under the reason.
const Registration deletedUnread("deleted-unread", [](Shot& shot) {
    AppModel& model = shot.model();
    const QList<Project> all = studioProjects(model);
    const TimeEntry gone =
        testing::saveSession(model, all[0], testing::kWednesdayMorning - 2 * 86400, 4500);
    model.store()->deleteEntry(gone.id);
    DeletedSettings screen(model);
    screen.resize(pane);
    screen.show();
    settle();
    // The bin must have been read once by now, or there would be nothing to keep on screen.
    testing::breakTable(*model.store(), QStringLiteral("entries"));
    // Restore reads the bin again after it.
    screen.restoreEverything();
    settle();
    shot.take(screen, {}, pane);
});
const Registration deletedEmpty("deleted-empty", [](Shot& shot) { deleted(shot, false); });

const Registration tasksShot("tasks", [](Shot& shot) {
    AppModel& model = shot.model();
    // The task list goes straight into the store, so it has to be there before the screen is built
    // and loads.
    model.store()->saveTaskList(TaskList(
        true, {QStringLiteral("Design"), QStringLiteral("Drawings"), QStringLiteral("Site visit")},
        testing::kWednesdayMorning));
    TaskSettings screen(model);
    screen.resize(pane);
    screen.show();
    settle();
    shot.take(screen, {}, pane);
});

} // namespace
} // namespace vok::shots
