#pragma once

#include "app/model/AppModel.h"
#include "app/views/panel/PanelState.h"

namespace vok {

// The panel's way into the main window: the model shows the section (left alone when it
// already does, so nothing is notified), the panel closes and the shell fronts the window.
inline void openMainWindow(AppModel& model, PanelState& state, MainWindowSection section) {
    model.setWindowSection(section);
    Q_EMIT state.dismissRequested();
    Q_EMIT state.mainWindowRequested();
}

} // namespace vok
