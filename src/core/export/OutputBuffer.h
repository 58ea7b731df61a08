#pragma once

#include <QByteArray>

namespace vok {

// Resizes the buffer for output that is about to be written, without initialising it. A large
// buffer is backed by huge pages where the kernel offers them: writing tens of megabytes into
// fresh memory otherwise costs one page fault per 4 KiB, which dominates a big export.
void growOutputBuffer(QByteArray& bytes, qsizetype size);

} // namespace vok
