// Search.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"

#include "support/Error.h"
#include "support/TextFolding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <utility>

namespace vok {

namespace {

bool startsLater(const TimeEntry& a, const TimeEntry& b) {
    return a.startedAt > b.startedAt;
}

} // namespace

void AppModel::rerunSearch() {
    m_searchTask.cancel();
    m_searchTask = Job::make();
    ++m_searchAsked;
    letRunOn(searchAfterPause(m_searchQuery, m_searchRange, m_searchAsked, m_searchTask));
}

QCoro::Task<> AppModel::searchAfterPause(QString query, SearchRange range, qint64 asked, Job job) {
    QPointer<AppModel> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_desktop.sleeper;
    co_await sleeper->sleep(searchPauseSeconds, job);
    if (!self || job.isCancelled())
        co_return;
    co_await self->runSearch(std::move(query), range, asked);
}

void AppModel::followBooksInSearch() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store || isBlank(m_searchQuery))
        return;
    if (m_searchedStore.lock() == store && m_searchedVersion == store->version())
        return;
    m_searchTask.cancel();
    m_searchTask = Job::make();
    ++m_searchAsked;
    letRunOn(runSearch(m_searchQuery, m_searchRange, m_searchAsked, true));
}

QCoro::Task<> AppModel::runSearch(QString query, SearchRange range, qint64 asked, bool quiet) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    if (isBlank(query)) {
        setSearchResults({});
        setSearchError(std::nullopt);
        setIsSearching(false);
        co_return;
    }
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    const std::shared_ptr<SerialQueue> queue = m_searchQueue;
    // Noted before the read: a change made while it runs is read again after it.
    m_searchedStore = store;
    m_searchedVersion = store->version();
    if (!quiet)
        setIsSearching(true);
    const Instant now = Clock::now();
    QList<TimeEntry> found;
    std::optional<QString> failure;
    // While the books' search index is being built, searches walk the sessions newest first.
    bool preparing = false;
    // A search that walks the sessions for long shows what it found so far: the first at once,
    // then at most every tenth of a second, and the searching mark stays until the end.
    auto page = [self, asked, books,
                 shown = std::make_shared<QElapsedTimer>()](const QList<TimeEntry>& foundSoFar) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || (shown->isValid() && shown->elapsed() < 100))
            return;
        shown->start();
        QMetaObject::invokeMethod(
            app,
            [self, asked, books, foundSoFar] {
                if (self && self->m_searchAsked == asked && self->m_openBooks == books &&
                    self->isSearching())
                    self->setSearchResults(foundSoFar);
            },
            Qt::QueuedConnection);
    };
    try {
        // The store folds and trims the query itself.
        const auto search = [store, query, range, now, page = std::move(page)] {
            QList<TimeEntry> found = store->search(query, range, now, searchLimit, page);
            return std::pair(std::move(found), !store->isSearchIndexReady());
        };
        std::tie(found, preparing) = co_await queue->run(search);
    } catch (const std::exception& error) {
        // Said as such: a search that could not read the books found nothing out.
        found.clear();
        failure = StatusMessage::couldNot(QStringLiteral("search"), describe(error));
    }
    // Only the last search asked for shows: an emptied field wins over a slow search, as a
    // newer query does, and the searching mark stays until that last one ends.
    if (!self || self->m_searchAsked != asked)
        co_return;
    if (self->m_openBooks == books) {
        self->setIsSearchIndexPreparing(preparing);
        self->setSearchResults(found);
        self->setSearchError(failure);
    }
    self->setIsSearching(false);
}

QCoro::Task<bool> AppModel::hasOlderMatches() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store || m_searchRange == SearchRange::all || isBlank(m_searchQuery))
        co_return false;
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    const QString query = m_searchQuery;
    const Instant now = Clock::now();
    const std::shared_ptr<SerialQueue> queue = m_searchQueue;
    qsizetype everFound = 0;
    try {
        const auto count = [store, query, now] {
            return store->search(query, SearchRange::all, now, searchLimit).size();
        };
        everFound = co_await queue->run(count);
    } catch (const std::exception& error) {
        // Not read is not "no older ones".
        if (self && self->m_openBooks == books)
            self->setStatus(StatusMessage::failure(StatusMessage::couldNot(
                QStringLiteral("look for older matches"), describe(error))));
        co_return false;
    }
    if (!self || self->m_openBooks != books)
        co_return false;
    co_return self->m_searchResults.size() < everFound;
}

