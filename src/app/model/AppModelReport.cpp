// The studio report: which period it shows, reading the studio's hours and saving them.
#include "app/model/AppModel.h"

#include "app/model/SavedFile.h"
#include "app/model/WriteAndReveal.h"
#include "report/HTMLReport.h"
#include "support/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace vok {

namespace {

const QString& studioName() {
    static const QString name = QStringLiteral("Analytics");
    return name;
}
const QString& reportPageName() {
    static const QString name = QStringLiteral("report.html");
    return name;
}
const QString& sessionsFileName() {
    static const QString name = QStringLiteral("sessions.csv");
    return name;
}

// Both callers turn away empty rows first, so the count is at least 1: 1 gives "Exported 1
// session.", 12 gives "Exported 12 sessions."
QString reportExportedMessage(qsizetype count) {
    return count == 1 ? QStringLiteral("Exported 1 session.")
                      : QStringLiteral("Exported %1 sessions.").arg(QString::number(count));
}

StatusMessage nothingReadYet() {
    return StatusMessage::info(QStringLiteral("Nothing read from the studio folder yet."));
}

StatusMessage nothingToExportIn(const TimesheetPeriod& period) {
    return StatusMessage::info(QStringLiteral("Nothing to export in %1.").arg(period.title()));
}

} // namespace

// --- Which period the report shows ---

TimesheetPeriod AppModel::reportPeriod() const {
    // The report keeps one period for each kind, and the kind on screen picks which of them
    // counts.
    switch (m_reportKind) {
    case TimesheetPeriod::Kind::week:
        return m_rememberedWeek;
    case TimesheetPeriod::Kind::month:
        return m_rememberedMonth;
    case TimesheetPeriod::Kind::year:
        return m_rememberedYear;
    }
    // Reached only if the kind holds none of the three values above.
    return m_rememberedMonth;
}

// The period shown is noted before anything is stored, so the signal goes out only when the
// outcome differs. Setting the same period again emits nothing here.
void AppModel::setReportPeriod(const TimesheetPeriod& period) {
    const TimesheetPeriod shown = reportPeriod();
    rememberReportPeriod(period);
    setReportKind(period.kind);
    if (reportPeriod() != shown)
        Q_EMIT reportPeriodChanged();
}

// Overwrites only the slot of the period's own kind. Going from a week to a month and back
// therefore finds the same week again.
void AppModel::rememberReportPeriod(const TimesheetPeriod& period) {
    switch (period.kind) {
    case TimesheetPeriod::Kind::week:
        m_rememberedWeek = period;
        break;
    case TimesheetPeriod::Kind::month:
        m_rememberedMonth = period;
        break;
    case TimesheetPeriod::Kind::year:
        m_rememberedYear = period;
        break;
    }
}

// Moves the kind on screen to the period holding the present moment; the periods remembered for
// the other two kinds stay.
void AppModel::showCurrentReportPeriod() {
    setReportPeriod(TimesheetPeriod(m_reportKind, Clock::now(), TimesheetPeriod::calendar()));
}

// Worked out afresh at each call from the snapshot, the period and the query, and empty while no
// snapshot is held.
StudioHours::Rows AppModel::studioRows() const {
    if (!m_studio)
        return {};
    return m_studio->rowsIn(reportPeriod(), m_studioQuery);
}

// --- Reading ---

