#pragma once

namespace vok {

class InstanceLock;

// How long the end of the program waits for work on the local books. That work is saved at
// every transition anyway, so this is a courtesy, not a promise.
inline constexpr int localWorkWaitMilliseconds = 2000;

// Lets work on the local books end (a few seconds at most), lets go of the instance lock and
// then ends the process at once. Work on a studio folder is never waited for: a hung share
// would hold the process for ever, also in its queues' destructors, and the kernel may hold
// the ended process and its files until the share answers, so the lock is let go first.
[[noreturn]] void endProcess(int result, InstanceLock* instanceLock = nullptr);

} // namespace vok
