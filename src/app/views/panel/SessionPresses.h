#pragma once

namespace vok {

class AppModel;
class PanelState;
struct Project;

// What the panel's presses do to the session (Start, Pause and Resume, by button or key),
// each confirmed once through PanelState::pressDone: on screen only a label changes, which a
// screen reader tells only where its focus is. Stop needs none: its status message is spoken.
void startArmedWork(AppModel& model, PanelState& state);
// Starts `project` in place of the session that runs.
void switchSession(AppModel& model, PanelState& state, const Project& project);
void pauseSession(AppModel& model, PanelState& state);
void resumeSession(AppModel& model, PanelState& state);

} // namespace vok
