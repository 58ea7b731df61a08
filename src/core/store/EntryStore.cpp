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
// sleeps of SQLite's own wait, which would overshoot the builder's pause.
void retryEachMillisecond(SQLiteDatabase& db) {
    sqlite3_busy_handler(
        db.handle(),
        [](void*, int tries) {
            if (tries >= 3000)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        },
        nullptr);
}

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
    retryEachMillisecond(m_database);
    const char* name = sqlite3_db_filename(m_database.handle(), "main");
    m_path = name ? QString::fromUtf8(name) : QString();
    migrate(m_database);
    const bool inMemory = filePath().isEmpty();
    if (inMemory) {
        while (buildSearchIndexStep(std::numeric_limits<int>::max())) {
        }
    } else if (indexBuild == IndexBuild::inBackground) {
        startSearchIndexBuild();
    }
}

EntryStore::~EntryStore() {
    {
        std::lock_guard closing(m_closingMutex);
        m_closing = true;
    }
    m_closingChanged.notify_all();
    if (m_indexBuilder.joinable())
        m_indexBuilder.join();
}

bool EntryStore::isSearchIndexReady() {
    std::lock_guard lock(m_mutex);
    return SearchIndex::isReady(m_database);
}

bool EntryStore::buildSearchIndexStep(int rows) {
    std::lock_guard lock(m_mutex);
    bool more = false;
    write([&] { more = SearchIndex::buildStep(m_database, rows); });
    return more;
}

void EntryStore::startSearchIndexBuild() {
    std::lock_guard lock(m_mutex);
    const QString path = filePath();
    if (m_indexBuilder.joinable() || path.isEmpty() || !SearchIndex::isBuilding(m_database))
        return;
    m_indexBuilder = std::thread([this, path] { buildSearchIndexInBackground(path); });
}

void EntryStore::buildSearchIndexInBackground(const QString& path) {
    // Pauses for `time` unless the store closes meanwhile; returns whether it closes.
    const auto pauseClosing = [this](std::chrono::duration<double, std::milli> time) {
        std::unique_lock closing(m_closingMutex);
        return m_closingChanged.wait_for(closing, time, [this] { return m_closing; });
    };
    try {
        // Through a connection of its own, the build never holds the store's lock: SQLite's
        // own lock keeps a step and a write apart, and a write waits for one step at most.
        SQLiteDatabase builder(path);
        retryEachMillisecond(builder);
        // The index is made again from the sessions should a power cut lose its last steps,
        // and the cursor goes in the same transaction: no step waits for the disk's flush.
        builder.execute(QStringLiteral("PRAGMA synchronous = NORMAL;\nPRAGMA cache_size = -2048;"));
        int rows = kIndexFirstStepRows;
        int failures = 0;
        for (bool more = true; more;) {
            {
                // Taken at every step, so that a hook set meanwhile hears the next one.
                std::lock_guard lock(m_mutex);
                builder.setStatementHook(m_statementHook);
            }
            // Timed from when the step holds the books, not while it waits for a write.
            std::chrono::steady_clock::time_point begun;
            try {
                builder.transaction([&] {
                    begun = std::chrono::steady_clock::now();
                    more = SearchIndex::buildStep(builder, rows);
                });
                failures = 0;
            } catch (const SQLiteDatabase::Error&) {
                // The books busy for long (a large import, say): tried again a little later,
                // but not for ever.
                if (++failures >= 10)
                    throw;
                if (pauseClosing(std::chrono::seconds(1)))
                    return;
                continue;
            }
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - begun;
            // The log the steps wrote goes into the file here, off the store's lock, so that
            // no save on the main thread finds it grown past SQLite's bound and copies it.
            builder.execute(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"));
            // As many rows next time as fill the step's time, changing by at most half or
            // double at once so that one slow step does not throw it off.
            const double ratio = std::clamp(kIndexStepMs / std::max(took.count(), 0.1), 0.5, 2.0);
            rows =
                std::clamp(static_cast<int>(rows * ratio), kIndexLeastStepRows, kIndexMostStepRows);
            // A pause as long as the step: a write waiting on SQLite's lock gets in.
            if (more && pauseClosing(took))
                return;
        }
    } catch (const std::exception&) {
        // Searches go on walking the sessions; the next opening goes on from here.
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
    return Version{m_database.dataVersion(), m_database.totalChanges()};
}

std::unique_ptr<EntryStore> EntryStore::inMemory() {
    return std::make_unique<EntryStore>(QStringLiteral(":memory:"));
}

void EntryStore::transaction(const std::function<void()>& work) {
    std::lock_guard lock(m_mutex);
    write(work);
}

void EntryStore::write(const std::function<void()>& work) {
    if (!sqlite3_get_autocommit(m_database.handle())) {
        m_database.savepoint(work);
        return;
    }
    // The search index takes in what the triggers noted in one pass, in the same transaction.
    m_database.transaction([&] {
        work();
        SearchIndex::fold(m_database);
    });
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
