// Adding, editing, archiving and deleting projects, and what the screens count of them.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"

#include "model/ClientName.h"
#include "support/Error.h"
#include "support/TextFolding.h"

#include <QPointer>

namespace vok {

namespace {

// Sessions read for the usage counts: the newest ones, as many as any screen lists.
constexpr int usageLimit = 100000;

} // namespace

// Writes under the old number first, then notes the renumbering, then reloads:
// followArmedProject() needs the pair in place when the new list arrives. A refused write stops
// before any of that.
QCoro::Task<> AppModel::updateProject(Project project, QString name, QString clientName,
                                      QString number) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    try {
        store->updateProject(project.serial, name, clientName, number);
    } catch (const std::exception& error) {
        reportFailure(QStringLiteral("save %1").arg(project.name), describe(error));
        co_return;
    }
    storeTookWrite();
    // The armed project goes with its new number: the reload alone cannot tell a renumbered
    // project from a new one.
    const QString newNumber = Project::typedNumber(number);
    // An empty or unchanged number is no renumbering, and the armed project is then found under
    // the number it had.
    if (!newNumber.isEmpty() && newNumber != project.serial)
        m_renumbering = std::pair(project.serial, newNumber);
    // The model can be destroyed while the reload is awaited; self turns null then, and no member
    // may be touched.
    QPointer<AppModel> self(this);
    const bool reloaded = co_await reloadAfterChange();
    if (!self)
        co_return;
    // Cleared whether or not the reload worked, so that a later reload does not follow a
    // renumbering that is over.
    m_renumbering.reset();
    if (!reloaded)
        co_return;
    setStatus(StatusMessage::success(QStringLiteral("Updated %1.").arg(name)));
}

// Gives back the project it added, or std::nullopt when the name is blank, no books are open, the
// number is taken or the store refuses. The last two also set a status.
QCoro::Task<std::optional<Project>> AppModel::quickAddProject(QString number, QString name,
                                                              QString clientName) {
    // Brought into its stored form before anything else, so the lookup, the message and the new
    // project all use the same number.
    number = Project::typedNumber(number);
    name = name.trimmed();
    clientName = clientName.trimmed();
    const std::shared_ptr<EntryStore> store = m_store;
    if (name.isEmpty() || !store)
        co_return std::nullopt;

    QPointer<AppModel> self(this);
    // The lookup can wait on the studio folder. If other books were opened meanwhile, store still
    // points at the earlier ones, and the project must not be written there.
    const qint64 books = m_openBooks;
    // A blank number finds no holder without a lookup, so a project without one goes straight on
    // to Project::local().
    const std::optional<Project> holder = co_await projectHolding(number);
    if (!self || self->m_openBooks != books)
        co_return std::nullopt;
    if (holder) {
        const QString archived = holder->isActive ? QString() : QStringLiteral(", archived");
        setStatus(StatusMessage::failure(
            QStringLiteral("%1 is already %2%3. Pick it from the list, or use a different number.")
                .arg(holder->serial, holder->displayName(), archived)));
        co_return std::nullopt;
    }

    // Read once, so a new project's created and updated times are equal.
    const Instant now = Clock::now();
    const Project project = number.isEmpty() ? Project::local(name, clientName)
                                             : Project{.serial = number,
                                                       .name = name,
                                                       .clientName = clientName,
                                                       .isActive = true,
                                                       .updatedAt = now,
                                                       .createdAt = now};
    try {
        store->addManualProject(project);
    } catch (const std::exception& error) {
        reportFailure(QStringLiteral("add %1").arg(name), describe(error));
        co_return std::nullopt;
    }
    storeTookWrite();
    m_tracker->reload();
    co_await reloadAllProjects();
    // The project is in the store by now, so it is returned even if the model is gone; only the
    // sharing is skipped.
    if (!self)
        co_return project;
    // The other computers learn of the number on a quiet pass that outlives this call.
    letRunOn(shareNow(true, false));
    co_return project;
}

