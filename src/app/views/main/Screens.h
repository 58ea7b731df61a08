#pragma once

#include "app/model/ModelTypes.h"

namespace vok {

class AppModel;
class Screen;
class SystemServices;

// The screen of a section, made anew; its title starts as the section's title. `services` is
// null where the desktop services are not running (tests).
Screen* makeScreen(MainWindowSection section, AppModel& model, SystemServices* services = nullptr);

} // namespace vok
