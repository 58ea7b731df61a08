#pragma once

#include "store/EntryStore.h"

#include <memory>

namespace vok {

// A second connection to the store's file for a long read on a worker, so that writes on the
// main thread need not wait for it; the store itself for books in memory.
inline std::shared_ptr<EntryStore> readConnection(const std::shared_ptr<EntryStore>& store) {
    if (store->filePath().isEmpty())
        return store;
    return std::make_shared<EntryStore>(store->filePath());
}

} // namespace vok