// Asks the open books first and the studio folder only when they do not know the number. A folder
// that cannot be reached gives the same answer as a free number, so being offline does not keep
// anyone from adding a project.
QCoro::Task<std::optional<Project>> AppModel::projectHolding(QString number) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store || isBlank(number))
        co_return std::nullopt;
    try {
        if (std::optional<Project> own = store->project(number))
            co_return own;
    } catch (const std::exception&) {
        // A local lookup that fails still lets the studio folder answer.
    }
    const std::optional<QString> folder = m_settings->sharedFolder();
    // Any one of these means there is no folder to ask, and the answer rests on the books alone.
    if (m_administration.isLocalOnly() || !m_settings->sharedSyncEnabled() || !folder)
        co_return std::nullopt;

    // A lookup of its own, so the model's sync object keeps its caches for real passes.
    auto work = [store, path = *folder, machineId = m_settings->machineId(),
                 machineName = m_settings->machineName(), number] {
        SharedFolderSync lookup(store, path, machineId, machineName);
        return lookup.projectOnShare(number);
    };
    // The same queue mendTimesheets() uses for this folder, so the lookup takes its turn behind
    // work already waiting there.
    const std::shared_ptr<SerialQueue> queue = studioQueue(*folder);
    try {
        // Awaited inside the try: an exception from the work is rethrown here and has to reach the
        // catch below.
        co_return co_await queue->run(work);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<QStringList> AppModel::knownClients() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return QStringList();
    QList<Project> projects;
    try {
        projects = store->projects(true);
    } catch (const std::exception& error) {
        setStatus(StatusMessage::failure(
            StatusMessage::couldNot(QStringLiteral("read the clients"), describe(error))));
        // To the caller a failed read looks like books without clients; only the status tells them
        // apart.
        co_return QStringList();
    }
    QStringList names;
    // One name per project, so a client with several projects is in here several times until
    // distinct() reduces them.
    names.reserve(projects.size());
    for (const Project& project : projects)
        names.append(project.clientName);
    co_return ClientName::distinct(names);
}

// Nothing of the model is used after the awaited refresh, which is why no QPointer guards this
// one.
QCoro::Task<> AppModel::deleteProject(Project project) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    try {
        store->deleteProject(project.serial);
    } catch (const std::exception& error) {
        reportFailure(QStringLiteral("delete %1").arg(project.name), describe(error));
        co_return;
    }
    storeTookWrite();
    m_tracker->reload();
    co_await refreshHistory();
}

// Runs to its end without awaiting anything; the sharing is started and left to run on, so the
// status does not wait for the folder.
QCoro::Task<> AppModel::setProjectActive(Project project, bool isActive) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    try {
        store->setProjectActive(project.serial, isActive);
    } catch (const std::exception& error) {
        reportFailure(isActive ? QStringLiteral("put %1 back in the picker").arg(project.name)
                               : QStringLiteral("archive %1").arg(project.name),
                      describe(error));
        co_return;
    }
    storeTookWrite();
    m_tracker->reload();
    letRunOn(shareNow(true, false));
    setStatus(StatusMessage::success(
        isActive ? QStringLiteral("%1 is back in the picker.").arg(project.name)
                 : QStringLiteral("Archived %1.").arg(project.name)));
}

// Three answers to keep apart: an empty table when no books are open, a table when the count
// worked, and std::nullopt when it failed. A project without a tally has no key in the table.
QCoro::Task<std::optional<QHash<QString, ProjectUsage>>> AppModel::projectUsage() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return QHash<QString, ProjectUsage>();
    // The work holds the store itself and not the model, so the count can finish after the model
    // is gone; self is needed only to report a failure.
    QPointer<AppModel> self(this);
    // Up to 100,000 sessions: counted off the main thread.
    auto work = [store] {
        QHash<QString, ProjectUsage> usage;
        // The error travels back as text beside the table; empty text means the count succeeded.
        QString failure;
        try {
            const QHash<QString, EntryStore::ProjectTally> tallies =
                store->projectTallies(usageLimit, Clock::now());
            usage.reserve(tallies.size());
            for (auto it = tallies.cbegin(); it != tallies.cend(); ++it)
                usage.insert(
                    it.key(),
                    {.sessions = it->sessions, .total = it->total, .lastTracked = it->lastStarted});
        } catch (const std::exception& error) {
            failure = describe(error);
        }
        return std::pair(usage, failure);
    };
    const auto [usage, failure] = co_await onWorker(work);
    if (failure.isEmpty())
        co_return usage;
    // Not counted is not "never used".
    if (self)
        self->setStatus(StatusMessage::failure(
            StatusMessage::couldNot(QStringLiteral("count the sessions"), failure)));
    co_return std::nullopt;
}

} // namespace vok
