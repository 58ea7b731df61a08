// Search, through the search index or the folded texts held in memory.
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

namespace {

// Reads the live sessions with the given rowids, each with its place in the list; none
// when the list is empty.
void readLive(SQLiteDatabase& db, const std::vector<std::int64_t>& rowids, EntryTexts& texts,
              const std::function<void(std::size_t, TimeEntry&&)>& take) {
    if (rowids.empty())
        return;
    // Each rowid with its place, sorted to be found again as rows come.
    std::vector<std::pair<std::int64_t, std::size_t>> places;
    places.reserve(rowids.size());
    QString list;
    list.reserve(static_cast<qsizetype>(rowids.size()) * 8 + 2);
    list.append(u'[');
    for (std::size_t i = 0; i < rowids.size(); ++i) {
        places.emplace_back(rowids[i], i);
        if (i > 0)
            list.append(u',');
        list.append(QString::number(rowids[i]));
    }
    list.append(u']');
    std::sort(places.begin(), places.end());

    static const QString sql =
        QStringLiteral("SELECT ") + kEntryColumns +
        QStringLiteral(", rowid FROM entries WHERE rowid IN (SELECT value FROM json_each(?1)) "
                       "AND deleted_at IS NULL;");
    db.forEachRow(sql, {list}, [&](const Row& row) {
        const std::int64_t rowid = row.integer(16);
        const auto place = std::lower_bound(places.begin(), places.end(),
                                            std::pair<std::int64_t, std::size_t>(rowid, 0));
        if (place == places.end() || place->first != rowid)
            return true;
        TimeEntry entry = decode(row, &texts);
        // A rowid listed twice goes to each place.
        for (auto next = place + 1; next != places.end() && next->first == rowid; ++next)
            take(next->second, TimeEntry(entry));
        take(place->second, std::move(entry));
        return true;
    });
}

// Appends the live sessions with the given rowids that match, in the order of the rowids.
void appendMatching(SQLiteDatabase& db, const std::vector<std::int64_t>& rowids,
                    const Search::Needle& needle, EntryTexts& texts, QList<TimeEntry>& to) {
    std::vector<std::optional<TimeEntry>> read(rowids.size());
    readLive(db, rowids, texts,
             [&](std::size_t place, TimeEntry&& entry) { read[place] = std::move(entry); });
    for (std::optional<TimeEntry>& entry : read) {
        if (entry && entry->matches(needle))
            to.append(std::move(*entry));
    }
}

// Appends the live sessions that started at or after `start` and match, newest first (equal
// starts in rowid order, as the texts in memory hold them), until there are `limit`.
void appendMatchingSince(SQLiteDatabase& db, const Search::Needle& needle, Instant start, int limit,
                         QList<TimeEntry>& found) {
    static const QString sql =
        QStringLiteral("SELECT ") + kEntryColumns +
        QStringLiteral(" FROM entries WHERE deleted_at IS NULL AND started_at >= ?1 ORDER BY "
                       "started_at DESC;");
    EntryTexts texts;
    db.forEachRow(sql, {start}, [&](const Row& row) {
        TimeEntry entry = decode(row, &texts);
        if (entry.matches(needle))
            found.append(std::move(entry));
        return found.size() < limit;
    });
}

// A search through the search index: false, with nothing found, when the index cannot answer
// it.
bool searchIndexed(SQLiteDatabase& db, const Search::Needle& needle, std::optional<Instant> start,
                   int limit, QList<TimeEntry>& found) {
    const std::optional<QString> match = SearchIndex::query(needle.folded);
    bool changed = false;
    if (!match || !SearchIndex::answers(db, changed))
        return false;

    // The index names sessions by start, newest second first; those of one second and any
    // it names wrongly are put right by reading them. Once enough are found, the rest of
    // that second is read too, and nothing after it can come first.
    struct Hit {
        std::int64_t rowid;
        TimeEntry entry;
    };
    std::vector<Hit> hits;
    EntryTexts texts;
    // Rows changed since the last fold (by another program, say) are read as they are now;
    // they do not count towards the hits that end the walk below, which may pass them by.
    static const QString noted =
        QStringLiteral("SELECT ") + kEntryColumns +
        QStringLiteral(", rowid FROM entries WHERE rowid IN (SELECT row FROM "
                       "entry_search_changes) AND deleted_at IS NULL;");
    if (changed) {
        db.forEachRow(noted, {}, [&](const Row& row) {
            TimeEntry entry = decode(row, &texts);
            if ((!start || entry.startedAt >= *start) && entry.matches(needle))
                hits.push_back(Hit{row.integer(16), std::move(entry)});
            return true;
        });
    }
    const std::size_t notedHits = hits.size();
    std::vector<std::int64_t> keys;
    std::vector<std::int64_t> rowids;
    const auto readKeys = [&] {
        rowids.clear();
        for (const std::int64_t key : keys)
            rowids.push_back(SearchIndex::rowid(key));
        readLive(db, rowids, texts, [&](std::size_t place, TimeEntry&& entry) {
            if (SearchIndex::key(entry.startedAt, rowids[place]) == keys[place] &&
                (!start || entry.startedAt >= *start) && entry.matches(needle))
                hits.push_back(Hit{rowids[place], std::move(entry)});
        });
        keys.clear();
    };
    std::optional<std::int64_t> lastSecond;
    db.forEachRow(
        QStringLiteral("SELECT rowid FROM entry_search WHERE entry_search MATCH ?1 AND rowid >= "
                       "?2 ORDER BY rowid DESC;"),
        {*match, start ? SearchIndex::firstKey(*start) : std::int64_t(0)}, [&](const Row& row) {
            const std::int64_t key = row.integer(0);
            if (lastSecond && SearchIndex::second(key) < *lastSecond)
                return false;
            keys.push_back(key);
            const std::size_t indexedHits = hits.size() - notedHits;
            const auto wanted = std::max<std::size_t>(
                64, static_cast<std::size_t>(limit) - std::min<std::size_t>(indexedHits, limit));
            if (keys.size() >= wanted) {
                readKeys();
                if (!lastSecond && hits.size() - notedHits >= static_cast<std::size_t>(limit))
                    lastSecond = SearchIndex::second(key);
            }
            return true;
        });
    readKeys();

    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.entry.startedAt > b.entry.startedAt ||
               (a.entry.startedAt == b.entry.startedAt && a.rowid < b.rowid);
    });
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const Hit& a, const Hit& b) { return a.rowid == b.rowid; }),
               hits.end());
    found.reserve(std::min<qsizetype>(limit, static_cast<qsizetype>(hits.size())));
    for (Hit& hit : hits) {
        if (found.size() >= limit)
            break;
        found.append(std::move(hit.entry));
    }
    return true;
}

} // namespace

