#pragma once

namespace vok {

class InstanceLock;
class SingleInstance;
class VokApp;

// Ends the program once its event loop has: gives up the tray item, the windows and the bus
// name first, so a launch from now on starts afresh, then the instance lock once the local
// work is saved, and ends the process without waiting for a studio folder's work
// (endProcess).
[[noreturn]] void endProgram(VokApp& app, SingleInstance& instance, InstanceLock& lock, int result);

} // namespace vok
