#pragma once

#include "app/model/ModelTypes.h"

namespace vok {

class AppModel;
class Screen;

// The screen of a section, made anew; its title starts as the section's title.
Screen* makeScreen(MainWindowSection section, AppModel& model);

} // namespace vok