// --- Search ---

QList<TimeEntry> EntryStore::search(const QString& query, SearchRange range, Instant now,
                                    int limit) {
    QList<TimeEntry> found;
    if (trimmed(query).isEmpty() || limit <= 0)
        return found;
    const std::optional<Instant> start = range.start(now, Calendar::current());
    const Search::Needle needle(query);
    std::lock_guard searchLock(m_searchMutex);
    std::unique_lock lock(m_mutex);
    SQLiteDatabase* reader = searchReader();
    // With a connection of its own, a search holds no lock a write takes.
    if (reader)
        lock.unlock();
    // Inside a transaction the texts took in changes that may yet be undone.
    const auto forgetUncommitted = qScopeGuard([&] {
        if (!reader)
            m_searchTexts.invalidate();
    });
    SQLiteDatabase& db = reader ? *reader : m_database;
    if (searchIndexed(db, needle, start, limit, found))
        return found;

    // Short needles: the folded texts held in memory pick the sessions, which are then read whole
    // together: one statement for them all costs a fraction of one per session, each its own read
    // transaction. The session's own rule decides (a number shows only once the project has
    // one); should it turn one down, more are picked.
    if (reader)
        lock.lock();
    m_searchTexts.catchUp();
    if (reader)
        lock.unlock();
    // Before the texts are in memory, a range's own sessions are read on their own: the
    // default three months are a few percent of large books, and folding every session into
    // memory would cost seconds and keep tens of megabytes.
    if (start && m_searchTexts.readsEverything()) {
        appendMatchingSince(db, needle, *start, limit, found);
        return found;
    }
    EntryTexts texts;
    std::vector<std::int64_t> picked;
    m_searchTexts.forEachMatch(db, needle, start, [&](std::int64_t rowid) {
        picked.push_back(rowid);
        if (found.size() + static_cast<qsizetype>(picked.size()) < limit)
            return true;
        appendMatching(db, picked, needle, texts, found);
        picked.clear();
        return found.size() < limit;
    });
    appendMatching(db, picked, needle, texts, found);
    return found;
}

SQLiteDatabase* EntryStore::searchReader() {
    // Inside a transaction the other connection would not see its changes; in-memory books
    // have no other connection.
    const bool inTransaction = !sqlite3_get_autocommit(m_database.handle());
    if (!m_searcher && !m_noSearcher && !inTransaction) {
        const char* name = sqlite3_db_filename(m_database.handle(), "main");
        try {
            if (name && *name) {
                auto searcher = std::make_unique<SQLiteDatabase>(QString::fromUtf8(name));
                // The sessions a search finds lie anywhere in the books, mostly one to a page,
                // and are read once. Through the store's cache they would push out the pages
                // other reads keep there, and fill it with fresh memory, each new page of which
                // costs more to map than the reading itself.
                searcher->execute(QStringLiteral("PRAGMA cache_size = -256;"));
                searcher->setStatementHook(m_statementHook);
                m_searcher = std::move(searcher);
            }
        } catch (const std::exception&) {
            // Searches then read through the store's connection.
        }
        m_noSearcher = !m_searcher;
    }
    return inTransaction ? nullptr : m_searcher.get();
}

} // namespace vok
