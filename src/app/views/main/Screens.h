#pragma once

#include "app/model/ModelTypes.h"

namespace vok {

class AppModel;
class Screen;
class ServiceControls;

// The screen of a section, made anew; its title starts as the section's title. `services` is
// null where the desktop services are not running (tests).
Screen* makeScreen(MainWindowSection section, AppModel& model, ServiceControls* services = nullptr);

} // namespace vok
