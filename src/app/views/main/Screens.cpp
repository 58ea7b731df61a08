/*
 * Turns a section of the main window into the screen that shows it, building a fresh one on every
 * call and giving it the section's title where it brought none of its own.
 */
#include "app/views/main/Screens.h"

#include "app/views/components/Screen.h"
#include "app/views/history/HistoryView.h"
#include "app/views/main/HelpView.h"
#include "app/views/main/Sections.h"
#include "app/views/reports/ReportsView.h"
#include "app/views/search/SearchView.h"
#include "app/views/settings/AdministrationSettings.h"
#include "app/views/settings/DeletedSettings.h"
#include "app/views/settings/GeneralSettings.h"
#include "app/views/settings/PersonalSettings.h"
#include "app/views/settings/ProjectSettings.h"
#include "app/views/settings/StudioSettings.h"
#include "app/views/settings/TaskSettings.h"

namespace vok {

// The screen is made without a parent, so it belongs to the caller until a layout or a parent
// takes it. Nothing is kept here: asking twice for history gives two separate views.
Screen* makeScreen(MainWindowSection section, AppModel& model, ServiceControls* services) {
    Screen* screen = nullptr;
    switch (section) {
    case MainWindowSection::history:
        screen = new HistoryView(model);
        break;
    case MainWindowSection::search:
        screen = new SearchView(model);
        break;
    case MainWindowSection::reports:
        screen = new ReportsView(model);
        break;
    case MainWindowSection::personal:
        screen = new PersonalSettings(model);
        break;
    case MainWindowSection::projects:
        screen = new ProjectSettings(model);
        break;
    case MainWindowSection::tasks:
        screen = new TaskSettings(model);
        break;
    case MainWindowSection::studio:
        screen = new StudioSettings(model);
        break;
    case MainWindowSection::general:
        // The one screen that is handed the services. The pointer goes on unchecked, so it can be
        // null here.
        screen = new GeneralSettings(model, services);
        break;
    case MainWindowSection::administrations:
        screen = new AdministrationSettings(model);
        break;
    case MainWindowSection::deleted:
        screen = new DeletedSettings(model);
        break;
    case MainWindowSection::help:
        screen = new HelpView(model);
        break;
    }
    // A title set in the screen's constructor wins. For reports without one, the title becomes
    // "Analytics", as the sections' table has it.
    if (screen->title().isEmpty())
        screen->setTitle(Sections::title(section));
    return screen;
}

} // namespace vok
