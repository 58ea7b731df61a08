// Handing timesheets in, and the hand-in state of the shown period.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"

#include "support/Calendar.h"
#include "support/Error.h"
#include "support/NumberText.h"
#include "sync/AutoUpload.h"
#include "sync/StudioFiles.h"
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

// Puts the text in place through "<file>.tmp" next to it: a leftover of an interrupted
// write goes first, and a share that refuses to replace a file gets the old one removed.
void putInPlace(const QString& personFolder, const QString& file, const QByteArray& bytes) {
    const QString folder = file.left(file.lastIndexOf(u'/'));
    StudioFiles::makeFolders(personFolder,
                             folder.mid(personFolder.size() + 1).split(u'/', Qt::SkipEmptyParts));
    const QString temporary = file + QStringLiteral(".tmp");
    StudioFiles::removeFile(temporary);
    StudioFiles::write(bytes, temporary);
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(file);
    if (std::rename(from.constData(), to.constData()) == 0)
        return;
    StudioFiles::removeFile(file);
    if (std::rename(from.constData(), to.constData()) != 0)
        throw FileError(QStringLiteral("Could not replace"), file, errno);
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
    const auto sameBooks = [&] { return self && self->m_openBooks == books; };
    bool wroteAny = false;
    std::optional<QString> failure;
    try {
        QList<TimesheetPeriod> periods = co_await periodsToUpload();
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
            const WrittenTimesheet written = co_await writeTimesheet(period, false);
            // The rest of the list belongs to books that are no longer open.
            if (!sameBooks())
                co_return;
            wroteAny = wroteAny || written.wasWritten || written.marked;
        }
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!sameBooks())
        co_return;
    if (failure) {
        setAutoUploadError(failure);
    } else {
        setLastAutoUploadAt(Clock::now());
        setAutoUploadError(std::nullopt);
    }
    if (wroteAny)
        co_await refreshHistory();
}

QCoro::Task<QList<TimesheetPeriod>> AppModel::periodsToUpload() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return {};
    // Books never handed in may hold every session they have: read them on a worker, through
    // a connection of its own so that the main thread's writes do not wait for the read.
    auto reading = [store, now = Clock::now()] {
        return AutoUpload::periods(store->reader()->entriesNeedingUpload(), now,
                                   TimesheetPeriod::calendar());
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
            if (!StudioFiles::exists(Timesheet::file(personFolder, period)))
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
        const Timesheet sheet = sheetFromBooks(*store, period, person);
        const TimesheetFolder::Resolution resolution =
            TimesheetFolder::resolve(folder, person, machineId);
        const QString file = Timesheet::file(resolution.folder, period);
        const QString text = sheet.csv();
        const bool write = force || !holds(file, text);
        if (write) {
            putInPlace(resolution.folder, file, text.toUtf8());
            if (probe)
                probe();
        }
        // One mark per session stands for both its week's and its month's sheet: the sheets of
        // the other kind handed in before are brought up to date before anything is marked.
        for (const TimesheetPeriod& other : overlapping(period)) {
            const QString otherFile = Timesheet::file(resolution.folder, other);
            if (StudioFiles::type(otherFile) != StudioFiles::Type::regular)
                continue;
            const QString otherText = sheetFromBooks(*store, other, person).csv();
            if (!holds(otherFile, otherText))
                putInPlace(resolution.folder, otherFile, otherText.toUtf8());
            forgetDeleted(*store, other);
        }
        // A session edited while its sheet was being written stays in need of hand-in.
        QList<TimeEntry> unmarked;
        for (const TimeEntry& entry : sheet.entries)
            if (needsHandingIn(entry))
                unmarked << entry;
        if (!unmarked.isEmpty())
            store->markUploadedIfUnchanged(unmarked, Clock::now());
        forgetDeleted(*store, period);
        return {.hours = sheet.totalHours(),
                .renamedFrom = resolution.renamedFrom,
                .wasWritten = write,
                .marked = !unmarked.isEmpty(),
                .identity = identity};
    };
    const std::shared_ptr<SerialQueue> queue = studioQueue(*folder);
    const WrittenTimesheet written = co_await queue->run(work);
    if (self)
        rememberFolderIdentity(written.identity);
    if ((written.wasWritten || written.marked) && self)
        tracker->reload();
    co_return written;
}

// --- By hand ---

QCoro::Task<> AppModel::uploadTimesheet() {
    if (!m_store)
        co_return;
    const TimesheetPeriod period = m_period;
    if (timesheet().entries.isEmpty()) {
        setStatus(StatusMessage::info(QStringLiteral("Nothing tracked in ") + period.title() +
                                      QStringLiteral(".")));
        co_return;
    }
    if (!m_settings->sharedFolder() || !m_settings->sharedSyncEnabled()) {
        setStatus(StatusMessage::info(QStringLiteral("Set up the studio folder first.")));
        co_return;
    }
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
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
    co_await refreshHistory();
    if (!self || self->m_openBooks != books)
        co_return;
    QString text = QStringLiteral("Uploaded ") + period.title() + QStringLiteral(": ") +
                   fixed2(written->hours) + QStringLiteral(" hours.");
    if (written->renamedFrom)
        text += QStringLiteral(" Your earlier timesheets moved from “") + *written->renamedFrom +
                QStringLiteral("”.");
    setStatus(StatusMessage::success(text));
    setIsUploading(false);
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
    const int sessions = int(timesheet().entries.size());
    if (sessions == 0)
        return UploadState::nothingTracked();
    if (!canUpload())
        return UploadState::noSharedFolder();
    if (!m_uploadedAt)
        return UploadState::neverUploaded(sessions);
    if (const int changed = periodNotUploadedCount(); changed > 0)
        return UploadState::changedSince(*m_uploadedAt, changed);
    return UploadState::upToDate(*m_uploadedAt);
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
