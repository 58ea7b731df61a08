// Handing timesheets in, and the hand-in state of the shown period.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"

#include "support/Calendar.h"
#include "support/Error.h"
#include "support/Fd.h"
#include "support/NumberText.h"
#include "sync/AutoUpload.h"
#include "sync/SheetKeeping.h"
#include "sync/StudioFiles.h"
#include "sync/TimesheetContent.h"
#include "sync/TimesheetFolder.h"

#include <QFile>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace vok {

namespace {

QList<TimeEntry> finished(const QList<TimeEntry>& entries) {
    QList<TimeEntry> kept;
    for (const TimeEntry& entry : entries)
        if (!entry.isOpen())
            kept << entry;
    return kept;
}

bool needsHandingIn(const TimeEntry& entry) {
    return !entry.uploadedAt || entry.updatedAt > *entry.uploadedAt;
}

// The content modification date of a regular file, the file itself and not a link to one.
std::optional<Instant> modificationDate(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Instant(info.st_mtim.tv_sec) + Instant(info.st_mtim.tv_nsec) / 1e9;
}

// Whether a sheet stands at the path: a regular file. A folder, a pipe or a link there is
// none, and the next write replaces it or says why it cannot.
bool isSheetFile(const QString& path) {
    return StudioFiles::type(path) == StudioFiles::Type::regular;
}

// This person's timesheet of a period in the studio folder. Finding the person's folder reads
// the share, so file() runs on the folder's queue.
struct PeriodSheet {
    QString folder;
    QString person;
    QString machineId;
    TimesheetPeriod period;

    QString file() const {
        return Timesheet::file(TimesheetFolder::existingFolder(folder, person, machineId), period);
    }
};

std::optional<PeriodSheet> periodSheet(const AppSettings& settings, const TimesheetPeriod& period) {
    const std::optional<QString> folder = settings.sharedFolder();
    if (!folder)
        return std::nullopt;
    return PeriodSheet{*folder, settings.machineName(), settings.machineId(), period};
}

// Removes what killed writes of the named files left in their folder below the person
// folder. That folder carries this computer's marker, so those are this computer's own. Opened
// without following a link from the person folder down.
void removeLeftovers(const QString& personFolder, const QStringList& below,
                     const QStringList& names) {
    const qsizetype slash = personFolder.lastIndexOf(u'/');
    const Fd folder(StudioFiles::openFolder(personFolder.left(slash),
                                            QStringList{personFolder.mid(slash + 1)} + below));
    if (folder.isOpen())
        StudioFiles::removeLeftoversAt(folder.get(), names);
}

// Puts the text in place through "<file>.tmp" next to it: leftovers of interrupted writes go
// first, and a share that refuses to replace a file gets the old one removed. A write that
// fails takes its temporary file with it.
void putInPlace(const QString& personFolder, const QString& file, const QByteArray& bytes) {
    const QString folder = file.left(file.lastIndexOf(u'/'));
    const QStringList below = folder.mid(personFolder.size() + 1).split(u'/', Qt::SkipEmptyParts);
    StudioFiles::makeFolders(personFolder, below);
    const QString temporary = file + QStringLiteral(".tmp");
    StudioFiles::removeFile(temporary);
    removeLeftovers(personFolder, below, {file.section(u'/', -1), temporary.section(u'/', -1)});
    StudioFiles::write(bytes, temporary);
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(file);
    if (std::rename(from.constData(), to.constData()) == 0)
        return;
    StudioFiles::removeFile(file);
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        StudioFiles::removeFile(temporary);
        throw FileError(QStringLiteral("Could not replace"), file, error);
    }
}

// The periods of the other handed-in kind that share time with this one: the one or two
// months a week touches, or the weeks of a month.
QList<TimesheetPeriod> overlapping(const TimesheetPeriod& period) {
    using Kind = TimesheetPeriod::Kind;
    const Calendar calendar = TimesheetPeriod::calendar();
    const Kind other = period.kind == Kind::week ? Kind::month : Kind::week;
    const Instant last = period.end(calendar);
    QList<TimesheetPeriod> periods;
    for (TimesheetPeriod it(other, period.start, calendar); it.start <= last;
         it = it.offset(1, calendar))
        periods << it;
    return periods;
}

// The sheet of a period as the books hold it now. Up to the next period's start, so a
// session begun within the period's last second is on its sheet too.
Timesheet sheetFromBooks(EntryStore& store, const TimesheetPeriod& period, const QString& person) {
    return Timesheet(period, person, finished(store.entries(period.start, period.offset(1).start)));
}

