#pragma once

class QLockFile;

namespace vok {

class SingleInstance;
class VokApp;

// Ends the program once its event loop has: gives up the tray item, the windows and the bus
// name first, so a launch from now on starts afresh, then the instance lock once the local
// work is saved, and ends the process without waiting for a studio folder's work
// (endProcess).
[[noreturn]] void endProgram(VokApp& app, SingleInstance& instance, QLockFile& lock, int result);

} // namespace vok
