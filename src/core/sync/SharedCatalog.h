#pragma once

namespace vok {

// The record format of the studio folder's project and task files.
struct SharedCatalog {
    // Records with a higher version come from a newer program and are left aside.
    static constexpr long long currentVersion = 1;
};

} // namespace vok
