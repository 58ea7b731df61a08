#pragma once

#include <QCoro/QCoroTask>

namespace vok {

// Lets an operation that a button, a key or the model itself started run on by itself: a
// coroutine starts as it is called, and dropping its task here neither waits for it nor ends
// it. It runs on the main thread to its end, also after the view that started it is gone.
inline void letRunOn(QCoro::Task<> task) {
    Q_UNUSED(task);
}

} // namespace vok
