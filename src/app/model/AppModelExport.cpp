// Exporting sessions to a CSV or JSON file the user places.
#include "app/model/AppModel.h"

#include "app/model/BulkWork.h"
#include "app/model/SavedFile.h"
#include "app/model/WriteAndReveal.h"
#include "support/Calendar.h"
#include "support/Error.h"

#include <QPointer>

#include <algorithm>
#include <thread>

namespace vok {

namespace {

// Name and bytes are made in one go, so a worker can do both before the save panel needs the name.
// The pieces stay separate up to the write.
struct EncodedExport {
    QList<QByteArray> pieces;
    QString suggestedName;
};

// A long export is encoded on a few threads; the worker's own is one of them.
EncodedExport encode(const QList<TimeEntry>& sessions, EntryExporter::Format format,
                     const QString& who, const Calendar& calendar, std::size_t threads) {
    return EncodedExport{EntryExporter::dataInPieces(sessions, format, who, threads),
                         EntryExporter::suggestedFilename(sessions, format, who, calendar)};
}

std::size_t encodingThreads() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
    // Two cores give 2 threads, sixteen give 4.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// `count` is what was kept after the cut, not what the store holds.
QString exportedMessage(qsizetype count, bool cutShort) {
    if (cutShort)
        return QStringLiteral("Exported the newest %1 sessions: one export holds no more, so "
                              "older ones were left out.")
            .arg(QString::number(count));
    return count == 1 ? QStringLiteral("Exported 1 session.")
                      : QStringLiteral("Exported %1 sessions.").arg(QString::number(count));
}

} // namespace

QCoro::Task<> AppModel::exportSessions(ExportScope scope, EntryExporter::Format format) {
    // First, so that it outlives the sessions and the file's bytes.
    const BulkWork bulk;
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    QPointer<AppModel> self(this);
    // Compared again after the waits below: if other books were opened meanwhile, the export ends
    // silently rather than offer sessions of the earlier ones.
    const qint64 books = m_openBooks;
    const QString who = m_settings->machineName();
    const Calendar calendar = Calendar::current();
    const Instant day = m_historyDay;

    QList<TimeEntry> sessions;
    bool cutShort = false;
    EncodedExport encoded;
    try {
        // One day is a few rows, read and encoded at once: the panel opens without waiting for
        // a worker. Everything is bulk work.
        if (scope == ExportScope::day)
            sessions = store->entries(day, calendar);
        else {
            // One more than an export holds tells whether any were left out.
            const int limit = m_exportLimit;
            // With a limit of 500, 501 are asked for; getting 501 sets `cutShort` and the resize
            // drops the last one. Exactly 500 is a full export with nothing left out. The lambda
            // holds its own share of the store, so the store outlives the read.
            const auto readAll = [store, limit] { return store->recentEntries(limit + 1); };
            sessions = co_await onWorker(readAll);
            cutShort = sessions.size() > limit;
            if (cutShort)
                sessions.resize(limit);
        }
        // `self` is tested first, as the model may have been destroyed during the wait.
        if (!self || self->m_openBooks != books)
            co_return;
        if (sessions.isEmpty()) {
            self->setStatus(StatusMessage::info(QStringLiteral("Nothing to export.")));
            co_return;
        }
        if (scope == ExportScope::day)
            encoded = encode(sessions, format, who, calendar, 1);
        else {
            // Captures copies, so the worker touches no member of the model; `sessions` itself is
            // still needed for the count at the end.
            const auto encodeAll = [sessions, format, who, calendar] {
                return encode(sessions, format, who, calendar, encodingThreads());
            };
            encoded = co_await onWorker(encodeAll);
        }
    } catch (const std::exception& error) {
        // A failure is told only while the same books are open; either way nothing is written.
        if (self && self->m_openBooks == books)
            self->setStatus(StatusMessage::failure(describe(error)));
        co_return;
    }
    if (!self || self->m_openBooks != books)
        co_return;

    // No path means the panel was dismissed: the export ends without a status.
    const std::optional<QString> path = self->saveLocation(encoded.suggestedName, format);
    if (!path)
        co_return;
    // The pieces are moved, not copied, as nothing reads them afterwards; the path is copied
    // because the reveal needs it too.
    const auto write = [path = *path, pieces = std::move(encoded.pieces)] {
        writeFileAtomically(path, pieces);
    };
    co_await writeAndReveal(self, write, *path, exportedMessage(sessions.size(), cutShort));
}

// Returns nothing when no file was chosen. The one suffix fills both the filter and the default,
// so the two cannot disagree.
std::optional<QString> AppModel::saveLocation(const QString& name, EntryExporter::Format format) {
    const QString suffix = EntryExporter::fileExtension(format);
    const QString filter =
        (format == EntryExporter::Format::csv ? QStringLiteral("Comma-separated text (*.%1)")
                                              : QStringLiteral("JSON (*.%1)"))
            .arg(suffix);
    return m_desktop.dialogs->chooseSaveFile({.title = QStringLiteral("Export tracked time"),
                                              .suggestedName = name,
                                              .nameFilters = {filter},
                                              .defaultSuffix = suffix});
}

} // namespace vok