// A period's sheet that is left as it is because it cannot be read whole: the sentence says
// what the person can do.
class SheetLeftAlone : public Error {
public:
    explicit SheetLeftAlone(const TimesheetPeriod& period)
        : Error(QStringLiteral("Could not hand in ") + period.title() +
                QStringLiteral(": its sheet in the studio folder was changed outside Vok and "
                               "can't be read. Move it aside to hand in again.")) {}
};

// The sheet of a period to write over the file: the books' sessions, and the rows of the file
// that these books cannot speak for. Every sheet written is made here, so a file that is not
// read whole is never written over.
Timesheet sheetToWrite(EntryStore& store, const TimesheetPeriod& period, const QString& person,
                       const QString& file) {
    Timesheet sheet = sheetFromBooks(store, period, person);
    try {
        sheet.keptRows = SheetKeeping::keptRows(store, file, sheet.entries);
    } catch (const SheetKeeping::Unreadable&) {
        throw SheetLeftAlone(period);
    }
    return sheet;
}

// Whether the file already holds exactly this text.
bool holds(const QString& file, const QString& text) {
    const auto contents = StudioFiles::read(file, Timesheet::maximumFileSize);
    const auto held = contents ? StudioFiles::utf8Text(contents->bytes) : std::nullopt;
    return held && held->normalized(QString::NormalizationForm_C) ==
                       text.normalized(QString::NormalizationForm_C);
}

// Clears the mark of sessions deleted since they were handed in, now that the period's sheet
// no longer lists them.
void forgetDeleted(EntryStore& store, const TimesheetPeriod& period) {
    const Instant to = period.offset(1).start;
    QStringList deleted;
    for (const TimeEntry& entry : store.deletedEntries(period.start, to))
        if (entry.startedAt < to)
            deleted << entry.id;
    if (!deleted.isEmpty())
        store.clearUploaded(deleted);
}

// A past period with nothing tracked in it gets no new sheet from a pass: nothing there is
// handed in, and nothing is behind. The current week and month are always written.
bool nothingToWrite(const Timesheet& sheet, const QString& file) {
    return sheet.entries.isEmpty() && !sheet.period.isCurrent() && !isSheetFile(file);
}

// What writing one period left in the studio folder.
struct SheetWritten {
    double hours = 0;
    bool wasWritten = false;
    QStringList filesWritten; // the period's sheet and those of the other kind brought along
    bool marked = false;
    TimesheetContent content;        // what the sheet lists now
    std::optional<Instant> modified; // the file's date after the write
};

// Puts the period's sheet, as the books make it now, in the person folder (unless `force` is
// off and the file holds that text already), brings the other kind's sheets that share its
// time up to date, and marks the sheet's sessions handed in. Then every sheet that holds any
// moment of the period holds what the books make, so the books' notes of changes within it
// are taken in. On the studio folder's queue.
SheetWritten writeSheet(EntryStore& store, const QString& studioFolder, const QString& personFolder,
                        const TimesheetPeriod& period, const QString& person, bool force,
                        const std::function<void()>& probe) {
    // Read before the books: a change noted from here on is seen by a later write.
    const std::int64_t noted = store.timesheetNotes().upTo;
    const QString file = Timesheet::file(personFolder, period);
    const Timesheet sheet = sheetToWrite(store, period, person, file);
    if (!force && nothingToWrite(sheet, file)) {
        forgetDeleted(store, period);
        return {.content = TimesheetContent(sheet)};
    }
    QStringList filesWritten;
    const QString text = sheet.csv();
    const bool write = force || !holds(file, text);
    if (write) {
        putInPlace(personFolder, file, text.toUtf8());
        filesWritten << file;
        if (probe)
            probe();
    }
    // One mark per session stands for both its week's and its month's sheet: the sheets of
    // the other kind handed in before are brought up to date before anything is marked.
    // One that cannot be read whole is left as it is, and says so when it is handed in itself.
    for (const TimesheetPeriod& other : overlapping(period)) {
        const QString otherFile = Timesheet::file(personFolder, other);
        if (!isSheetFile(otherFile))
            continue;
        QString otherText;
        try {
            otherText = sheetToWrite(store, other, person, otherFile).csv();
        } catch (const SheetLeftAlone&) {
            continue;
        }
        if (!holds(otherFile, otherText)) {
            putInPlace(personFolder, otherFile, otherText.toUtf8());
            filesWritten << otherFile;
        }
        forgetDeleted(store, other);
    }
    // A session edited while its sheet was being written stays in need of hand-in. The marks
    // are this folder's from here on, with the sessions marked for another folder cleared.
    const bool marked = !store.markHandedInTo(studioFolder, sheet.entries, Clock::now()).isEmpty();
    forgetDeleted(store, period);
    store.forgetTimesheetNotes(studioFolder, noted, period.start, period.offset(1).start);
    return {.hours = sheet.totalHours(),
            .wasWritten = write,
            .filesWritten = filesWritten,
            .marked = marked,
            .content = TimesheetContent(sheet),
            .modified = modificationDate(file)};
}

