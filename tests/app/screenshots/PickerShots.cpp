/*
 * Pictures the panel's project picker with its add form and inline editor, then the project badges
 * and the editor sheet. Picker scenes fill the model through `addPickerProjects`, set the armed
 * project, session or filter, and place the picker in a `PickerPage` of fixed width. Fields are
 * found by object name and filled in as a user would, with pending events drained where the picker
 * has to swap its form in or out. The badge and sheet scenes build their projects directly and
 * leave the model alone.
 */
#include "Shots.h"

#include "app/views/components/ProjectBadge.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/panel/AddProjectForm.h"
#include "app/views/panel/InlineProjectEditor.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/ProjectPicker.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vok::shots {
namespace {

Project pickerProject(const QString& serial, const QString& name, const QString& client = {}) {
    return {.serial = serial,
            .name = name,
            .clientName = client,
            .updatedAt = testing::kWednesdayMorning,
            .createdAt = testing::kWednesdayMorning};
}

// A studio's worth of projects, a few of them used lately.
void addPickerProjects(AppModel& model, int extra = 0) {
    QList<Project> projects = {
        pickerProject(QStringLiteral("2026-014"), QStringLiteral("Facade renovation"),
                      QStringLiteral("Acme Housing")),
        pickerProject(QStringLiteral("2026-020"), QStringLiteral("Roof terrace")),
        pickerProject(QStringLiteral("AB-7"), QStringLiteral("School extension"),
                      QStringLiteral("Gemeente Brink")),
        pickerProject(QStringLiteral("LOCAL:6C1D"), QStringLiteral("Kitchen study"),
                      QStringLiteral("Acme Bouw")),
        pickerProject(QStringLiteral("2025-118"), QStringLiteral("Harbour offices, phase two"),
                      QStringLiteral("Port Authority")),
        pickerProject(QStringLiteral("2026-003"), QStringLiteral("Library interior"),
                      QStringLiteral("Acme Housing")),
        pickerProject(QStringLiteral("2026-009"), QStringLiteral("Garden pavilion")),
    };
    for (int i = 0; i < extra; ++i)
        projects.append(
            pickerProject(QStringLiteral("2024-%1").arg(i + 100, 3, 10, QLatin1Char('0')),
                          QStringLiteral("Archive study %1").arg(i + 1), QStringLiteral("Studio")));
    testing::addProjects(model, projects);
    testing::saveSession(model, projects[2], testing::kWednesdayMorning - 86400, 3600);
    testing::saveSession(model, projects[0], testing::kWednesdayMorning - 3600, 1800);
    model.tracker()->reload();
}

// The picker in the panel's width.
struct PickerPage {
    // Members are destroyed from the last to the first, so the page and the picker in it go before
    // the state the picker was given. Keep the state declared first.
    PanelState state;
    QWidget page;
    // Owned by the page through its layout, so it is not deleted here.
    ProjectPicker* picker;

