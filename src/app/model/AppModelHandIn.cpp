// Handing timesheets in: the automatic pass and its loop, and a hand-in by hand.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/model/SheetWriting.h"
#include "app/model/SheetsOwed.h"

#include "support/Calendar.h"
#include "support/Error.h"
#include "support/NumberText.h"
#include "sync/AutoUpload.h"
#include "sync/TimesheetFolder.h"

#include <QPointer>

#include <cerrno>

namespace vok {

namespace {

// What a hand-in by hand says it wrote: the hours on the sheet, how many of them other books
// handed in, and the folder it went to when another one is chosen by now.
QString uploadedText(const TimesheetPeriod& period, double hours, double otherHours,
                     const std::optional<QString>& earlierFolder) {
    QString text = QStringLiteral("Uploaded ") + period.title();
    if (earlierFolder)
        text += QStringLiteral(" to “") + *earlierFolder + QStringLiteral("”");
    text += QStringLiteral(": ") + fixed2(hours) + QStringLiteral(" hours");
    if (fixed2(otherHours) == fixed2(0))
        return text + u'.';
    if (fixed2(otherHours) == fixed2(hours))
        return text + QStringLiteral(" on the sheet, all from other books.");
    return text + QStringLiteral(" on the sheet, ") + fixed2(otherHours) +
           QStringLiteral(" of them from other books.");
}

} // namespace

// --- The loop and the automatic pass ---

void AppModel::startAutoUpload() {
    m_autoUploadTicker.cancel();
    m_autoUploadTicker = Job();
    if (!m_administration.isLocalOnly() && m_settings->autoUploadEnabled() &&
        m_settings->sharedSyncEnabled() && m_settings->sharedFolder()) {
        m_autoUploadTicker = Job::make();
        letRunOn(autoUploadLoop(m_autoUploadTicker));
    } else {
        setAutoUploadError(std::nullopt);
    }
    followTimesheetWatch();
    letRunOn(followHandInFolder());
}

QCoro::Task<> AppModel::autoUploadLoop(Job job) {
    QPointer<AppModel> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_desktop.sleeper;
    while (!job.isCancelled()) {
        if (!self)
            co_return;
        co_await self->autoUploadNow();
        if (job.isCancelled())
            co_return;
        co_await sleeper->sleep(autoUploadSeconds, job);
    }
}

QCoro::Task<> AppModel::autoUploadNow() {
    if (m_administration.isLocalOnly() || !m_settings->autoUploadEnabled() ||
        !m_settings->sharedSyncEnabled() || !m_settings->sharedFolder() || !m_store)
        co_return;
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    const std::shared_ptr<EntryStore> store = m_store;
    const QString folder = *m_settings->sharedFolder();
    const FolderChoice choice = m_folderChoice;
    // Books opened, sharing turned off or another folder chosen meanwhile: the rest of the
    // pass is not theirs, and nothing more goes into this folder.
    const auto sameBooks = [&] { return self && self->m_openBooks == books && choice.stands(); };
    co_await mendTimesheets();
    if (!sameBooks())
        co_return;
    // Said at every pass while the folder's sheets cannot all be compared with the books.
    const std::optional<QString> mendingLeftAlone = m_mendingLeftAlone;
    bool wroteAny = false;
    std::optional<QString> failure;
    std::optional<QString> leftAlone;
    QList<TimesheetPeriod> periodsLeftAlone;
    try {
        const PeriodsToUpload due = co_await periodsToUpload();
        QList<TimesheetPeriod> periods = due.periods;
        if (!sameBooks())
            co_return;
        if (!m_lastReconcileAt || Clock::now() - *m_lastReconcileAt >= reconcileSeconds) {
            const QList<TimesheetPeriod> missing = co_await periodsMissingFromShare();
            if (!sameBooks())
                co_return;
            for (const TimesheetPeriod& period : missing)
                if (!periods.contains(period))
                    periods << period;
            m_lastReconcileAt = Clock::now();
        }
        for (const TimesheetPeriod& period : periods) {
            // A sheet left alone stops no other period's; the pass says the first.
            std::optional<WrittenTimesheet> written;
            try {
                written = co_await writeTimesheet(period, false, choice);
            } catch (const SheetLeftAlone& error) {
                if (!leftAlone)
                    leftAlone = error.description();
                periodsLeftAlone << error.period;
            }
            // The rest of the list belongs to books that are no longer open.
            if (!sameBooks())
                co_return;
            wroteAny = wroteAny || (written && (written->wasWritten || written->marked));
            if (written)
                periodsLeftAlone << written->leftAlone;
        }
        if (!leftAlone && !periodsLeftAlone.isEmpty())
            leftAlone = SheetLeftAlone(periodsLeftAlone.first()).description();
        // Every period a noted change named has its sheets as the books make them now, in
        // the folder each was written to, save those left alone.
        if (m_settings->sharedFolder() == folder) {
            auto forgetting = [store, folder, upTo = due.notedUpTo, periodsLeftAlone] {
                SheetsOwed::settlePass(*store, folder, upTo, periodsLeftAlone);
            };
            co_await onWorker(forgetting);
        }
        if (!sameBooks())
            co_return;
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!sameBooks())
        co_return;
    if (!failure)
        failure = leftAlone;
    if (!failure)
        failure = mendingLeftAlone;
    if (failure) {
        setAutoUploadError(failure);
    } else {
        setLastAutoUploadAt(Clock::now());
        setAutoUploadError(std::nullopt);
    }
    if (wroteAny)
        co_await refreshHistory();
}

QCoro::Task<AppModel::PeriodsToUpload> AppModel::periodsToUpload() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return {};
    // Books never handed in may hold every session they have: read them on a worker, through
    // a connection of its own so that the main thread's writes do not wait for the read.
    auto reading = [store, now = Clock::now()] {
        const std::unique_ptr<EntryStore::Reader> books = store->reader();
        // The notes first: a change made while the sessions are read is noted after them.
        const EntryStore::TimesheetNotes notes = books->timesheetNotes();
        return PeriodsToUpload{AutoUpload::periods(books->entriesNeedingUpload(), notes.starts, now,
                                                   TimesheetPeriod::calendar()),
                               notes.upTo};
    };
    co_return co_await onWorker(reading);
}

