#pragma once

#include <QCoro/QCoroTask>

namespace vok {

// Starts a model operation from a button or key and returns at once. The coroutine runs on by
// itself on the main thread once its task is dropped, also after the view that started it is
// gone.
inline void startJob(QCoro::Task<> task) {
    Q_UNUSED(task);
}

} // namespace vok
