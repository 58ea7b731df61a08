#include "app/views/main/Screens.h"

#include "app/views/components/SettingsBlocks.h"
#include "app/views/main/ReportsView.h"
#include "app/views/main/Screen.h"
#include "app/views/main/Sections.h"
#include "app/views/settings/AdministrationSettings.h"
#include "app/views/settings/DeletedSettings.h"
#include "app/views/settings/GeneralSettings.h"
#include "app/views/settings/PersonalSettings.h"
#include "app/views/settings/ProjectSettings.h"
#include "app/views/settings/StudioSettings.h"
#include "app/views/settings/TaskSettings.h"

#include <QVBoxLayout>

namespace vok {

namespace {

// A section whose screen is not in this build.
Screen* emptyScreen(MainWindowSection section) {
    auto* screen = new Screen;
    auto* column = new QVBoxLayout(screen);
    column->addWidget(new EmptyNote(Sections::symbol(section), Sections::title(section)));
    return screen;
}

} // namespace

Screen* makeScreen(MainWindowSection section, AppModel& model, SystemServices* services) {
    Q_UNUSED(model);
    Q_UNUSED(services);
    Screen* screen = nullptr;
    switch (section) {
    case MainWindowSection::history:
        break;
    case MainWindowSection::search:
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
        screen = new GeneralSettings(model, services);
        break;
    case MainWindowSection::administrations:
        screen = new AdministrationSettings(model);
        break;
    case MainWindowSection::deleted:
        screen = new DeletedSettings(model);
        break;
    case MainWindowSection::help:
        break;
    }
    if (!screen)
        screen = emptyScreen(section);
    if (screen->title().isEmpty())
        screen->setTitle(Sections::title(section));
    return screen;
}

} // namespace vok