QCoro::Task<QList<TimesheetPeriod>> AppModel::periodsMissingFromShare() {
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (!m_store || !folder)
        co_return {};
    QPointer<AppModel> self(this);
    const std::shared_ptr<AppSettings> settings = m_settings;
    const std::shared_ptr<SerialQueue> queue = studioQueue(*folder);
    const QList<Instant> days = co_await trackedDays(m_store, Calendar::current());
    if (!self)
        co_return {};
    auto work = [folder = *folder, person = settings->machineName(),
                 machineId = settings->machineId(), days] {
        const QString personFolder = TimesheetFolder::existingFolder(folder, person, machineId);
        QList<TimesheetPeriod> missing;
        for (const TimesheetPeriod& period :
             AutoUpload::allPeriods(days, TimesheetPeriod::calendar()))
            if (!isSheetFile(Timesheet::file(personFolder, period)))
                missing << period;
        return missing;
    };
    co_return co_await queue->run(work);
}

// --- Writing one period ---

QCoro::Task<AppModel::WrittenTimesheet> AppModel::writeTimesheet(TimesheetPeriod period, bool force,
                                                                 FolderChoice choice) {
    const std::shared_ptr<EntryStore> store = m_store;
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (!store || !folder)
        throw FileError(QStringLiteral("Could not write"), QStringLiteral("the studio folder"),
                        ENOENT);
    QPointer<AppModel> self(this);
    const std::shared_ptr<Tracker> tracker = m_tracker;
    auto work =
        [store, folder = *folder, person = m_settings->machineName(),
         machineId = m_settings->machineId(), period, force, check = folderCheck(), choice,
         probes = SheetProbes{m_afterSessionsRead, m_afterTimesheetWritten}]() -> WrittenTimesheet {
        // Nothing is written, and nothing marked handed in, in a folder that is not the
        // studio folder it was, or no longer the one chosen.
        choice.require();
        const std::optional<StudioFolderIdentity> identity = check(folder);
        const TimesheetFolder::Resolution resolution =
            TimesheetFolder::resolve(folder, person, machineId);
        const SheetWritten written =
            writeSheet(*store, folder, resolution.folder, period, person, force, choice, probes);
        return {.hours = written.hours,
                .renamedFrom = resolution.renamedFrom,
                .wasWritten = written.wasWritten,
                .marked = written.marked,
                .identity = identity,
                .content = written.content,
                .modified = written.modified,
                .leftAlone = written.leftAlone};
    };
    const std::shared_ptr<SerialQueue> queue = studioQueue(*folder);
    const WrittenTimesheet written = co_await queue->run(work);
    if (self)
        rememberFolderIdentity(written.identity);
    if ((written.wasWritten || written.marked) && self)
        tracker->reload();
    // Another folder was chosen while the sheet went to this one: the marks it made are not
    // the chosen folder's.
    if (self && self->m_settings->sharedFolder() != folder)
        co_await self->followHandInFolder();
    co_return written;
}