QList<ProjectTotal> AppModel::searchTotalsByProject() const {
    const Instant now = m_tracker ? m_tracker->now() : Clock::now();
    const Instant made = Clock::now();

    // Rows in the order their keys first occur, which is the order of their newest sessions.
    QList<ProjectTotal> rows;
    QHash<QString, qsizetype> rowOfSerial;
    for (const TimeEntry& entry : m_searchResults) {
        if (entry.isInternal) {
            // Every internal session is a row of its own, named by its id.
            rows.append(ProjectTotal{.project = {}, .entries = {entry}});
            continue;
        }
        const auto it = rowOfSerial.constFind(entry.projectSerial);
        if (it == rowOfSerial.cend()) {
            rowOfSerial.insert(entry.projectSerial, rows.size());
            rows.append(ProjectTotal{.project = {}, .entries = {entry}});
        } else {
            rows[*it].entries.append(entry);
        }
    }

    // The tracker's active projects by number, the first of a number winning.
    QHash<QString, const Project*> known;
    if (m_tracker && !rowOfSerial.isEmpty()) {
        known.reserve(m_tracker->projects().size());
        for (const Project& project : m_tracker->projects())
            if (!known.contains(project.serial))
                known.insert(project.serial, &project);
    }

    for (ProjectTotal& row : rows) {
        const TimeEntry& first = row.entries.first();
        const Project* project =
            first.isInternal ? nullptr : known.value(first.projectSerial, nullptr);
        row.project = project ? *project
                              : Project{.serial = first.projectSerial,
                                        .name = first.projectName,
                                        .clientName = first.clientName,
                                        .isActive = true,
                                        .updatedAt = made,
                                        .createdAt = made};
        if (!std::is_sorted(row.entries.begin(), row.entries.end(), startsLater))
            std::stable_sort(row.entries.begin(), row.entries.end(), startsLater);
        for (const TimeEntry& entry : row.entries)
            row.total += entry.duration(now);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ProjectTotal& a, const ProjectTotal& b) {
        return a.total > b.total;
    });
    return rows;
}

QList<AppModel::ClientTotal> AppModel::searchTotalsByClient() const {
    const Instant now = m_tracker ? m_tracker->now() : Clock::now();
    static const QString internal = QStringLiteral("Internal");

    QList<ClientTotal> rows;
    QList<QSet<QString>> serials;
    QHash<QString, qsizetype> rowOfName;
    for (const TimeEntry& entry : m_searchResults) {
        const QString& name = entry.isInternal             ? internal
                              : entry.clientName.isEmpty() ? entry.projectName
                                                           : entry.clientName;
        auto it = rowOfName.constFind(name);
        if (it == rowOfName.cend()) {
            it = rowOfName.insert(name, rows.size());
            rows.append(ClientTotal{.name = name});
            serials.append(QSet<QString>());
        }
        rows[*it].total += entry.duration(now);
        serials[*it].insert(entry.projectSerial);
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].projects = int(serials[i].size());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ClientTotal& a, const ClientTotal& b) { return a.total > b.total; });
    return rows;
}

std::optional<AppModel::ResultSpan> AppModel::searchResultSpan() const {
    if (m_searchResults.isEmpty())
        return std::nullopt;
    const auto [earliest, latest] = std::minmax_element(
        m_searchResults.begin(), m_searchResults.end(),
        [](const TimeEntry& a, const TimeEntry& b) { return a.startedAt < b.startedAt; });
    return ResultSpan{.from = earliest->startedAt, .to = latest->startedAt};
}

} // namespace vok
