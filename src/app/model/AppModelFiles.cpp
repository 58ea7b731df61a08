// The hours archive, opened files and imports.
#include "app/model/AppModel.h"
#include "app/model/BulkWork.h"
#include "app/model/LetRunOn.h"
#include "app/model/SavedFile.h"

#include "model/DurationText.h"
#include "support/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace vok {

namespace {

QString countedWithNoun(qsizetype n, const QString& one, const QString& many) {
    return n == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 %2").arg(n).arg(many);
}

// The last path component, for the sentences that name an opened file.
QString fileNameOf(const QString& path) {
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

QString notAVokFile(const QString& path) {
    return QStringLiteral("%1 is not a Vok file.").arg(fileNameOf(path));
}

// What a refused archive is called: a file cut short is a Vok file all the same.
QString refusal(const HoursArchive::ReadError& error, const QString& path) {
    switch (error.reason()) {
    case HoursArchive::ReadError::Reason::notAnArchive:
        return notAVokFile(path);
    case HoursArchive::ReadError::Reason::incomplete:
        return QStringLiteral("%1 is incomplete or damaged.").arg(fileNameOf(path));
    case HoursArchive::ReadError::Reason::newerFormat:
    case HoursArchive::ReadError::Reason::tooLarge:
        break;
    }
    return error.description();
}

// A small file of neither kind: one cut short is told apart from any other.
QString neitherKind(const QByteArray& data, const QString& path) {
    try {
        HoursArchive::read(data);
    } catch (const HoursArchive::ReadError& error) {
        if (error.reason() == HoursArchive::ReadError::Reason::incomplete)
            return refusal(error, path);
    } catch (const std::exception&) {
    }
    return notAVokFile(path);
}

// What an opened file turned out to be: exactly one of the three is set, unless the read was
// stopped.
struct OpenedFile {
    std::optional<StudioInvite> invite;
    std::optional<HoursArchive> archive;
    std::optional<QString> error;
    // With an error: what the file was found to be.
    UnreadFile::Kind kind = UnreadFile::Kind::unknown;
};

// Reads and sorts out a file the user opened; never throws. Only a regular file is read. An
// invitation is small; anything larger can only be hours, read as it comes, so a big archive
// never sits in memory as text. `watch` follows the read of an archive and may stop it.
OpenedFile readOpenedFile(const QString& path, const HoursArchive::ReadWatch& watch) {
    const auto cannotRead = [&](const std::exception& error) {
        return OpenedFile{
            .error =
                QStringLiteral("Could not read %1. %2").arg(fileNameOf(path), describe(error))};
    };
    QByteArray data;
    try {
        data = HoursArchive::fileData(path, StudioInvite::maximumSize);
    } catch (const HoursArchive::ReadError& error) {
        if (error.reason() != HoursArchive::ReadError::Reason::tooLarge)
            return {.error = notAVokFile(path)}; // not a regular file
        // Only hours are this large.
        try {
            return {.archive = HoursArchive::readFile(path, HoursArchive::sizeLimit, watch)};
        } catch (const HoursArchive::Stopped&) {
            return {};
        } catch (const HoursArchive::ReadError& error) {
            return {.error = refusal(error, path), .kind = UnreadFile::Kind::hours};
        } catch (const std::exception& error) {
            return {.error = cannotRead(error).error, .kind = UnreadFile::Kind::hours};
        }
    } catch (const std::exception& error) {
        return cannotRead(error);
    }
    UnreadFile::Kind kind = UnreadFile::Kind::unknown;
    try {
        switch (HoursArchive::kindOf(data)) {
        case HoursArchive::FileKind::invitation:
            kind = UnreadFile::Kind::invitation;
            return {.invite = StudioInvite::read(data)};
        case HoursArchive::FileKind::hours:
            kind = UnreadFile::Kind::hours;
            return {.archive = HoursArchive::read(data)};
        case HoursArchive::FileKind::unknown:
            break;
        }
        return {.error = neitherKind(data, path)};
    } catch (const StudioInvite::ReadError& error) {
        return {.error = error.description(), .kind = kind};
    } catch (const HoursArchive::ReadError& error) {
        return {.error = error.reason() == HoursArchive::ReadError::Reason::incomplete
                             ? refusal(error, path)
                             : error.description(),
                .kind = kind};
    } catch (const std::exception& error) {
        return {.error = cannotRead(error).error, .kind = kind};
    }
}

// The export's outcome before the save panel: the archive without its sessions, which are
// read as the file is written, or why there is none.
struct PreparedArchive {
    std::optional<StatusMessage> refusal;
    HoursArchive archive;
};

PreparedArchive prepareArchive(EntryStore& store, const QString& administrationName,
                               const QString& machineName, Instant now) {
    PreparedArchive prepared;
    try {
        QList<Project> projects = store.projects(true);
        std::optional<TaskList> tasks;
        try {
            tasks = store.taskList();
        } catch (const std::exception&) {
            // An archive without the task list is still worth carrying.
        }
        if (projects.isEmpty() && !store.hasFinishedEntries()) {
            prepared.refusal =
                StatusMessage::info(QStringLiteral("There is nothing to export yet."));
            return prepared;
        }
        prepared.archive = HoursArchive(administrationName, machineName, std::move(projects), {},
                                        std::move(tasks), now);
    } catch (const std::exception& error) {
        prepared.refusal = StatusMessage::failure(describe(error));
    }
    return prepared;
}

} // namespace

QString AppModel::suggestedArchiveName(const QString& administrationName, Instant now) {
    const QDateTime moment =
        QDateTime::fromMSecsSinceEpoch(qint64(std::floor(now * 1000)), Qt::UTC);
    QString name = administrationName + QStringLiteral(" hours ") +
                   moment.toString(QStringLiteral("yyyy-MM-dd")) + u'.' +
                   HoursArchive::fileExtension;
    // The name may come from someone else's invitation: keep it one visible file name.
    name.replace(u'/', u'-');
    name.replace(QChar(0), u'-');
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    return name.mid(dots);
}

QCoro::Task<> AppModel::exportHours() {
    if (!m_store)
        co_return;
    const BulkWork bulk;
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    const std::shared_ptr<EntryStore> store = m_store;
    const std::shared_ptr<FileDialogs> dialogs = m_desktop.dialogs;
    const std::shared_ptr<Workspace> workspace = m_desktop.workspace;
    const QString name = m_administration.name;
    const QString machineName = m_settings->machineName();
    const Instant now = Clock::now();

    auto prepare = [store, name, machineName, now] {
        return prepareArchive(*store, name, machineName, now);
    };
    const PreparedArchive prepared = co_await onWorker(prepare);
    if (!self || self->m_openBooks != books)
        co_return;
    if (prepared.refusal) {
        setStatus(prepared.refusal);
        co_return;
    }

    const std::optional<QString> path = dialogs->chooseSaveFile(
        {.title = QStringLiteral("Export %1 for another computer").arg(name),
         .suggestedName = suggestedArchiveName(name, now),
         .nameFilters = {FileDialogs::vokFilesFilter()},
         .defaultSuffix = HoursArchive::fileExtension.toString()});
    if (!self || !path)
        co_return;

    std::optional<QString> failure;
    qsizetype sessions = 0;
    const qsizetype projects = prepared.archive.projects.size();
    try {
        // Every session is read and written as it comes: the history is never whole in memory.
        auto write = [target = *path, archive = prepared.archive, store] {
            qsizetype written = 0;
            writeFileAtomically(target, [&](QIODevice& file) {
                written =
                    archive.write(file, [&](const auto& take) { store->readLiveEntries(take); });
            });
            return written;
        };
        sessions = co_await onWorker(write);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self || self->m_openBooks != books)
        co_return;
    if (failure) {
        setStatus(StatusMessage::failure(*failure));
        co_return;
    }
    setStatus(StatusMessage::success(
        QStringLiteral("Exported %1 and %2.")
            .arg(countedWithNoun(sessions, QStringLiteral("session"), QStringLiteral("sessions")),
                 QStringLiteral("%1 %2").arg(projects).arg(
                     projects == 1 ? QStringLiteral("project") : QStringLiteral("projects")))));
    workspace->reveal(*path);
}

void AppModel::chooseFileToOpen() {
    QPointer<AppModel> self(this);
    const std::shared_ptr<FileDialogs> dialogs = m_desktop.dialogs;
    const std::optional<QString> path = dialogs->chooseOpenFile(
        {.title = QStringLiteral("Open a Vok file"),
         .nameFilters = {FileDialogs::vokFilesFilter()},
         .message = QStringLiteral(
             "Hours exported from another computer, or an invitation to a studio.")});
    if (self && path)
        receiveInvite(*path);
}

void AppModel::receiveInvite(const QString& path) {
    // A file still being read belongs to the one before; it will not land.
    stopReadingFile();
    setFileReading(FileReading{.name = fileNameOf(path)});
    setInviteRequests(m_inviteRequests + 1);
    setPendingInvite(std::nullopt);
    setPendingArchive(std::nullopt);
    setImportPlan(std::nullopt);
    setInviteError(std::nullopt);
    setUnreadFile(std::nullopt);
    // A plan still being made belongs to the file before; it will not land.
    setIsPlanningImport(false);
    letRunOn(takeInFile(path, ++m_fileTake));
}

void AppModel::stopReadingFile() {
    if (!m_fileReading)
        return;
    if (m_stopFileRead)
        m_stopFileRead->store(true);
    m_stopFileRead.reset();
    // Whatever the read still brings belongs to no file now.
    ++m_fileTake;
    setFileReading(std::nullopt);
}

void AppModel::forgetOpenedFile() {
    const bool hadArchive = m_pendingArchive.has_value();
    stopReadingFile();
    setPendingInvite(std::nullopt);
    setPendingArchive(std::nullopt);
    setImportPlan(std::nullopt);
    setInviteError(std::nullopt);
    setUnreadFile(std::nullopt);
    // A plan still being made lets go of its copy when it sees the review gone.
    if (hadArchive && !m_isPlanningImport)
        BulkWork::giveBack();
}

QCoro::Task<> AppModel::takeInFile(QString path, qint64 take) {
    QPointer<AppModel> self(this);
    // Progress in thousandths, sent as the read goes on; the read stops at the next piece
    // once it is no longer wanted, and what it read goes with it.
    constexpr int kSteps = 1000;
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stopFileRead = stop;
    QFuture<OpenedFile> reading = QtConcurrent::run([path, stop](QPromise<OpenedFile>& promise) {
        promise.setProgressRange(0, kSteps);
        promise.addResult(readOpenedFile(path, [&](qint64 read, qint64 size) {
            if (size > 0)
                promise.setProgressValue(int(std::min<qint64>(read, size) * kSteps / size));
            return !stop->load();
        }));
    });
    auto* progress = new QFutureWatcher<OpenedFile>(this);
    connect(progress, &QFutureWatcherBase::progressValueChanged, this, [this, take](int value) {
        if (m_fileTake == take && m_fileReading)
            setFileReading(FileReading{m_fileReading->name, double(value) / kSteps});
    });
    connect(progress, &QFutureWatcherBase::finished, progress, &QObject::deleteLater);
    progress->setFuture(reading);
    OpenedFile opened = co_await reading;
    if (!self || self->m_fileTake != take)
        co_return;
    m_stopFileRead.reset();
    setFileReading(std::nullopt);
    if (opened.invite) {
        setPendingInvite(std::move(opened.invite));
    } else if (opened.archive) {
        setPendingArchive(opened.archive);
        setImportChoices(ImportPlan::Choices());
        letRunOn(planImport(std::move(*opened.archive), take));
    } else {
        // What the error is about, before the error itself reaches the window.
        setUnreadFile(UnreadFile{fileNameOf(path), opened.kind});
        setInviteError(std::move(opened.error));
    }
}

QCoro::Task<> AppModel::planImport(HoursArchive archive, qint64 take) {
    QPointer<AppModel> self(this);
    for (;;) {
        if (!m_store) {
            setIsPlanningImport(false);
            co_return;
        }
        const qint64 books = m_openBooks;
        const std::shared_ptr<EntryStore> store = m_store;
        setIsPlanningImport(true);
        std::optional<ImportPlan> plan;
        std::optional<QString> failure;
        try {
            auto make = [archive, store] { return ImportPlan::make(archive, *store); };
            plan = co_await onWorker(make);
        } catch (const std::exception& error) {
            failure = describe(error);
        }
        // Another file was taken in meanwhile: its own take-in owns the state now.
        if (!self || self->m_fileTake != take)
            co_return;
        if (!m_pendingArchive) { // the review was closed: what it read goes
            setIsPlanningImport(false);
            archive = HoursArchive();
            plan.reset();
            BulkWork::giveBack();
            co_return;
        }
        // Other books were opened meanwhile: the plan must compare with the open ones.
        if (m_openBooks != books)
            continue;
        if (plan) {
            m_planTake = take;
            m_planBooks = books;
            setImportPlan(std::move(plan));
        } else {
            setInviteError(std::move(failure));
        }
        setIsPlanningImport(false);
        co_return;
    }
}

QCoro::Task<> AppModel::applyImport() {
    if (!m_store || !m_pendingArchive || !m_importPlan || m_isApplyingImport)
        co_return;
    if (m_planTake != m_fileTake || m_planBooks != m_openBooks) {
        // Made for other books: never applied; the review gets a plan of the open ones.
        setImportPlan(std::nullopt);
        letRunOn(planImport(*m_pendingArchive, m_fileTake));
        co_return;
    }

    // First, so that it outlives the copies of the archive and its plan.
    const BulkWork bulk;
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    const qint64 take = m_fileTake;
    const std::shared_ptr<EntryStore> store = m_store;
    const std::shared_ptr<Tracker> tracker = m_tracker;
    const ImportPlan plan = *m_importPlan;
    const HoursArchive archive = *m_pendingArchive;
    const ImportPlan::Choices choices = m_importChoices;
    const QString machineName = m_settings->machineName();
    const QString name = m_administration.name;

    // Held until the archive is no longer pending, so a second press in the meantime is void.
    m_isApplyingImport = true;
    const auto applied = qScopeGuard([self] {
        if (self)
            self->m_isApplyingImport = false;
    });
    std::optional<ImportPlan::Result> result;
    std::optional<QString> failure;
    try {
        auto apply = [plan, archive, store, choices, machineName] {
            return ImportPlan::apply(plan, archive, *store, choices, machineName);
        };
        result = co_await onWorker(apply);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self)
        co_return;

    if (failure) {
        // The archive and its plan stay for another try.
        if (m_fileTake == take && m_openBooks == books)
            setInviteError(failure);
        co_return;
    }
    if (m_openBooks == books) {
        tracker->reload();
        co_await refreshHistory();
        if (!self)
            co_return;
        co_await reloadAllProjects();
        if (!self)
            co_return;
        co_await reloadTaskList();
        if (!self)
            co_return;
    }
    if (m_fileTake == take) {
        setPendingInvite(std::nullopt);
        setPendingArchive(std::nullopt);
        setImportPlan(std::nullopt);
        setInviteError(std::nullopt);
    }
    if (m_openBooks != books)
        co_return;
    if (result->entries == 0) {
        setStatus(
            StatusMessage::success(QStringLiteral("Nothing to add: it was all here already.")));
        co_return;
    }
    setStatus(
        StatusMessage::success(QStringLiteral("Added %1, %2, to %3.")
                                   .arg(countedWithNoun(result->entries, QStringLiteral("session"),
                                                        QStringLiteral("sessions")),
                                        coarseString(result->seconds), name)));
    // A session that came back may still be listed where it was before the archive: the
    // folder's sheets are compared with the books now, as for a folder chosen again.
    if (canUpload())
        letRunOn(mendTimesheets());
}

} // namespace vok
