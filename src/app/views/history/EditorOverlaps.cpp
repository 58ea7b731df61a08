/*
 * Wraps the model's overlap check in a callable that holds a guarded pointer, so asking after the
 * model is gone gives an empty answer.
 */
#include "app/views/history/EditorOverlaps.h"

#include "app/model/AppModel.h"

#include <QPointer>

namespace vok {

namespace {

// Parameters taken by value live in the coroutine's frame; a lambda coroutine's captures would go
// with its closure.
QCoro::Task<OverlapAnswer> queryOverlaps(QPointer<AppModel> model, TimeEntry draft,
                                         std::optional<Administration> movingTo) {
    if (!model)
        co_return OverlapAnswer{};
    co_return co_await model->overlaps(std::move(draft), std::move(movingTo));
}

} // namespace

OverlapQuery storeOverlaps(AppModel& model) {
    QPointer<AppModel> pointer(&model);
    return [pointer](TimeEntry draft, std::optional<Administration> movingTo) {
        return queryOverlaps(pointer, std::move(draft), std::move(movingTo));
    };
}

} // namespace vok
