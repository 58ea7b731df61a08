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
#include <cmath>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vok {

using namespace entry_rows;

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
    migrate(m_database);
    const bool inMemory = filePath().isEmpty();
    if (inMemory) {
        while (buildSearchIndexStep(std::numeric_limits<int>::max())) {
        }
    } else if (indexBuild == IndexBuild::inBackground && SearchIndex::isBuilding(m_database)) {
        m_indexBuilder = std::thread([this] { buildSearchIndexInBackground(); });
    }
}

EntryStore::~EntryStore() {
    m_closing = true;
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

void EntryStore::buildSearchIndexInBackground() {
    try {
        while (!m_closing && buildSearchIndexStep(kIndexStepRows))
            std::this_thread::yield(); // a waiting write goes first
    } catch (const std::exception&) {
        // Searches go on reading every session; the next opening goes on from here.
    }
}

void EntryStore::setStatementHook(SQLiteDatabase::StatementHook hook) {
    std::lock_guard searchLock(m_searchMutex);
    std::lock_guard lock(m_mutex);
    m_statementHook = std::move(hook);
    m_database.setStatementHook(m_statementHook);
    if (m_searcher)
        m_searcher->setStatementHook(m_statementHook);
}

QString EntryStore::filePath() {
    std::lock_guard lock(m_mutex);
    const char* name = sqlite3_db_filename(m_database.handle(), "main");
    return name ? QString::fromUtf8(name) : QString();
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

} // namespace vok
