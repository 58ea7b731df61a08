#include "support/FreedMemory.h"

#include <malloc.h>

namespace vok {

void keepLargeBlocksOutOfArenas() {
    // Setting either size also stops glibc from raising both later.
    constexpr int kStart = 128 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kStart);
    ::mallopt(M_TRIM_THRESHOLD, kStart);
}

void releaseFreedMemory() {
    ::malloc_trim(0);
}

} // namespace vok
