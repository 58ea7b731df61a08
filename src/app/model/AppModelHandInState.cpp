// The hand-in state of the shown period, and the look at its sheet in the studio folder.
#include "app/model/AppModel.h"
#include "app/model/SheetWriting.h"

#include "sync/SheetKeeping.h"
#include "sync/StudioFiles.h"
#include "sync/TimesheetFolder.h"

#include <algorithm>

namespace vok {

namespace {

bool needsHandingIn(const TimeEntry& entry) {
    return !entry.uploadedAt || entry.updatedAt > *entry.uploadedAt;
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

// The hours the text of a period's sheet lists for these sessions.
double hoursOfRows(const QString& text, const TimesheetPeriod& period, const QSet<QString>& ids) {
    Timesheet listed;
    for (const QStringList& row : Timesheet::rows(text, period).value_or(QList<QStringList>()))
        if (ids.contains(Timesheet::idOf(row)))
            listed.keptRows << row;
    return listed.totalHours();
}

} // namespace

Timesheet AppModel::timesheet() const {
    return Timesheet(m_period, m_settings->machineName(), finishedEntries(m_periodEntries));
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
    // A file that cannot be read as a sheet is left as it is: nothing goes up until it is
    // moved aside or reads whole again.
    if (!m_uploadedContent)
        return UploadState::unreadable();
    const int changed = m_uploadedContent->differences(TimesheetContent(sheet));
    // A pass writes the current week and month, and any period with a session to hand in or
    // a change noted; a sheet that differs otherwise waits for a hand-in by hand.
    if (changed > 0)
        return UploadState::changedSince(*m_uploadedAt, changed,
                                         m_period.isCurrent() || periodNotUploadedCount() > 0 ||
                                             m_periodNoted);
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
        // Books that cannot say what they noted claim no pass for the sheet.
        try {
            const QList<Instant> noted = store->timesheetNotes().starts;
            found.noted =
                !store->sheetsCompared(sheet.folder) ||
                std::any_of(noted.begin(), noted.end(), [&](Instant start) {
                    return start >= sheet.period.start && start < sheet.period.offset(1).start;
                });
        } catch (const std::exception&) {
        }
        const auto contents = StudioFiles::read(file, Timesheet::maximumFileSize);
        const QString text = contents ? Timesheet::text(contents->bytes) : QString();
        const auto content = contents ? TimesheetContent::read(text, sheet.period) : std::nullopt;
        // Rows these books cannot speak for stay on the sheet whatever the books hold.
        if (content) {
            const QSet<QString> unknown = SheetKeeping::unknownIds(*store, *content);
            found.content = content->without(unknown, hoursOfRows(text, sheet.period, unknown));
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
