#include "export/OutputBuffer.h"

#include <cstdint>
#include <sys/mman.h>

namespace vok {

void growOutputBuffer(QByteArray& bytes, qsizetype size) {
    bytes.resize(size);
    constexpr qsizetype kLarge = 8 * 1024 * 1024;
    constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
    if (size < kLarge)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(size)) & ~(kHugePage - 1);
    // Only advice: where it is refused the buffer works the same, just slower to fill.
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace vok
