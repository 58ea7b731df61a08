#pragma once

#include "app/model/ServiceBackends.h"

namespace vok {

// What this desktop offers: X11 where the session is X11, then its D-Bus services.
ServiceBackends serviceBackendsForThisDesktop();

} // namespace vok