// --- By hand ---

QCoro::Task<> AppModel::uploadTimesheet() {
    if (!m_store)
        co_return;
    const TimesheetPeriod period = m_period;
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    // A sheet that still lists sessions the books no longer hold for its period is written
    // again, empty if need be.
    const std::optional<bool> nothingTracked = co_await nothingToHandIn();
    if (!self || self->m_openBooks != books || !nothingTracked)
        co_return;
    if (*nothingTracked) {
        setStatus(StatusMessage::info(QStringLiteral("Nothing tracked in ") + period.title() +
                                      QStringLiteral(".")));
        setIsUploading(false);
        co_return;
    }
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (!folder || !m_settings->sharedSyncEnabled()) {
        setStatus(StatusMessage::info(QStringLiteral("Set up the studio folder first.")));
        setIsUploading(false);
        co_return;
    }
    setIsUploading(true);
    std::optional<WrittenTimesheet> written;
    std::optional<QString> failure;
    try {
        // Goes where it was asked to, and says so when another folder was chosen meanwhile.
        written = co_await writeTimesheet(period, true, FolderChoice());
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // Other books opened meanwhile: their panel is not the place for this outcome, and the
    // switch has cleared the uploading mark.
    if (!self || self->m_openBooks != books)
        co_return;
    if (failure) {
        setStatus(StatusMessage::failure(*failure));
        setIsUploading(false);
        co_return;
    }
    // History shows the sheet as written at once; the look at the folder that the refresh
    // starts confirms it. A sheet written to a folder no longer chosen is not shown.
    if (m_period == period && m_settings->sharedFolder() == folder) {
        m_uploadedAtPeriod = period;
        m_uploadedAtFolder = folder;
        setPeriodNoted(false);
        setUploadedContent(written->content);
        setUploadedAt(written->modified);
        setSheetLooked(true);
    }
    co_await refreshHistory();
    if (!self || self->m_openBooks != books)
        co_return;
    // A folder chosen since is not where this sheet went.
    QString text = uploadedText(period, written->hours, written->content.otherHours(),
                                m_settings->sharedFolder() != folder ? folder : std::nullopt);
    if (written->renamedFrom)
        text += QStringLiteral(" Your earlier timesheets moved from “") + *written->renamedFrom +
                QStringLiteral("”.");
    // The other kind's sheet that shares this time and was left unread still owes it: the
    // hand-in did not reach it, so it is not said as done.
    if (!written->leftAlone.isEmpty()) {
        text += u' ' + SheetLeftAlone(written->leftAlone.first()).description();
        setStatus(StatusMessage::failure(text));
    } else {
        setStatus(StatusMessage::success(text));
    }
    setIsUploading(false);
}

} // namespace vok
