/*
 * Hands the blocking write to a worker and resumes with its end or its exception, which becomes
 * the status message.
 */
#include "app/model/WriteAndReveal.h"

#include "app/model/AppModel.h"
#include "app/model/SerialQueue.h"
#include "support/Error.h"

namespace vok {

QCoro::Task<> writeAndReveal(QPointer<AppModel> model, std::function<void()> write, QString written,
                             QString success) {
    try {
        co_await onWorker(write);
    } catch (const std::exception& error) {
        if (model)
            model->setStatus(StatusMessage::failure(describe(error)));
        co_return;
    }
    // The model can be destroyed while the write runs, which leaves the guarded pointer null.
    if (!model)
        co_return;
    model->setStatus(StatusMessage::success(success));
    model->desktop().workspace->reveal(written);
}

} // namespace vok
