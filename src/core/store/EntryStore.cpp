// The store itself: its file, opening, transactions and the search index's build.
#include "store/EntryStore.h"

#include "store/EntryStoreRows.h"

#include "model/Project.h"
#include "model/Search.h"
#include "model/SearchRange.h"
#include "model/TaskList.h"
#include "model/TimeEntry.h"
#include "platform/DataFolder.h"
#include "store/SearchIndex.h"
#include "store/TextInterner.h"

#include "support/Calendar.h"
#include "support/FileNames.h"
#include "support/JsonRead.h"
#include "support/JsonWriter.h"
#include "support/TextFolding.h"
#include <sqlite3.h>

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vok {

using namespace entry_rows;

namespace {

// Tries again every millisecond for as long as SQLite's own wait: a write that finds a step
// of the index build under way goes as soon as the step ends, not after the longer and longer
// sleeps of SQLite's own wait, which would overshoot the builder's pause. Each try is counted
// in `waits` when given.
void retryEachMillisecond(SQLiteDatabase& db, std::atomic<std::uint64_t>* waits = nullptr) {
    sqlite3_busy_handler(
        db.handle(),
        [](void* waits, int tries) {
            if (waits)
                ++*static_cast<std::atomic<std::uint64_t>*>(waits);
            if (tries >= 3000)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        },
        waits);
}

// Thrown to undo a step of the keeper that would wait for the store's lock while holding the
// books.
struct KeeperGivesWay {};

} // namespace

// --- File, opening and migration ---

EntryStore::InvalidAdministrationId::InvalidAdministrationId(const QString& id)
    : vok::Error(QStringLiteral("The administration id \u201C") + id +
                 QStringLiteral("\u201D cannot be used in a file name.")) {}

QString EntryStore::url(const QString& administrationId) {
    // The id is checked before the folder is made.
    if (!isSafeFileNameComponent(administrationId))
        throw InvalidAdministrationId(administrationId);
    return url(administrationId, DataFolder::path());
}

QString EntryStore::url(const QString& administrationId, const QString& folder) {
    // The id comes from settings and invitation files: it must not lead out of the folder.
    if (!isSafeFileNameComponent(administrationId))
        throw InvalidAdministrationId(administrationId);
    const QString file =
        administrationId == QLatin1String("default")
            ? QStringLiteral("vok.sqlite3")
            : QStringLiteral("vok-") + administrationId + QStringLiteral(".sqlite3");
    return folder + QLatin1Char('/') + file;
}

QString EntryStore::defaultURL() {
    return url(QStringLiteral("default"));
}

EntryStore::EntryStore(const QString& path, IndexBuild indexBuild)
    : m_database(path) {
    retryEachMillisecond(m_database, &m_storeWaits);
    const char* name = sqlite3_db_filename(m_database.handle(), "main");
    m_path = name ? QString::fromUtf8(name) : QString();
    migrate(m_database);
    if (m_path.isEmpty()) {
        while (stepSearchIndex(std::numeric_limits<int>::max())) {
        }
    } else if (indexBuild == IndexBuild::inBackground) {
        m_keeperAllowed = true;
        if (SearchIndex::nextWork(m_database) != SearchIndex::Work::none)
            callKeeper();
    }
}

EntryStore::~EntryStore() {
    {
        std::lock_guard keeper(m_keeperMutex);
        m_closing = true;
    }
    m_keeperWake.notify_all();
    if (m_keeper.joinable())
        m_keeper.join();
}

bool EntryStore::isSearchIndexReady() {
    std::lock_guard lock(m_mutex);
    return SearchIndex::isReady(m_database);
}

bool EntryStore::stepSearchIndex(int rows) {
    std::lock_guard lock(m_mutex);
    bool more = false;
    write([&] {
        const SearchIndex::Work work = SearchIndex::nextWork(m_database, m_lastIndexStep);
        more = SearchIndex::step(m_database, work, rows) != SearchIndex::Work::none;
        if (work != SearchIndex::Work::merge)
            m_lastIndexStep = work;
    });
    return more;
}

void EntryStore::keepSearchIndexInBackground() {
    {
        std::lock_guard keeper(m_keeperMutex);
        m_keeperAllowed = true;
    }
    callKeeper();
}

void EntryStore::callKeeper() {
    if (m_path.isEmpty())
        return;
    {
        std::lock_guard keeper(m_keeperMutex);
        if (!m_keeperAllowed || m_closing)
            return;
        m_keeperCalled = true;
        if (!m_keeper.joinable())
            m_keeper = std::thread([this] { keepSearchIndex(); });
    }
    m_keeperWake.notify_all();
}

namespace {

// While it lives, the connection's statements stop (and the transaction is undone) as soon as
// `due` says so, checked every hundred instructions (of a statement, whatever it calls).
class StepDeadline {
public:
    StepDeadline(SQLiteDatabase& db, std::function<bool()> due)
        : m_db(db)
        , m_due(std::move(due)) {
        sqlite3_progress_handler(m_db.handle(), 100, &StepDeadline::check, this);
    }
    ~StepDeadline() { sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr); }
    StepDeadline(const StepDeadline&) = delete;
    StepDeadline& operator=(const StepDeadline&) = delete;

private:
    static int check(void* self) { return static_cast<StepDeadline*>(self)->m_due() ? 1 : 0; }
    SQLiteDatabase& m_db;
    std::function<bool()> m_due;
};

} // namespace

