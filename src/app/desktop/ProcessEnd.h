#pragma once

namespace vok {

// How long the end of the program waits for work on the local books. That work is saved at
// every transition anyway, so this is a courtesy, not a promise.
inline constexpr int localWorkWaitMilliseconds = 2000;

// Lets work on the local books end (a few seconds at most) and then ends the process at once.
// Work on a studio folder is never waited for: a hung share would hold the process for ever,
// also in its queues' destructors.
[[noreturn]] void endProcess(int result);

} // namespace vok
