#pragma once

namespace vok {

// Held by an operation over the whole history for as long as it runs: once it ends, and with
// it everything it held, the memory it freed goes back to the system, on a worker.
class BulkWork {
public:
    BulkWork() = default;
    ~BulkWork();
    BulkWork(const BulkWork&) = delete;
    BulkWork& operator=(const BulkWork&) = delete;

    // The memory freed so far goes back to the system, on a worker.
    static void giveBack();
};

} // namespace vok