// The periods of this person's sheets in the folder whose sessions differ from what the books
// make for them now, in the rows the books can speak for. A file that cannot be read whole as
// a sheet is left as it is.
QList<TimesheetPeriod> sheetsBehind(EntryStore& store, const QString& personFolder,
                                    const QString& person) {
    const Calendar calendar = TimesheetPeriod::calendar();
    QList<TimesheetPeriod> behind;
    StudioFiles::walkCsvFiles(personFolder, 2, [&](const StudioFiles::CsvFile& file) {
        const QString name = file.entry.name();
        const std::optional<TimesheetPeriod> period = TimesheetPeriod::fromFileName(name, calendar);
        // Only a sheet in its own place: year, then its kind's folder.
        if (!period || period->kind == TimesheetPeriod::Kind::year ||
            Timesheet::file(personFolder, *period, calendar) !=
                personFolder + u'/' + file.folder + name)
            return;
        const auto contents =
            StudioFiles::readAt(file.folderFd, file.entry.native, Timesheet::maximumFileSize);
        const auto content =
            contents ? TimesheetContent::read(Timesheet::text(contents->bytes)) : std::nullopt;
        if (content &&
            content->without(SheetKeeping::unknownIds(store, *content))
                    .differences(TimesheetContent(sheetFromBooks(store, *period, person))) > 0)
            behind << *period;
    });
    return behind;
}

// The hours a sheet's text lists for these sessions.
double hoursOfRows(const QString& text, const QSet<QString>& ids) {
    Timesheet listed;
    for (const QStringList& row : Timesheet::rows(text).value_or(QList<QStringList>()))
        if (ids.contains(Timesheet::idOf(row)))
            listed.keptRows << row;
    return listed.totalHours();
}

