// Deleting sessions, undoing and restoring deletions, and clearing the deleted ones.
#include "app/model/AppModel.h"

#include "support/Error.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace vok {

namespace {

// "the session" or "the sessions", for the failure sentences.
QString theSessions(qsizetype n) {
    return n == 1 ? QStringLiteral("the session") : QStringLiteral("the sessions");
}

QString countedDeletions(qsizetype n, const QString& verb) {
    return QStringLiteral("%1 %2 %3.")
        .arg(verb, QString::number(n),
             n == 1 ? QStringLiteral("session") : QStringLiteral("sessions"));
}

// Brings one deleted session back. One that was still open is ended where it was deleted
// unless `mayRun`: a restore days later must not count the days in between, nor leave two
// sessions open.
void bringBack(EntryStore& store, const QString& id, bool mayRun) {
    const std::optional<TimeEntry> stored = store.storedEntry(id);
    if (stored && stored->isOpen() && stored->deletedAt && !mayRun) {
        store.save(stored->restored());
        return;
    }
    store.restore(id);
}

// Whether a deleted open session may run on when its Undo brings it back: only while the
// offer stands and no other session has become the open one meanwhile.
bool mayRunOn(EntryStore& store, const QString& id) {
    const std::optional<TimeEntry> stored = store.storedEntry(id);
    if (!stored || !stored->isOpen() || !stored->deletedAt)
        return false;
    if (Clock::now() - *stored->deletedAt > AppModel::undoableStatusSeconds)
        return false;
    const std::optional<TimeEntry> open = store.openEntry();
    return !open || open->id == id;
}

} // namespace

QCoro::Task<> AppModel::deleteEntries(QList<TimeEntry> entries) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store || entries.isEmpty())
        co_return;
    QStringList ids;
    ids.reserve(entries.size());
    std::optional<QString> failure;
    try {
        for (const TimeEntry& entry : std::as_const(entries)) {
            store->deleteEntry(entry.id);
            ids.append(entry.id);
        }
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // The ones deleted before the refusal are gone: the lists must show it.
    if (!co_await reloadAfterChange())
        co_return;
    if (failure) {
        reportFailure(QStringLiteral("delete ") + theSessions(entries.size()), *failure);
        co_return;
    }
    StatusMessage message =
        StatusMessage::info(countedDeletions(ids.size(), QStringLiteral("Deleted")));
    message.undoableDeletions = ids;
    setStatus(message);
}

QCoro::Task<> AppModel::undoDeletion() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store || !m_status || m_status->undoableDeletions.isEmpty())
        co_return;
    const QStringList ids = m_status->undoableDeletions;
    std::optional<QString> failure;
    try {
        for (const QString& id : ids)
            bringBack(*store, id, mayRunOn(*store, id));
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!co_await reloadAfterChange())
        co_return;
    if (failure) {
        reportFailure(QStringLiteral("restore ") + theSessions(ids.size()), *failure);
        co_return;
    }
    setStatus(StatusMessage::success(QStringLiteral("Restored.")));
}

QCoro::Task<> AppModel::restore(TimeEntry entry) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    std::optional<QString> failure;
    try {
        bringBack(*store, entry.id, false);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!co_await reloadAfterChange())
        co_return;
    if (failure) {
        reportFailure(QStringLiteral("restore the session"), *failure);
        co_return;
    }
    setStatus(StatusMessage::success(
        QStringLiteral("Restored %1.").arg(entry.projectSerialForDisplay())));
}

QCoro::Task<> AppModel::restore(QList<TimeEntry> entries) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store || entries.isEmpty())
        co_return;
    // Every session is tried; the first failure is the one told.
    std::optional<QString> failure;
    for (const TimeEntry& entry : std::as_const(entries)) {
        try {
            bringBack(*store, entry.id, false);
        } catch (const std::exception& error) {
            if (!failure)
                failure = describe(error);
        }
    }
    if (!co_await reloadAfterChange())
        co_return;
    if (failure) {
        reportFailure(QStringLiteral("restore ") + theSessions(entries.size()), *failure);
        co_return;
    }
    setStatus(StatusMessage::success(countedDeletions(entries.size(), QStringLiteral("Restored"))));
}

QCoro::Task<> AppModel::purgeDeleted() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    try {
        store->purgeDeleted(std::numeric_limits<Instant>::max());
    } catch (const std::exception& error) {
        reportFailure(QStringLiteral("clear the deleted sessions"), describe(error));
        co_return;
    }
    storeTookWrite();
    setStatus(StatusMessage::info(QStringLiteral("Cleared deleted sessions.")));
}

QCoro::Task<DeletedBin> AppModel::deletedBin(int limit) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return DeletedBin{};
    // A bin may hold thousands: only the listed ones are read, the rest are countedDeletions and
    // timed by the database.
    auto work = [store, limit = std::max(limit, 0)] {
        DeletedBin bin;
        try {
            bin.listed = store->deletedEntries(limit);
            const EntryStore::DeletedTally rest = store->deletedTally(limit);
            bin.count = bin.listed.size() + rest.count;
            bin.unlistedTotal = rest.duration;
        } catch (const std::exception& error) {
            return DeletedBin{.failure = StatusMessage::couldNot(
                                  QStringLiteral("read the deleted sessions"), describe(error))};
        }
        return bin;
    };
    QPointer<AppModel> self(this);
    DeletedBin bin = co_await onWorker(work);
    if (self && bin.failure)
        self->setStatus(StatusMessage::failure(*bin.failure));
    co_return bin;
}

} // namespace vok
