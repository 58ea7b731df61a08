/*
 * Queues the release on Qt's global pool, so the destructor returns without waiting.
 */
#include "app/model/BulkWork.h"

#include "support/FreedMemory.h"

#include <QThreadPool>

namespace vok {

BulkWork::~BulkWork() {
    giveBack();
}

void BulkWork::giveBack() {
    QThreadPool::globalInstance()->start([] { releaseFreedMemory(); });
}

} // namespace vok