    explicit PickerPage(AppModel& model) {
        page.setFixedWidth(380);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        picker = new ProjectPicker(model, state);
        column->addWidget(picker);
    }
};

const Registration recent("picker-recent", [](Shot& shot) {
    AppModel& model = shot.model();
    addPickerProjects(model, 6);
    // The lookup result is dereferenced unchecked, so the serial must be one that
    // `addPickerProjects` adds.
    model.arm(*model.project(QStringLiteral("AB-7")));
    PickerPage page(model);
    shot.take(page.page);
});

const Registration filtered("picker-filtered", [](Shot& shot) {
    AppModel& model = shot.model();
    addPickerProjects(model);
    // The session runs on Library interior, whose client is Acme Housing, so the running project
    // is itself among those with Acme in the client: Facade renovation, Kitchen study and this
    // one.
    testing::run(model.start(*model.project(QStringLiteral("2026-003"))));
    PickerPage page(model);
    auto* field = page.picker->findChild<QLineEdit*>(QStringLiteral("searchField"));
    field->setText(QStringLiteral("acme"));
    // QLineEdit sends `textEdited` only for typing, not for `setText`, so the signal is sent by
    // hand to let the picker react as if the user had typed.
    Q_EMIT field->textEdited(field->text());
    shot.take(page.page);
});

const Registration nothing("picker-nothing", [](Shot& shot) {
    AppModel& model = shot.model();
    addPickerProjects(model);
    // The filter is set on the model before the picker exists, so it opens already filtered. No
    // project has this word in its serial, name or client.
    model.setProjectFilter(QStringLiteral("zeppelin"));
    PickerPage page(model);
    shot.take(page.page);
});

// No projects are added, unlike the scene above, where they exist but none match.
const Registration empty("picker-empty", [](Shot& shot) {
    PickerPage page(shot.model());
    shot.take(page.page);
});

const Registration addForm("picker-add-form", [](Shot& shot) {
    AppModel& model = shot.model();
    addPickerProjects(model);
    Administration administration = model.administration();
    // Numbers are made from the year and three digits here, without a prefix; this is set before
    // the form opens and suggests one.
    administration.numbering = Administration::Numbering::automatic(
        {.prefix = QString(), .includesYear = true, .digits = 3});
    model.setAdministration(administration);
    PickerPage page(model);
    // The form is opened through the shared state, not by a call on the picker. The drain lets the
    // picker act on the change before its form is asked for.
    page.state.setAddingProject(true);
    testing::VirtualTime::drain();
    AddProjectForm* form = page.picker->addForm();
    // Already the serial of Facade renovation, so the form has a conflict to show. The client is
    // typed in lower case against the stored Acme Housing and Acme Bouw.
    form->findChild<QLineEdit*>(QStringLiteral("numberField"))->setText(QStringLiteral("2026-014"));
    form->findChild<QLineEdit*>(QStringLiteral("clientField"))->setText(QStringLiteral("acme"));
    form->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Courtyard"));
    testing::VirtualTime::drain();
    shot.take(page.page);

    // A fresh form: the next number suggested, the rest still needed.
    page.state.setAddingProject(false);
    testing::VirtualTime::drain();
    page.state.setAddingProject(true);
    testing::VirtualTime::drain();
    shot.take(page.page, QStringLiteral("fresh"));

    // The form is fetched anew, since the pointer taken before the reopening may no longer be the
    // one on show.
    page.picker->addForm()
        ->findChild<QAbstractButton*>(QStringLiteral("internalSwitch"))
        ->setChecked(true);
    shot.take(page.page, QStringLiteral("internal"));
});

const Registration inlineEditor("picker-inline-editor", [](Shot& shot) {
    AppModel& model = shot.model();
    addPickerProjects(model);
    PanelState state;
    QWidget page;
    page.setFixedWidth(380);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* projectEditor =
        new InlineProjectEditor(model, state, *model.project(QStringLiteral("2026-014")));
    column->addWidget(projectEditor);
    shot.take(page);
    // The number changes by one and the client is emptied while the name stays, so the second
    // picture shows an edited field, a cleared one and an untouched one.
    projectEditor->findChild<QLineEdit*>(QStringLiteral("numberField"))
        ->setText(QStringLiteral("2026-015"));
    projectEditor->findChild<QLineEdit*>(QStringLiteral("clientField"))->clear();
    shot.take(page, QStringLiteral("changed"));
});

const Registration badgeKinds("badge-kinds", [](Shot& shot) {
    QWidget page;
    page.setFixedWidth(380);
    auto* grid = new QGridLayout(&page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // The two projects differ in the kind of serial, a plain number and a LOCAL: one. Rows go
    // through the sizes from prominent to compact; columns hold the number, the LOCAL: serial and
    // the number again with the badge's third argument on.
    const Project numbered = pickerProject(QStringLiteral("2026-014"), QStringLiteral("Facade"));
    const Project waiting = pickerProject(QStringLiteral("LOCAL:1A"), QStringLiteral("Kitchen"));
    const ProjectBadge::Size sizes[] = {ProjectBadge::Size::prominent, ProjectBadge::Size::regular,
                                        ProjectBadge::Size::compact};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new ProjectBadge(numbered, sizes[row]), row, 0, Qt::AlignLeft);
        grid->addWidget(new ProjectBadge(waiting, sizes[row]), row, 1, Qt::AlignLeft);
        grid->addWidget(new ProjectBadge(numbered, sizes[row], true), row, 2, Qt::AlignLeft);
    }
    // The empty fourth column takes all spare width, which keeps the badges together at the left.
    grid->setColumnStretch(3, 1);
    shot.take(page);
});

const Registration projectEditor("project-editor", [](Shot& shot) {
    ProjectEditor sheet(pickerProject(QStringLiteral("2026-014"),
                                      QStringLiteral("Facade renovation"),
                                      QStringLiteral("Acme Housing")),
                        {});
    shot.take(sheet);
    // A second sheet for a project with a LOCAL: serial and no client, so both the number and the
    // client differ from the first picture.
    ProjectEditor waiting(
        pickerProject(QStringLiteral("LOCAL:1A"), QStringLiteral("Kitchen study")), {});
    shot.take(waiting, QStringLiteral("no-number"));
});

} // namespace
} // namespace vok::shots