void EntryStore::keepSearchIndex() {
    // Pauses for `time` unless the store closes meanwhile; returns whether it closes.
    const auto pauseClosing = [this](std::chrono::duration<double, std::milli> time) {
        std::unique_lock keeper(m_keeperMutex);
        return m_keeperWake.wait_for(keeper, time, [this] { return m_closing; });
    };
    std::unique_ptr<SQLiteDatabase> keeper;
    // The rows each kind of step takes next.
    std::array<int, 5> rows;
    rows.fill(kIndexFirstStepRows);
    rows[std::size_t(SearchIndex::Work::merge)] = kIndexFirstMergePages;
    auto previous = SearchIndex::Work::none;
    int failures = 0;
    // A merge step ran past its deadline, and the merge has not ended since; the other steps
    // since.
    bool longMerge = false;
    int stepsSinceStopped = 0;

    for (;;) {
        {
            std::unique_lock waiting(m_keeperMutex);
            m_keeperWake.wait(waiting, [this] { return m_closing || m_keeperCalled; });
            if (m_closing)
                return;
            m_keeperCalled = false;
        }
        try {
            if (!keeper) {
                // Through a connection of its own, the keeper never holds the store's lock:
                // SQLite's own lock keeps a step and a write apart, and a write waits for one
                // step at most.
                keeper = std::make_unique<SQLiteDatabase>(m_path);
                retryEachMillisecond(*keeper);
                // The index is made again from the sessions should a power cut lose its last
                // steps, and each step's notes and cursor go in the same transaction: no step
                // waits for the disk's flush. The log is copied into the file after each step,
                // outside it.
                keeper->execute(QStringLiteral("PRAGMA synchronous = NORMAL;\nPRAGMA cache_size "
                                               "= -2048;\nPRAGMA wal_autocheckpoint = 0;"));
            }
            bool more = SearchIndex::nextWork(*keeper) != SearchIndex::Work::none;
            while (more) {
                // FTS5 merges one word's list of sessions whole, however long: at a million
                // sessions the last level's merge takes 50-90 ms a word. While the books are
                // written, a merge step is stopped at its deadline and undone; that merge is
                // then tried again only after a few other steps, and runs whole once the books
                // are quiet. FTS5 takes the lower levels first once they fill, so those go on.
                const auto sinceWrite = [this] {
                    std::lock_guard waiting(m_keeperMutex);
                    return std::chrono::steady_clock::now() - m_lastWrite;
                }();
                const bool quiet = sinceWrite >= kIndexQuietTime;
                const bool merges = quiet || !longMerge || stepsSinceStopped >= kIndexMergeRetry;
                {
                    // Taken at every step, so that a hook set meanwhile hears the next one.
                    std::lock_guard lock(m_mutex);
                    keeper->setStatementHook(m_statementHook);
                }
                // Timed from when the step holds the books, not while it waits for a write.
                std::chrono::steady_clock::time_point begun;
                auto work = SearchIndex::Work::none;
                auto next = SearchIndex::Work::none;
                // The step commits holding the store's lock, so that version() never reads
                // the books between the commit and the reckoning of what it moved.
                std::unique_lock<Lock> committing(m_mutex, std::defer_lock);
                // The store's data version just before the commit, and the keeper's own, which
                // moves with any other connection's commit.
                std::int64_t storeSaw = 0;
                std::int64_t keeperSaw = 0;
                std::optional<std::chrono::steady_clock::time_point> deadline;
                bool stopped = false;
                // Stops one statement at most: the rollback after it runs to its end.
                const StepDeadline stepDeadline(*keeper, [&] {
                    if (stopped || !deadline || std::chrono::steady_clock::now() <= *deadline)
                        return false;
                    stopped = true;
                    return true;
                });
                try {
                    keeper->transaction([&] {
                        begun = std::chrono::steady_clock::now();
                        work = SearchIndex::nextWork(*keeper, previous, merges);
                        // FTS5 merges a level inside the write that fills it to 64 runs:
                        // with many runs, merges run whole.
                        if (work == SearchIndex::Work::merge && !quiet &&
                            SearchIndex::runs(*keeper).value_or(kIndexMostRuns) < kIndexMostRuns)
                            deadline = begun + m_mergeDeadline.load();
                        next = SearchIndex::step(*keeper, work, rows[std::size_t(work)]);
                        deadline.reset();
                        // Never waited for long while the step holds the books: whatever holds
                        // the store's lock may be waiting for them, and a write of the store
                        // surely is when its connection finds them taken.
                        const std::uint64_t waits = m_storeWaits.load();
                        const auto givesWay = std::chrono::steady_clock::now() + kIndexCommitWait;
                        while (!committing.try_lock()) {
                            if (m_storeWaits.load() != waits ||
                                std::chrono::steady_clock::now() > givesWay)
                                throw KeeperGivesWay();
                            std::this_thread::sleep_for(std::chrono::microseconds(50));
                        }
                        // No other connection commits while the step holds the books.
                        storeSaw = m_database.dataVersion();
                        keeperSaw = keeper->dataVersion();
                    });
                    // The step changed nothing a caller of version() derives from the books:
                    // what it moved the store's data version by is left out of version(),
                    // unless another connection committed since.
                    const std::int64_t storeSees = m_database.dataVersion();
                    if (keeper->dataVersion() == keeperSaw)
                        m_keeperCommits += storeSees - storeSaw;
                    committing.unlock();
                } catch (const KeeperGivesWay&) {
                    // Tried again once the lock is free, waited for now that the step holds
                    // nothing.
                    { std::lock_guard free(m_mutex); }
                    if (pauseClosing(std::chrono::milliseconds(0)))
                        return;
                    continue;
                } catch (const std::exception&) {
                    if (committing.owns_lock())
                        committing.unlock();
                    if (!stopped)
                        throw;
                    longMerge = true;
                    stepsSinceStopped = 0;
                    keeper->execute(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"));
                    if (pauseClosing(m_mergeDeadline.load()))
                        return;
                    continue;
                }
                if (work == SearchIndex::Work::none) {
                    if (merges)
                        break;
                    // Only the long merge is left: it waits for quiet books.
                    if (pauseClosing(kIndexQuietTime - sinceWrite))
                        return;
                    continue;
                }
                if (work == SearchIndex::Work::merge && next != SearchIndex::Work::merge)
                    longMerge = false;
                stepsSinceStopped += work != SearchIndex::Work::merge;
                more = next != SearchIndex::Work::none;
                if (work != SearchIndex::Work::merge)
                    previous = work;
                failures = 0;
                const std::chrono::duration<double, std::milli> took =
                    std::chrono::steady_clock::now() - begun;
                // The log the steps wrote goes into the file here, off the store's lock, so
                // that no save on the main thread finds it grown past SQLite's bound and
                // copies it.
                keeper->execute(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"));
                // As many rows next time as fill the step's time, changing by at most half or
                // double at once so that one slow step does not throw it off. A merge that
                // found nothing to merge tells nothing of a merge's pace.
                if (work != SearchIndex::Work::merge || next == SearchIndex::Work::merge) {
                    int& size = rows[std::size_t(work)];
                    const double ratio =
                        std::clamp(kIndexStepMs / std::max(took.count(), 0.1), 0.5, 2.0);
                    size = std::clamp(static_cast<int>(size * ratio), kIndexLeastStepRows,
                                      kIndexMostStepRows);
                }
                // A pause as long as the step: a write waiting on SQLite's lock gets in.
                if (more && pauseClosing(took))
                    return;
            }
        } catch (const std::exception&) {
            // The books busy for long (a large import, say): tried again a little later, but
            // not for ever; the next write calls again. Meanwhile searches read the changed
            // rows themselves, or walk the sessions.
            if (++failures < 10) {
                if (pauseClosing(std::chrono::seconds(1)))
                    return;
                std::lock_guard waiting(m_keeperMutex);
                m_keeperCalled = true;
            } else {
                failures = 0;
            }
        }
    }
}

void EntryStore::setStatementHook(SQLiteDatabase::StatementHook hook) {
    // The other connections take it from here before their next use.
    std::lock_guard lock(m_mutex);
    m_statementHook = std::move(hook);
    m_database.setStatementHook(m_statementHook);
}

QString EntryStore::filePath() {
    return m_path;
}

EntryStore::Version EntryStore::version() {
    std::lock_guard lock(m_mutex);
    return Version{m_database.dataVersion() - m_keeperCommits, m_database.totalChanges()};
}

std::unique_ptr<EntryStore> EntryStore::inMemory() {
    return std::make_unique<EntryStore>(QStringLiteral(":memory:"));
}

void EntryStore::transaction(const std::function<void()>& work) {
    std::lock_guard lock(m_mutex);
    write(work);
}

void EntryStore::readTogether(const std::function<void()>& work) {
    std::lock_guard lock(m_mutex);
    // Within a transaction under way the reads are of one moment already.
    if (!sqlite3_get_autocommit(m_database.handle())) {
        work();
        return;
    }
    m_database.execute(QStringLiteral("BEGIN DEFERRED;"));
    try {
        work();
    } catch (...) {
        try {
            m_database.execute(QStringLiteral("ROLLBACK;"));
        } catch (...) {
            // The first failure is the one worth reporting.
        }
        throw;
    }
    m_database.execute(QStringLiteral("COMMIT;"));
}

void EntryStore::write(const std::function<void()>& work) {
    if (!sqlite3_get_autocommit(m_database.handle())) {
        m_database.savepoint(work);
        return;
    }
    // Books in memory, which no other program writes and no keeper serves, take in what the
    // triggers noted in the same transaction. Elsewhere the keeper folds it in, in steps of
    // its own: a write never waits for the index, nor for FTS5's merging of its runs, and a
    // search reads the noted rows meanwhile.
    const bool inMemory = m_path.isEmpty();
    m_database.transaction([&] {
        work();
        if (inMemory)
            SearchIndex::fold(m_database);
    });
    {
        std::lock_guard keeper(m_keeperMutex);
        m_lastWrite = std::chrono::steady_clock::now();
    }
    callKeeper();
}

std::unique_ptr<SQLiteDatabase> EntryStore::openReadOnly() {
    if (m_path.isEmpty())
        return nullptr;
    return std::make_unique<SQLiteDatabase>(m_path, SQLiteDatabase::Access::readOnly);
}

std::unique_ptr<EntryStore::Reader> EntryStore::reader() {
    // Inside this thread's own transaction another connection would not see its changes.
    return std::unique_ptr<Reader>(
        new Reader(*this, m_mutex.isHeldHere() ? nullptr : openReadOnly()));
}

} // namespace vok
