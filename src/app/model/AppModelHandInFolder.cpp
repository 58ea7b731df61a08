// Which studio folder the hand-in state belongs to: the marks of the sessions, and the look at
// the shown period's sheet.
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

QCoro::Task<std::optional<bool>> AppModel::nothingToHandIn() {
    if (uploadState().kind != UploadState::Kind::unread)
        co_return uploadState().kind == UploadState::Kind::nothingTracked;
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    const TimesheetPeriod period = m_period;
    const std::optional<QString> folder = m_settings->sharedFolder();
    setIsUploading(true);
    UploadedSheet found;
    std::optional<QString> failure;
    try {
        found = co_await uploadedSheet();
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self || self->m_openBooks != books)
        co_return std::nullopt;
    if (failure) {
        setStatus(StatusMessage::failure(*failure));
        setIsUploading(false);
        co_return std::nullopt;
    }
    // A fresh look: History shows it while the same period of the same folder is shown.
    if (m_period == period && m_settings->sharedFolder() == folder) {
        m_uploadedAtPeriod = period;
        m_uploadedAtFolder = folder;
        setPeriodNoted(found.noted);
        setUploadedContent(found.content);
        setUploadedAt(found.modified);
        setSheetLooked(true);
    }
    co_return !found.modified ||
        (found.content && found.content->isEmpty() && found.content->otherHours() == 0);
}

} // namespace vok
