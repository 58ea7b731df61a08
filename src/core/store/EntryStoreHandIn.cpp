// Hand-in marks and the timesheet notes, and the studio folder each belongs to.
#include "store/EntryStore.h"

#include "model/TimeEntry.h"
#include "store/EntryStoreRows.h"

namespace vok {

using namespace entry_rows;

namespace {

// Keeps the hand-in marks on sessions tied to one studio folder at a time, and records under a
// second meta key which folder's sheets have been compared. Marking claims the folder first, which
// takes the marks off live sessions if another folder was named before. A comparison runs from
// startComparingSheets to finishComparingSheets, and sheetsCompared needs both the checked state
// and the same folder.
const QString kHandInFolderKey = QStringLiteral("handInFolder");

} // namespace

bool EntryStore::claimHandInFolder(const QString& folder) {
    std::lock_guard lock(m_mutex);
    bool cleared = false;
    write([&] {
        const std::optional<QString> named = metaText(m_database, kHandInFolderKey);
        if (named == folder)
            return;
        // With no folder named yet, existing marks stay and the folder is only recorded.
        if (named) {
            // A deleted session keeps its mark: it still has to come off any sheet here that
            // lists it.
            m_database.run(QStringLiteral("UPDATE entries SET uploaded_at = NULL WHERE "
                                          "uploaded_at IS NOT NULL AND deleted_at IS NULL;"));
            cleared = m_database.changes() > 0;
        }
        setMetaText(m_database, kHandInFolderKey, folder);
    });
    return cleared;
}

QStringList EntryStore::markHandedInTo(const QString& folder, const QList<TimeEntry>& entries,
                                       Instant at) {
    std::lock_guard lock(m_mutex);
    QStringList marked;
    write([&] {
        // Claimed before marking, or the claim could clear the marks set below. It locks and
        // enters write again, so both must allow nesting.
        claimHandInFolder(folder);
        for (const TimeEntry& entry : entries) {
            // A session edited since the caller read it no longer matches ?3 and stays unmarked.
            // Both stamps become equal, say 100, so a repeat is skipped until an edit at 150 makes
            // updated_at the later one.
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

bool EntryStore::sheetsCompared(const QString& folder) {
    std::lock_guard lock(m_mutex);
    return timesheetWatch() == TimesheetWatch::checked &&
           metaText(m_database, kNotesFolderKey) == folder;
}

void EntryStore::startComparingSheets(const QString& folder) {
    std::lock_guard lock(m_mutex);
    write([&] {
        setTimesheetWatch(TimesheetWatch::unchecked);
        setMetaText(m_database, kNotesFolderKey, folder);
    });
}

void EntryStore::finishComparingSheets(const QString& folder) {
    std::lock_guard lock(m_mutex);
    write([&] {
        // If a comparison with another folder has started meanwhile, this one's result is dropped.
        if (metaText(m_database, kNotesFolderKey) == folder)
            setTimesheetWatch(TimesheetWatch::checked);
    });
}

} // namespace vok
