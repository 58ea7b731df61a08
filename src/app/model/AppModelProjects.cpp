// Projects and the task list.
#include "app/model/AppModel.h"

#include "model/ProjectNumbering.h"
#include "support/Calendar.h"
#include "support/Error.h"

#include <QPointer>

namespace vok {

// Holds the store through its own shared pointer, which the work captures too, so the read can
// finish even if the model lets go of that store meanwhile.
QCoro::Task<> AppModel::reloadAllProjects() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    // Thousands of projects take milliseconds to read and order: off the main thread.
    auto work = [store] { return store->projects(true); };
    // Noted before the wait, because both can change during it: self turns null when the model is
    // destroyed, and a changed m_openBooks means the list read belongs to books no longer shown.
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    QList<Project> projects;
    std::optional<QString> failure;
    try {
        projects = co_await onWorker(work);
    } catch (const std::exception& error) {
        failure = StatusMessage::couldNot(QStringLiteral("read the projects"), describe(error));
    }
    if (!self || books != m_openBooks)
        co_return;
    // Set after a good read as well, where the empty failure clears the error of an earlier one.
    setAllProjectsError(failure);
    if (failure) {
        // The list shown stays as it was: an unread list is not an empty one.
        setStatus(StatusMessage::failure(*failure));
        co_return;
    }
    setAllProjects(projects);
}

// Reads on the calling thread without waiting, so no check that the model still lives is needed
// here. With no store open the list becomes an empty one.
QCoro::Task<> AppModel::reloadTaskList() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store) {
        setTaskList(TaskList());
        co_return;
    }
    TaskList list;
    try {
        list = store->taskList();
    } catch (const std::exception& error) {
        // The list shown stays as it was: an unread list is not an empty one.
        setStatus(StatusMessage::failure(
            StatusMessage::couldNot(QStringLiteral("read the tasks"), describe(error))));
        co_return;
    }
    setTaskList(list);
    // A pick the new list still offers survives the reload; one it has dropped falls back to the
    // list's default.
    if (!m_taskList.choices().contains(m_pendingTask))
        setPendingTask(m_taskList.defaultTask());
}

// Empty when the task list is switched off. A pending task the list does not offer is replaced by
// the general one, so a session is not started with a task that is no longer a choice.
QString AppModel::taskForNextSession() const {
    if (!m_taskList.isEnabled())
        return {};
    if (m_taskList.choices().contains(m_pendingTask))
        return m_pendingTask;
    return TaskList::general.toString();
}

QCoro::Task<> AppModel::saveTaskList(bool isEnabled, QStringList tasks) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    // The new list is built from the one held but goes to the store first. If saving throws,
    // m_taskList is still the old list and matches what is stored.
    const TaskList list = m_taskList.with(isEnabled, tasks, Clock::now());
    try {
        store->saveTaskList(list);
    } catch (const std::exception& error) {
        reportFailure(QStringLiteral("save the tasks"), describe(error));
        co_return;
    }
    storeTookWrite();
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    // The list is read back from the store rather than set from the local copy, which also brings
    // the pending task in line with the new choices.
    co_await reloadTaskList();
    if (!self || books != m_openBooks)
        co_return;
    // Reached only while the same books are open, so a switch during the reload does not share the
    // wrong ones.
    co_await shareNow(true, false);
}

// Gives no number when the administration has no numbering scheme, no store is open or the
// projects cannot be read. Otherwise the next number follows from the scheme's pattern, the
// numbers in the store and today's date.
QCoro::Task<std::optional<QString>> AppModel::suggestedProjectNumber() {
    const std::optional<Administration::Scheme>& scheme = m_administration.numbering.scheme();
    const std::shared_ptr<EntryStore> store = m_store;
    if (!scheme || !store)
        co_return std::nullopt;
    QStringList numbers;
    try {
        const QList<Project> projects = store->projects(true);
        numbers.reserve(projects.size());
        for (const Project& project : projects)
            numbers.append(project.serial);
    } catch (const std::exception& error) {
        // A number suggested from no list may be one already given.
        setStatus(StatusMessage::failure(
            StatusMessage::couldNot(QStringLiteral("suggest a project number"), describe(error))));
        co_return std::nullopt;
    }
    co_return ProjectNumbering::next(scheme->pattern(), numbers, Clock::now(), Calendar::current());
}

// Reads the projects of the administration passed in. The opener is made here, but the books are
// opened inside the worker, so a failure to open them is caught there together with a failed read.
QCoro::Task<ProjectsRead> AppModel::projects(Administration administration) {
    const auto open = booksOpener(administration);
    const auto read = [open] {
        ProjectsRead read;
        try {
            for (Project& project : open()->projects(false))
                if (!project.serial.isEmpty())
                    read.projects.append(std::move(project));
        } catch (const std::exception& error) {
            // A failure partway through leaves no half list: the result carries either projects or
            // a failure.
            read.projects.clear();
            read.failure =
                StatusMessage::couldNot(QStringLiteral("read the projects"), describe(error));
        }
        return read;
    };
    QPointer<AppModel> self(this);
    ProjectsRead found = co_await onWorker(read);
    if (self && found.failure)
        self->setStatus(StatusMessage::failure(*found.failure));
    // Returned even if the model is gone by now, since the result is held by this coroutine; only
    // the status message needs the model.
    co_return found;
}

} // namespace vok
