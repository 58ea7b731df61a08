#include "app/views/history/EditorOverlaps.h"

#include "app/model/AppModel.h"
#include "app/model/SerialQueue.h"

#include <QPointer>

namespace vok {

namespace {

QCoro::Task<OverlapAnswer> queryOverlaps(QPointer<AppModel> model, TimeEntry draft,
                                         std::optional<Administration> movingTo) {
    // An open session overlaps nothing; no need to open anything for it.
    if (!model || !draft.endedAt)
        co_return OverlapAnswer{};
    std::shared_ptr<EntryStore> store;
    try {
        store = movingTo ? model->entryStore(*movingTo) : model->store();
    } catch (const std::exception&) {
        co_return OverlapAnswer{.failed = true};
    }
    if (!store)
        co_return OverlapAnswer{};
    // Named, not a temporary of the co_await: g++ 12 destroys those twice.
    const auto query = [store, draft]() -> std::optional<QList<TimeEntry>> {
        try {
            return store->overlaps(draft);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const std::optional<QList<TimeEntry>> found = co_await onWorker(query);
    if (!found)
        co_return OverlapAnswer{.failed = true};
    co_return OverlapAnswer{.conflicts = *found};
}

} // namespace

OverlapQuery storeOverlaps(AppModel& model) {
    QPointer<AppModel> pointer(&model);
    return [pointer](TimeEntry draft, std::optional<Administration> movingTo) {
        return queryOverlaps(pointer, std::move(draft), std::move(movingTo));
    };
}

} // namespace vok
