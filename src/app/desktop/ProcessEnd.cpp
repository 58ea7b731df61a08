#include "app/desktop/ProcessEnd.h"

#include "app/desktop/InstanceLock.h"
#include "app/model/SerialQueue.h"

#include <cstdio>
#include <unistd.h>

namespace vok {

void endProcess(int result, InstanceLock* instanceLock) {
    SerialQueue::waitForLocalWork(localWorkWaitMilliseconds);
    if (instanceLock)
        instanceLock->unlock();
    std::fflush(nullptr);
    // Destructors would wait for the workers that never end.
    ::_exit(result);
}

} // namespace vok