QCoro::Task<> AppModel::readStudio(bool force) {
    const TimesheetPeriod period = reportPeriod();
    // A snapshot already read for this period is kept unless the caller forces a read or the last
    // attempt left an error.
    if (!force && m_studioPeriod == period && m_studio && !m_studioError)
        co_return;
    // A call during a running read is dropped. If the period changed meanwhile, the running read
    // notices at its end and reads again.
    if (m_isReadingStudio)
        co_return;
    // A local administration has no studio hours to read, so any earlier snapshot is dropped and
    // the reason is shown as the error.
    if (m_administration.isLocalOnly()) {
        setStudio(std::nullopt);
        setStudioError(
            QStringLiteral("%1 is kept on this computer only.").arg(m_administration.name));
        co_return;
    }
    // Set before the first wait, so that a second call made during the read finds it.
    setIsReadingStudio(true);
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    // Read whether or not sharing is switched on: the report is the studio's, not this
    // computer's exchange.
    const std::optional<QString> folder = m_settings->sharedFolder();
    std::optional<StudioHours::Snapshot> snapshot;
    std::optional<QString> failure;
    try {
        // The folder and period are captured by value, so the read does not touch the model while
        // it runs on the queue.
        const auto read = [folder, period] { return StudioHours::read(folder, period); };
        const std::shared_ptr<SerialQueue> queue = studioQueue(folder.value_or(QString()));
        snapshot = co_await queue->run(read);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    // For example, a read begun for one week ends after the user has moved on to the next: its
    // hours are thrown away and the new week is read. The mark must be cleared first, or the call
    // below would return at once.
    if (self->m_openBooks != books || self->reportPeriod() != period) {
        // Hours of another administration or of a period no longer shown: the screen is
        // waiting for its own, which it asked for while this read ran.
        self->setIsReadingStudio(false);
        co_await self->readStudio(false);
        co_return;
    }
    if (snapshot) {
        self->setStudio(std::move(snapshot));
        self->setStudioPeriod(period);
        self->setStudioError(std::nullopt);
    } else {
        // The earlier snapshot and its period stay in place. The error is enough to make the next
        // unforced call read again.
        self->setStudioError(failure);
    }
    self->setIsReadingStudio(false);
}

// --- Exports ---

void AppModel::prepareReportFolder(const QString& path) {
    namespace fs = std::filesystem;
    // Leaves a folder at the path, ready for the export's two files, or throws. The path is turned
    // into the file system's own bytes for the system calls below.
    const fs::path place(QFile::encodeName(path).toStdString());
    struct stat status {};
    // Looks at the path itself without following a link, so a symbolic link is neither a file nor
    // a folder here and is refused by the last branch. A path that does not exist yet goes on to
    // be created.
    if (::lstat(place.c_str(), &status) != 0) {
        if (errno != ENOENT)
            throw FileError(QStringLiteral("Could not look at"), path, errno);
    } else if (S_ISREG(status.st_mode)) {
        // A file the user chose to replace.
        if (::unlink(place.c_str()) != 0 && errno != ENOENT)
            throw FileError(QStringLiteral("Could not replace"), path, errno);
    } else if (S_ISDIR(status.st_mode)) {
        // Only a folder of an earlier export is taken over; nothing else in it is ever lost.
        std::error_code failure;
        // Files are collected first and removed only once the whole folder has passed. If the
        // third entry turns out to be foreign, the first two are still there.
        std::vector<fs::path> earlier;
        for (const fs::directory_entry& entry : fs::directory_iterator(place, failure)) {
            const QString name = QFile::decodeName(entry.path().filename().c_str());
            // An entry whose kind cannot be found out counts as not regular and is refused. Links
            // are tested separately because the regular file test follows them.
            std::error_code kind;
            if ((name != reportPageName() && name != sessionsFileName()) ||
                !entry.is_regular_file(kind) || entry.is_symlink(kind))
                throw Error(QStringLiteral("The folder “%1” holds other files, so nothing was "
                                           "exported. Choose a new name or an empty folder.")
                                .arg(QFileInfo(path).fileName()));
            earlier.push_back(entry.path());
        }
        // A folder that cannot be opened gives a loop with no entries, which would look like an
        // empty folder without this check.
        if (failure)
            throw FileError(QStringLiteral("Could not read"), path, failure.value());
        for (const fs::path& file : earlier) {
            // A file that has vanished since it was listed is as good as removed.
            if (::unlink(file.c_str()) != 0 && errno != ENOENT)
                throw FileError(QStringLiteral("Could not replace"),
                                QFile::decodeName(file.c_str()), errno);
        }
        return;
    } else {
        throw Error(QStringLiteral("“%1” is neither a file nor a folder, so nothing was "
                                   "exported. Choose another name.")
                        .arg(QFileInfo(path).fileName()));
    }
    // Reached when nothing was at the path or a plain file was just removed. Missing parent
    // folders are made too.
    std::error_code failure;
    fs::create_directories(place, failure);
    if (failure)
        throw FileError(QStringLiteral("Could not make"), path, failure.value());
}

QCoro::Task<> AppModel::exportStudioPackage() {
    if (!m_studio) {
        setStatus(nothingReadYet());
        co_return;
    }
    const TimesheetPeriod period = reportPeriod();
    // Taken before the panel opens, so an empty period or a query without matches is reported
    // without asking for a place.
    const StudioHours::Rows rows = studioRows();
    if (rows.isEmpty()) {
        setStatus(nothingToExportIn(period));
        co_return;
    }
    const std::optional<QString> folder = m_desktop.dialogs->chooseSaveFile(
        {.title = QStringLiteral("Export the studio's hours"),
         .suggestedName = QStringLiteral("vok-%1-studio").arg(period.id()),
         .message = QStringLiteral("A folder holding the report and the sessions behind it.")});
    if (!folder)
        co_return;

    const StudioHours::Snapshot snapshot = *m_studio;
    const QString query = m_studioQuery;
    const QString page = *folder + u'/' + reportPageName();
    // Everything is captured by value, so the save works on copies and does not read the model.
    const auto save = [folder, page, snapshot, period, query, rows] {
        // Comes before both writes: if the folder is refused it throws, and nothing has been
        // written.
        prepareReportFolder(*folder);
        writeFileAtomically(
            page,
            HTMLReport::make(snapshot, period, studioName(), query, sessionsFileName()).toUtf8());
        writeFileAtomically(*folder + u'/' + sessionsFileName(), StudioHours::csv(rows).toUtf8());
    };
    // The page inside the folder is passed on, not the folder itself.
    co_await writeAndReveal(this, save, page, reportExportedMessage(rows.size()));
}

QCoro::Task<> AppModel::exportStudioRows() {
    const TimesheetPeriod period = reportPeriod();
    const StudioHours::Rows rows = studioRows();
    // No separate check for a missing snapshot is needed: without one the rows are empty too, and
    // this message covers both cases.
    if (rows.isEmpty()) {
        setStatus(nothingToExportIn(period));
        co_return;
    }
    // The query is shown as typed: blanks too were searched for.
    const QString message =
        m_studioQuery.isEmpty()
            ? QStringLiteral("Every session in %1.").arg(period.title())
            : QStringLiteral("The %1 sessions matching “%2” in %3.")
                  .arg(QString::number(rows.size()), m_studioQuery, period.title());
    const std::optional<QString> path = m_desktop.dialogs->chooseSaveFile(
        {.title = QStringLiteral("Export the studio's hours"),
         .suggestedName = StudioHours::fileName(period),
         .nameFilters = {QStringLiteral("Comma-separated text (*.csv)")},
         .defaultSuffix = QStringLiteral("csv"),
         .message = message});
    if (!path)
        co_return;

    // Unwraps the optional path into the capture; the rows are the ones counted in the panel's
    // message.
    const auto save = [path = *path, rows] {
        writeFileAtomically(path, StudioHours::csv(rows).toUtf8());
    };
    co_await writeAndReveal(this, save, *path, reportExportedMessage(rows.size()));
}

QCoro::Task<> AppModel::saveStudioReport() {
    if (!m_studio) {
        setStatus(nothingReadYet());
        co_return;
    }
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    const TimesheetPeriod period = reportPeriod();
    // The snapshot, period and query are copied before the wait, so the page and the suggested
    // file name describe the same period even if the report moves on meanwhile.
    const StudioHours::Snapshot snapshot = *m_studio;
    const QString query = m_studioQuery;
    // The page is made before the panel, without a link: nothing lies beside it.
    const auto make = [snapshot, period, query] {
        return HTMLReport::make(snapshot, period, studioName(), query, std::nullopt).toUtf8();
    };
    const QByteArray page = co_await onWorker(make);
    // Checked before the panel opens, so nobody is asked where to save a report of books that have
    // since been closed.
    if (!self || self->m_openBooks != books)
        co_return;
    const std::optional<QString> path = self->m_desktop.dialogs->chooseSaveFile(
        {.title = QStringLiteral("Save the studio report"),
         .suggestedName = HTMLReport::fileName(period),
         .nameFilters = {QStringLiteral("HTML (*.html)")},
         .defaultSuffix = QStringLiteral("html"),
         .message = QStringLiteral(
             "One file, with every figure already in it. No server, nothing to fetch.")});
    if (!path)
        co_return;
    // The page is already finished bytes, so only the writing is left to do here.
    const auto save = [path = *path, page] { writeFileAtomically(path, page); };
    co_await writeAndReveal(self, save, *path,
                            QStringLiteral("Saved %1.").arg(QFileInfo(*path).fileName()));
}

} // namespace vok
