// Hand-in marks and the studio folder they belong to.
#include "store/EntryStore.h"

#include "model/TimeEntry.h"

namespace vok {

namespace {

const QString kHandInFolderKey = QStringLiteral("handInFolder");

} // namespace

bool EntryStore::claimHandInFolder(const QString& folder) {
    std::lock_guard lock(m_mutex);
    bool cleared = false;
    write([&] {
        std::optional<QString> named;
        m_database.forEachRow(QStringLiteral("SELECT value FROM meta WHERE key = ?1;"),
                              {kHandInFolderKey}, [&](const SQLiteDatabase::Row& row) {
                                  named = row.text(0);
                                  return false;
                              });
        if (named == folder)
            return;
        if (named) {
            // A deleted session keeps its mark: it still has to come off any sheet here that
            // lists it.
            m_database.run(QStringLiteral("UPDATE entries SET uploaded_at = NULL WHERE "
                                          "uploaded_at IS NOT NULL AND deleted_at IS NULL;"));
            cleared = m_database.changes() > 0;
        }
        m_database.run(QStringLiteral("INSERT INTO meta (key, value) VALUES (?1, ?2) ON "
                                      "CONFLICT(key) DO UPDATE SET value = excluded.value;"),
                       {kHandInFolderKey, folder});
    });
    return cleared;
}

QStringList EntryStore::markHandedInTo(const QString& folder, const QList<TimeEntry>& entries,
                                       Instant at) {
    std::lock_guard lock(m_mutex);
    QStringList marked;
    write([&] {
        claimHandInFolder(folder);
        for (const TimeEntry& entry : entries) {
            m_database.run(QStringLiteral("UPDATE entries SET uploaded_at = ?1, updated_at = ?1 "
                                          "WHERE id = ?2 AND updated_at = ?3 AND (uploaded_at IS "
                                          "NULL OR updated_at > uploaded_at);"),
                           {at, entry.id, entry.updatedAt});
            if (m_database.changes() > 0)
                marked.append(entry.id);
        }
    });
    return marked;
}

} // namespace vok
