#pragma once

namespace vok {

class AppModel;
class TrackerPopover;

// The whole panel: the frame with its picker, inline editor, administration switcher and
// connection badge and explanation. Its ways into the main window go through its state's
// dismissRequested and mainWindowRequested.
TrackerPopover* assemblePanel(AppModel& model);

} // namespace vok