// What a hand-in by hand says it wrote: the hours on the sheet and the part of them other
// books handed in, and the folder when another one is chosen by now.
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
    const auto sameBooks = [&] { return self && self->m_openBooks == books; };
    co_await mendTimesheets();
    if (!sameBooks())
        co_return;
    bool wroteAny = false;
    std::optional<QString> failure;
    std::optional<QString> leftAlone;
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
                written = co_await writeTimesheet(period, false);
            } catch (const SheetLeftAlone& error) {
                if (!leftAlone)
                    leftAlone = error.description();
            }
            // The rest of the list belongs to books that are no longer open.
            if (!sameBooks())
                co_return;
            wroteAny = wroteAny || (written && (written->wasWritten || written->marked));
        }
        // Every period a noted change named has its sheets as the books make them now, in
        // the folder each was written to.
        if (m_settings->sharedFolder() == folder) {
            auto forgetting = [store, folder, upTo = due.notedUpTo] {
                store->forgetTimesheetNotes(folder, upTo);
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

QCoro::Task<AppModel::WrittenTimesheet> AppModel::writeTimesheet(TimesheetPeriod period,
                                                                 bool force) {
    const std::shared_ptr<EntryStore> store = m_store;
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (!store || !folder)
        throw FileError(QStringLiteral("Could not write"), QStringLiteral("the studio folder"),
                        ENOENT);
    QPointer<AppModel> self(this);
    const std::shared_ptr<Tracker> tracker = m_tracker;
    auto work = [store, folder = *folder, person = m_settings->machineName(),
                 machineId = m_settings->machineId(), period, force, check = folderCheck(),
                 probe = m_afterTimesheetWritten]() -> WrittenTimesheet {
        // Nothing is written, and nothing marked handed in, in a folder that is not the
        // studio folder it was.
        const std::optional<StudioFolderIdentity> identity = check(folder);
        const TimesheetFolder::Resolution resolution =
            TimesheetFolder::resolve(folder, person, machineId);
        const SheetWritten written =
            writeSheet(*store, folder, resolution.folder, period, person, force, probe);
        return {.hours = written.hours,
                .renamedFrom = resolution.renamedFrom,
                .wasWritten = written.wasWritten,
                .marked = written.marked,
                .identity = identity,
                .content = written.content,
                .modified = written.modified};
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
        written = co_await writeTimesheet(period, true);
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
    setStatus(StatusMessage::success(text));
    setIsUploading(false);
}

// --- Sheets that fell behind the books ---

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
    auto work = [store, folder = *folder, person = m_settings->machineName(),
                 machineId = m_settings->machineId(), check = folderCheck(),
                 probe = m_afterTimesheetWritten]() -> MendedTimesheets {
        // Books that fell back to memory hold none of the person's sessions: every sheet
        // would look behind them.
        if (store->filePath().isEmpty() || store->sheetsCompared(folder))
            return {};
        const std::optional<StudioFolderIdentity> identity = check(folder);
        MendedTimesheets mended;
        // From here on every change is noted against this folder; what came before is in the
        // sheets read below.
        store->startComparingSheets(folder);
        // Only the folder this computer's marker claims holds sheets it handed in; a folder
        // of the same name may be another computer's of the same person.
        const std::optional<QString> personFolder =
            TimesheetFolder::folderClaimed(machineId, Timesheet::root(folder));
        const QList<TimesheetPeriod> behind =
            personFolder ? sheetsBehind(*store, *personFolder, person) : QList<TimesheetPeriod>();
        // Counted are the sheets that were behind and are written now, by their own write or
        // along with a sheet of the other kind.
        QSet<QString> behindFiles;
        for (const TimesheetPeriod& period : behind)
            behindFiles.insert(Timesheet::file(*personFolder, period));
        QSet<QString> mendedFiles;
        for (const TimesheetPeriod& period : behind)
            for (const QString& file :
                 writeSheet(*store, folder, *personFolder, period, person, false, probe)
                     .filesWritten)
                if (behindFiles.contains(file))
                    mendedFiles.insert(file);
        mended.count = int(mendedFiles.size());
        // Remembered once the folder holds what was written into it.
        if (mended.count > 0)
            mended.identity = identity;
        store->finishComparingSheets(folder);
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
    // Another folder chosen meanwhile found this mending under way: its sheets are next.
    if (self->m_openBooks == books && self->m_settings->sharedFolder() != folder)
        letRunOn(self->mendTimesheets());
    if (!mended || self->m_openBooks != books)
        co_return;
    rememberFolderIdentity(mended->identity);
    if (mended->count == 0)
        co_return;
    m_tracker->reload();
    sayWhenSeen(StatusMessage::success(
        mended->count == 1
            ? QStringLiteral("Mended 1 timesheet that no longer matched your sessions.")
            : QStringLiteral("Mended %1 timesheets that no longer matched your sessions.")
                  .arg(mended->count)));
    co_await refreshHistory();
}

void AppModel::setAfterTimesheetWritten(std::function<void()> probe) {
    m_afterTimesheetWritten = std::move(probe);
}

// --- The hand-in state of the shown period ---

Timesheet AppModel::timesheet() const {
    return Timesheet(m_period, m_settings->machineName(), finished(m_periodEntries));
}

int AppModel::periodNotUploadedCount() const {
    int count = 0;
    for (const TimeEntry& entry : m_periodEntries)
        count += !entry.isOpen() && needsHandingIn(entry);
    return count;
}

bool AppModel::canUpload() const {
    return !m_administration.isLocalOnly() && m_settings->sharedSyncEnabled() &&
           m_settings->sharedFolder().has_value();
}

bool AppModel::periodIsUploadedAutomatically() const {
    return m_settings->autoUploadEnabled() && canUpload() &&
           m_period.kind == TimesheetPeriod::Kind::week;
}

UploadState AppModel::uploadState() const {
    // The sheet in the folder against the sheet the books make now, row for row: the one
    // place that says whether a period's sheet is behind.
    const Timesheet sheet = timesheet();
    const int sessions = int(sheet.entries.size());
    const bool listsSessions =
        m_uploadedAt && (!m_uploadedContent || !m_uploadedContent->isEmpty() ||
                         m_uploadedContent->otherHours() > 0);
    // A period emptied after its hand-in may still have a sheet that lists hours: until the
    // look at it lands, nothing is said.
    if (sessions == 0 && !listsSessions)
        return canUpload() && !m_uploadedAt && !m_sheetLooked ? UploadState::unread()
                                                              : UploadState::nothingTracked();
    if (!canUpload())
        return UploadState::noSharedFolder();
    if (!m_uploadedAt)
        return UploadState::neverUploaded(sessions);
    // A file that cannot be read as a sheet holds none of the sessions.
    const int changed = m_uploadedContent ? m_uploadedContent->differences(TimesheetContent(sheet))
                                          : std::max(sessions, 1);
    if (changed > 0)
        return UploadState::changedSince(*m_uploadedAt, changed);
    return UploadState::upToDate(*m_uploadedAt, m_uploadedContent->otherHours());
}

QCoro::Task<std::optional<QString>> AppModel::timesheetFile() {
    const std::optional<PeriodSheet> sheet = periodSheet(*m_settings, m_period);
    if (!sheet)
        co_return std::nullopt;
    auto work = [sheet = *sheet]() -> std::optional<QString> { return sheet.file(); };
    const std::shared_ptr<SerialQueue> queue = studioQueue(sheet->folder);
    co_return co_await queue->run(work);
}

QCoro::Task<std::optional<Instant>> AppModel::uploadedFileDate() {
    const std::optional<PeriodSheet> sheet = periodSheet(*m_settings, m_period);
    if (!sheet)
        co_return std::nullopt;
    auto work = [sheet = *sheet] { return modificationDate(sheet.file()); };
    const std::shared_ptr<SerialQueue> queue = studioQueue(sheet->folder);
    co_return co_await queue->run(work);
}

QCoro::Task<AppModel::UploadedSheet> AppModel::uploadedSheet() {
    const std::optional<PeriodSheet> sheet = periodSheet(*m_settings, m_period);
    const std::shared_ptr<EntryStore> store = m_store;
    if (!sheet || !store)
        co_return {};
    auto work = [sheet = *sheet, store] {
        const QString file = sheet.file();
        UploadedSheet found{.modified = modificationDate(file)};
        if (!found.modified)
            return found;
        const auto contents = StudioFiles::read(file, Timesheet::maximumFileSize);
        const QString text = contents ? Timesheet::text(contents->bytes) : QString();
        const auto content = contents ? TimesheetContent::read(text) : std::nullopt;
        // Rows these books cannot speak for stay on the sheet whatever the books hold.
        if (content) {
            const QSet<QString> unknown = SheetKeeping::unknownIds(*store, *content);
            found.content = content->without(unknown, hoursOfRows(text, unknown));
        }
        return found;
    };
    const std::shared_ptr<SerialQueue> queue = studioQueue(sheet->folder);
    co_return co_await queue->run(work);
}

QCoro::Task<std::optional<QString>> AppModel::personalTimesheetFile() {
    const std::optional<PeriodSheet> sheet = periodSheet(*m_settings, m_period);
    if (!sheet)
        co_return std::nullopt;
    auto work = [sheet = *sheet]() -> std::optional<QString> {
        const QString file = sheet.file();
        if (!StudioFiles::isDirectory(file.left(file.lastIndexOf(u'/'))))
            return std::nullopt;
        return file;
    };
    const std::shared_ptr<SerialQueue> queue = studioQueue(sheet->folder);
    co_return co_await queue->run(work);
}

QCoro::Task<> AppModel::revealTimesheet() {
    const std::optional<PeriodSheet> sheet = periodSheet(*m_settings, m_period);
    if (!sheet)
        co_return;
    const std::shared_ptr<Workspace> workspace = m_desktop.workspace;
    auto work = [sheet = *sheet]() -> std::optional<QString> {
        const QString file = sheet.file();
        if (StudioFiles::type(file) != StudioFiles::Type::regular)
            return std::nullopt;
        return file;
    };
    const std::shared_ptr<SerialQueue> queue = studioQueue(sheet->folder);
    const std::optional<QString> file = co_await queue->run(work);
    if (file)
        workspace->reveal(*file);
}

QCoro::Task<> AppModel::revealTimesheetFolder() {
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (!folder)
        co_return;
    const std::shared_ptr<Workspace> workspace = m_desktop.workspace;
    auto work = [folder = *folder, person = m_settings->machineName(),
                 machineId = m_settings->machineId()]() -> std::optional<QString> {
        const QString personFolder = TimesheetFolder::existingFolder(folder, person, machineId);
        if (StudioFiles::isDirectory(personFolder))
            return personFolder;
        const QString root = Timesheet::root(folder);
        if (StudioFiles::isDirectory(root))
            return root;
        return std::nullopt;
    };
    const std::shared_ptr<SerialQueue> queue = studioQueue(*folder);
    const std::optional<QString> target = co_await queue->run(work);
    if (target)
        workspace->reveal(*target);
}

} // namespace vok
