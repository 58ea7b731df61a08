#include "app/views/main/Screens.h"

#include "app/views/components/SettingsBlocks.h"
#include "app/views/main/HelpView.h"
#include "app/views/main/Screen.h"
#include "app/views/main/SearchView.h"
#include "app/views/main/Sections.h"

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
        screen = new SearchView(model);
        break;
    case MainWindowSection::reports:
        break;
    case MainWindowSection::personal:
        break;
    case MainWindowSection::projects:
        break;
    case MainWindowSection::tasks:
        break;
    case MainWindowSection::studio:
        break;
    case MainWindowSection::general:
        break;
    case MainWindowSection::administrations:
        break;
    case MainWindowSection::deleted:
        break;
    case MainWindowSection::help:
        screen = new HelpView(model);
        break;
    }
    if (!screen)
        screen = emptyScreen(section);
    if (screen->title().isEmpty())
        screen->setTitle(Sections::title(section));
    return screen;
}

} // namespace vok
