/*
 * Pairs a label with a function that opens one sheet over a given window, so a test can loop over
 * the table and put the same checks to each. The function returns the sheet already open, and the
 * label serves to name it in a failure.
 */
#pragma once

#include "Fixtures.h"
#include "app/model/AppModel.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/history/EntryEditor.h"
#include "app/views/settings/AdministrationEditor.h"
#include "app/views/settings/AdministrationSettings.h"
#include "app/views/settings/EmptyingSheet.h"
#include "app/views/settings/NewProjectSheet.h"

#include <QDialog>
#include <QWidget>

#include <functional>

namespace vok::testing {

// Every sheet the program opens over one of its windows, opened as its screen opens it.
struct SheetOpening {
    const char* name;
    // The sheets built in this table delete themselves once closed, so hold the result in a
    // QPointer rather than a bare pointer.
    std::function<QDialog*(AppModel& model, QWidget* over)> open;
};

// Order matters: the placement test that reopens a sheet takes kSheets[1], so put new entries at
// the end.
inline const SheetOpening kSheets[] = {
    {"Edit session",
     [](AppModel& model, QWidget* over) -> QDialog* {
         // The editor is given an entry, so one is saved in the model first.
         const TimeEntry entry = saveSession(model, kFacade, kWednesdayMorning - 7200, 3600);
         return openEntryEditor(model, entry, over);
     }},
    {"New project",
     [](AppModel& model, QWidget* over) -> QDialog* {
         auto* sheet = new NewProjectSheet(
             model, [](const QString&, const QString&, const QString&) {}, over);
         sheet->setAttribute(Qt::WA_DeleteOnClose);
         // open() returns at once, where exec() would block until the sheet closed.
         sheet->open();
         return sheet;
     }},
    {"Edit project",
     [](AppModel&, QWidget* over) -> QDialog* {
         auto* sheet = new ProjectEditor(
             kFacade, [](const QString&, const QString&, const QString&) {}, over);
         sheet->setAttribute(Qt::WA_DeleteOnClose);
         sheet->open();
         return sheet;
     }},
    {"New administration",
     [](AppModel&, QWidget* over) -> QDialog* {
         auto* sheet = new AdministrationEditor(
             newAdministration(), [](const Administration&) {}, over);
         sheet->setAttribute(Qt::WA_DeleteOnClose);
         sheet->open();
         return sheet;
     }},
    {"Empty the administration",
     [](AppModel&, QWidget* over) -> QDialog* {
         // Made on the spot rather than taken from the model, with a callback that does nothing.
         auto* sheet = new ClearAdministrationSheet(
             Administration{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio Vos")},
             [] {}, over);
         sheet->setAttribute(Qt::WA_DeleteOnClose);
         sheet->open();
         return sheet;
     }},
};

} // namespace vok::testing
