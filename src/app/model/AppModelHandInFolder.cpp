// Which studio folder the hand-in marks of the sessions belong to.
#include "app/model/AppModel.h"

#include "app/model/SerialQueue.h"
#include "support/Error.h"

#include <QPointer>

namespace vok {

QCoro::Task<> AppModel::followHandInFolder() {
    const std::shared_ptr<EntryStore> store = m_store;
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (!store || !folder || !canUpload())
        co_return;
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    auto claiming = [store, folder = *folder] { return store->claimHandInFolder(folder); };
    bool cleared = false;
    std::optional<QString> failure;
    try {
        cleared = co_await onWorker(claiming);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self || self->m_openBooks != books)
        co_return;
    // History would show sessions as handed in that the chosen folder has no sheet of.
    if (failure) {
        reportFailure(QStringLiteral("clear the hand-in marks of the earlier studio folder"),
                      *failure);
        co_return;
    }
    if (!cleared)
        co_return;
    m_tracker->reload();
    co_await refreshHistory();
}

} // namespace vok
