// Sheets that fell behind the books while nothing noted their changes: compared once for the
// books and the studio folder, and written again.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/model/SheetWriting.h"

#include "sync/TimesheetFolder.h"

#include <QPointer>

namespace vok {

namespace {

// Books that hand nothing in note nothing for their sheets; a watch turned on again later
// starts with comparing every sheet.
QCoro::Task<> stopNoting(std::shared_ptr<EntryStore> store) {
    auto stopping = [store] {
        try {
            if (store->timesheetWatch() != EntryStore::TimesheetWatch::off)
                store->setTimesheetWatch(EntryStore::TimesheetWatch::off);
        } catch (const std::exception&) {
            // Tried again at the next start or change of the settings.
        }
    };
    co_await onWorker(stopping);
}

} // namespace

void AppModel::followTimesheetWatch() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        return;
    if (canUpload()) {
        letRunOn(mendTimesheets());
        return;
    }
    letRunOn(stopNoting(store));
}

QCoro::Task<> AppModel::mendTimesheets() {
    const std::shared_ptr<EntryStore> store = m_store;
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (!store || !folder || !canUpload() || m_mendingBooks == m_openBooks)
        co_return;
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    m_mendingBooks = books;
    // Once for the books and the folder: the sheets written before their changes were noted
    // against it (by an earlier version, while hand-in was off, or while another folder was
    // chosen) are compared with the books, on the studio folder's queue, and those that fell
    // behind are written again.
    auto work =
        [store, folder = *folder, person = m_settings->machineName(),
         machineId = m_settings->machineId(), check = folderCheck(), choice = m_folderChoice,
         probes = SheetProbes{m_afterSessionsRead, m_afterTimesheetWritten}]() -> MendedTimesheets {
        // Books that fell back to memory hold none of the person's sessions: every sheet
        // would look behind them.
        if (store->filePath().isEmpty() || store->sheetsCompared(folder))
            return {};
        // Sharing turned off or another folder chosen while this waited: not this folder's
        // turn any more.
        choice.require();
        const std::optional<StudioFolderIdentity> identity = check(folder);
        MendedTimesheets mended;
        // From here on every change is noted against this folder; what came before is in the
        // sheets read below.
        store->startComparingSheets(folder);
        // Only the folder this computer's marker claims holds sheets it handed in; a folder
        // of the same name may be another computer's of the same person.
        const std::optional<QString> personFolder =
            TimesheetFolder::folderClaimed(machineId, Timesheet::root(folder));
        const SheetsFound found =
            personFolder ? sheetsBehind(*store, *personFolder, person) : SheetsFound();
        // Counted are the sheets that were behind and are written now, by their own write or
        // along with a sheet of the other kind.
        QSet<QString> behindFiles;
        for (const TimesheetPeriod& period : found.behind)
            behindFiles.insert(Timesheet::file(*personFolder, period));
        QSet<QString> mendedFiles;
        QList<TimesheetPeriod> leftAlone = found.unreadable;
        for (const TimesheetPeriod& period : found.behind) {
            try {
                const SheetWritten written = writeSheet(*store, folder, *personFolder, period,
                                                        person, false, choice, probes);
                for (const QString& file : written.filesWritten)
                    if (behindFiles.contains(file))
                        mendedFiles.insert(file);
                leftAlone << written.leftAlone;
            } catch (const SheetLeftAlone& error) {
                leftAlone << error.period;
            }
        }
        mended.count = int(mendedFiles.size());
        // Remembered once the folder holds what was written into it.
        if (mended.count > 0)
            mended.identity = identity;
        // A sheet that could not be read may be behind: the folder is compared once it reads
        // whole and is written, and every pass says so until then.
        if (leftAlone.isEmpty())
            store->finishComparingSheets(folder);
        else
            mended.leftAlone = SheetLeftAlone(leftAlone.first()).description();
        return mended;
    };
    std::optional<MendedTimesheets> mended;
    try {
        const std::shared_ptr<SerialQueue> queue = studioQueue(*folder);
        mended = co_await queue->run(work);
    } catch (const std::exception&) {
        // The folder cannot be reached or is not the studio: the next pass or start tries again.
    }
    if (!self)
        co_return;
    if (self->m_mendingBooks == books)
        self->m_mendingBooks.reset();
    if (self->m_openBooks == books && self->m_settings->sharedFolder() == folder)
        self->m_mendingLeftAlone = mended ? mended->leftAlone : std::nullopt;
    // Another folder chosen meanwhile found this mending under way: its sheets are next.
    if (self->m_openBooks == books && self->m_settings->sharedFolder() != folder)
        letRunOn(self->mendTimesheets());
    if (!mended || self->m_openBooks != books)
        co_return;
    rememberFolderIdentity(mended->identity);
    if (mended->count == 0)
        co_return;
    m_tracker->reload();
    setStatus(StatusMessage::success(
        mended->count == 1
            ? QStringLiteral("Mended 1 timesheet that no longer matched your sessions.")
            : QStringLiteral("Mended %1 timesheets that no longer matched your sessions.")
                  .arg(mended->count)));
    co_await refreshHistory();
}

void AppModel::setAfterTimesheetWritten(std::function<void()> probe) {
    m_afterTimesheetWritten = std::move(probe);
}

void AppModel::setAfterSessionsRead(std::function<void()> probe) {
    m_afterSessionsRead = std::move(probe);
}

} // namespace vok
