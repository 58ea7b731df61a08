/*
 * Builds the panel and hands it its parts. The picker, the inline editors, the administration
 * badge and the way into the main window all use the state that the panel itself supplies, so the
 * panel has to be built first.
 */
#include "app/views/panel/PanelAssembly.h"

#include "app/views/components/ConnectionBadge.h"
#include "app/views/components/ConnectionInfo.h"
#include "app/views/panel/AdministrationBadge.h"
#include "app/views/panel/InlineProjectEditor.h"
#include "app/views/panel/PanelNavigation.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/ProjectPicker.h"
#include "app/views/panel/TrackerPopover.h"

namespace vok {

TrackerPopover* assemblePanel(AppModel& model) {
    auto* panel = new TrackerPopover(model);
    PanelState& state = panel->state();
    panel->setPicker(new ProjectPicker(model, state));
    // The factory and the navigation callback hold the model and the state by reference, so both
    // must still exist whenever either is called.
    panel->setInlineEditorFactory([&model, &state](const Project& project) -> QWidget* {
        return new InlineProjectEditor(model, state, project);
    });
    panel->setAdministrationBadge(new AdministrationBadge(model, state));
    panel->setConnectionBadge(new ConnectionBadge(model));
    panel->setConnectionInfo(new ConnectionInfo(model, [&model, &state](MainWindowSection section) {
        openMainWindow(model, state, section);
    }));
    return panel;
}

} // namespace vok
