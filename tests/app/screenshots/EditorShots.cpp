/*
 * Takes the session editor, from the plain form to the choice of another project, and the card
 * with a session's details. Projects go into the model first, tuesday() saves a session on one of
 * them, an EntryEditor is built on that entry, and showAndCheck waits until its check is over.
 * After that the registrations click, type or choose, and wait again where this sets off new work.
 * Sessions that should turn up in the check are stored before the editor is built.
 */
#include "Shots.h"

#include "app/views/history/EditorHeader.h"
#include "app/views/history/EntryEditor.h"
#include "app/views/history/SessionDetailsCard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vok::shots {
namespace {

using testing::localTime;

// Both dates are the fixed morning, so the pictures do not change with the day they are taken.
// Without a third argument the project has no client.
Project editorProject(const QString& serial, const QString& name, const QString& client = {}) {
    return {.serial = serial,
            .name = name,
            .clientName = client,
            .updatedAt = testing::kWednesdayMorning,
            .createdAt = testing::kWednesdayMorning};
}

// Shared by the project list, tuesday() and the details card, so that the serial on the session
// and the one on the project agree.
const Project kFacade =
    editorProject(QStringLiteral("2026-014"), QStringLiteral("Facade renovation"),
                  QStringLiteral("Acme Housing"));

// Three of the six have a client that starts with "Acme", which gives the search in the choosing
// shot something to keep and something to drop. The roof terrace has no client at all.
void addEditorProjects(AppModel& model) {
    testing::addProjects(
        model,
        {kFacade, editorProject(QStringLiteral("2026-020"), QStringLiteral("Roof terrace")),
         editorProject(QStringLiteral("AB-7"), QStringLiteral("School extension"),
                       QStringLiteral("Gemeente Brink")),
         editorProject(QStringLiteral("LOCAL:6C1D"), QStringLiteral("Kitchen study"),
                       QStringLiteral("Acme Bouw")),
         editorProject(QStringLiteral("2025-118"), QStringLiteral("Harbour offices, phase two"),
                       QStringLiteral("Port Authority")),
         editorProject(QStringLiteral("2026-003"), QStringLiteral("Library interior"),
                       QStringLiteral("Acme Housing"))});
}

// Tuesday's session on the facade, with a note and a pause.
TimeEntry tuesday(AppModel& model) {
    // 3 * 3600 + 1800 is 12600 seconds, so the session runs from 9:15 to 12:45. Less the pause of
    // 20 minutes, 3 hours and 10 minutes of work remain.
    TimeEntry entry =
        testing::saveSession(model, kFacade, localTime(2026, 3, 3, 9, 15), 3 * 3600 + 1800);
    entry.pausedSeconds = 20 * 60;
    entry.note = QStringLiteral("Window details for the north side");
    entry.task = QStringLiteral("Drawing");
    // saveSession stored the entry before these fields were set on the returned copy, so it is
    // saved a second time.
    model.store()->save(entry);
    return entry;
}

// Blocks until the editor's check is over, so that the picture shows its outcome and not the
// waiting. A check that starts later needs a wait of its own.
void showAndCheck(EntryEditor& editor) {
    editor.setAttribute(Qt::WA_DontShowOnScreen);
    editor.show();
    testing::settle([&] { return !editor.isChecking(); });
}

const Registration plain("editor", [](Shot& shot) {
    AppModel& model = shot.model();
    addEditorProjects(model);
    // The list holds "Drawing", the task tuesday() gives its entry, and is saved before the editor
    // is built on it.
    testing::run(
        model.saveTaskList(true, {QStringLiteral("Drawing"), QStringLiteral("Site visit")}));
    EntryEditor editor(model, tuesday(model), {});
    showAndCheck(editor);
    // The date has the focus as the editor opens.
    shot.take(editor, {}, {}, editor.findChild<QWidget*>(QStringLiteral("dateField")));
});

// Names longer than the header's line end in "…".
const Registration longNames("editor-long-names", [](Shot& shot) {
    AppModel& model = shot.model();
    const Project project = editorProject(
        QStringLiteral("2026-099"),
        QStringLiteral("Renovation of the east wing, its roof terraces and the courtyard"),
        QStringLiteral("Harbour Lofts Development and Management Company"));
    testing::addProjects(model, {project});
    EntryEditor editor(
        model, testing::saveSession(model, project, localTime(2026, 3, 3, 9, 15), 3600), {});
    showAndCheck(editor);
    shot.take(editor);
});

// Two kinds of overlap with the session from 9:15 to 12:45: one from 8:30 to 9:30 covers its first
// quarter of an hour, one from 11:00 to 12:30 lies wholly inside it. All three are saved before
// the editor starts its check.
const Registration overlap("editor-overlap", [](Shot& shot) {
    AppModel& model = shot.model();
    addEditorProjects(model);
    const TimeEntry entry = tuesday(model);
    // project() is dereferenced, so these serials must be among those addEditorProjects has added.
    testing::saveSession(model, *model.project(QStringLiteral("AB-7")),
                         localTime(2026, 3, 3, 8, 30), 3600);
    testing::saveSession(model, *model.project(QStringLiteral("2025-118")),
                         localTime(2026, 3, 3, 11), 5400);
    EntryEditor editor(model, entry, {});
    showAndCheck(editor);
    shot.take(editor);
});

// One editor in three states: the picker just opened, filtered, and with nothing found. Each
// picture builds on the one before.
const Registration choosing("editor-choosing", [](Shot& shot) {
    AppModel& model = shot.model();
    addEditorProjects(model);
    model.addAdministration({.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")});
    EntryEditor editor(model, tuesday(model), {});
    showAndCheck(editor);
    editor.findChild<QPushButton*>(QStringLiteral("changeProjectButton"))->click();
    shot.take(editor);
    auto* field = editor.findChild<QLineEdit*>(QStringLiteral("projectSearchField"));
    field->setText(QStringLiteral("acme"));
    // setText() does not emit textEdited, which Qt keeps for typing, so the signal is sent by hand
    // to set the search going.
    Q_EMIT field->textEdited(field->text());
    shot.take(editor, QStringLiteral("filtered"));
    // "acme" matched before; the second word occurs in none of the projects added here, which
    // leaves the list empty.
    field->setText(QStringLiteral("acme zeppelin"));
    Q_EMIT field->textEdited(field->text());
    shot.take(editor, QStringLiteral("nothing"));
});

const Registration move("editor-move", [](Shot& shot) {
    AppModel& model = shot.model();
    addEditorProjects(model);
    const Administration studio{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};
    model.addAdministration(studio);
    // Written straight into the studio's own database, as the model has other books open. The
    // temporary store is gone at the end of this statement, before the editor looks for projects
    // there.
    EntryStore(model.databasePath(studio.id))
        .addManualProject(editorProject(QStringLiteral("S-031"), QStringLiteral("Harbour pavilion"),
                                        QStringLiteral("Port Authority")));
    TimeEntry entry = tuesday(model);
    // Uploaded at 18:00 the same day, so the entry had already been handed in when it is moved.
    entry.uploadedAt = localTime(2026, 3, 3, 18);
    model.store()->save(entry);
    EntryEditor editor(model, entry, {});
    showAndCheck(editor);
    editor.header()->setChoosingProject(true);
    editor.header()->setSearchInId(studio.id);
    // Lets the search in the other books finish, so that its project is listed in the picture and
    // for the choice below.
    testing::VirtualTime::drain();
    shot.take(editor, QStringLiteral("picking"));
    // first() needs at least one match. The studio's books were given one project, the pavilion,
    // and the search is in those books by now.
    editor.choose(editor.header()->matchingProjects().first());
    // A new choice can bring a new check, so the wait is repeated before the second picture.
    testing::settle([&] { return !editor.isChecking(); });
    shot.take(editor);
});

// The projects of books that cannot be read: the reason, never "no projects".
const Registration moveUnread("editor-move-unread", [](Shot& shot) {
    AppModel& model = shot.model();
    addEditorProjects(model);
    // The id holds a slash, unlike the plain ids in the other shots, and no store is written for
    // these books.
    const Administration broken{.id = QStringLiteral("a/b"), .name = QStringLiteral("Archive")};
    model.addAdministration(broken);
    EntryEditor editor(model, tuesday(model), {});
    showAndCheck(editor);
    editor.header()->setChoosingProject(true);
    editor.header()->setSearchInId(broken.id);
    // The queue has to be idle first; the drain after it then takes in what the finished work left
    // to be delivered.
    testing::settle([] { return SerialQueue::isIdle(); });
    testing::VirtualTime::drain();
    shot.take(editor);
});

const Registration editorDetails("details", [](Shot& shot) {
    AppModel& model = shot.model();
    TimeEntry entry = tuesday(model);
    entry.uploadedAt = localTime(2026, 3, 3, 18);
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(new SessionDetailsCard(entry, kFacade, {}, {}, {}));
    shot.take(page);

    // A copy of the finished session without its end, upload time, note and pause, moved to 9:05
    // on Wednesday. The task stays, so the second card still has one to show.
    TimeEntry running = entry;
    running.endedAt.reset();
    running.uploadedAt.reset();
    running.note.clear();
    running.pausedSeconds = 0;
    running.startedAt = localTime(2026, 3, 4, 9, 5);
    QWidget second;
    auto* secondColumn = new QVBoxLayout(&second);
    secondColumn->setContentsMargins(20, 20, 20, 20);
    secondColumn->addWidget(new SessionDetailsCard(
        running, editorProject(QStringLiteral("2026-020"), QStringLiteral("Roof terrace")), {}, {},
        {}));
    shot.take(second, QStringLiteral("running"));
});

} // namespace
} // namespace vok::shots
