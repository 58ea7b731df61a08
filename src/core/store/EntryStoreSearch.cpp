// Search, through the search index or a walk of the sessions newest first.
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

// Tells whether a text of a session holds a search's needle, as TimeEntry::matches tests it,
// straight from the text's UTF-8 bytes. ASCII texts, most of them, are tested in place; the
// verdict on any other text is kept for the rest of the search, since client, project and
// computer names repeat from session to session, but only for so many texts, so the memory a
// search holds does not grow with the books.
class TextTest {
public:
    explicit TextTest(const Search::Needle& needle)
        : m_needle(needle)
        , m_utf8(needle.folded.toUtf8())
        , m_isAscii(std::all_of(needle.folded.begin(), needle.folded.end(),
                                [](QChar c) { return c.unicode() < 0x80; })) {}

    bool holds(std::string_view text) {
        if (text.empty())
            return false; // an empty text holds no needle: TimeEntry::matches skips it
        m_lowered.resize(text.size());
        unsigned char seen = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            seen |= c;
            m_lowered[i] =
                static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
        }
        // Folding leaves ASCII as it is but for letter case.
        if ((seen & 0x80) == 0)
            return m_isAscii && std::string_view(m_lowered).find(std::string_view(
                                    m_utf8.constData(), static_cast<std::size_t>(m_utf8.size()))) !=
                                    std::string_view::npos;
        const QByteArray key(text.data(), static_cast<qsizetype>(text.size()));
        if (const auto known = m_verdicts.constFind(key); known != m_verdicts.constEnd())
            return *known;
        if (m_verdicts.size() >= kMostVerdicts)
            m_verdicts.clear();
        const bool verdict = foldedContains(QString::fromUtf8(key), m_needle.folded);
        m_verdicts.insert(key, verdict);
        return verdict;
    }

private:
    static constexpr qsizetype kMostVerdicts = 8192;

    const Search::Needle& m_needle;
    QByteArray m_utf8;
    bool m_isAscii;
    std::string m_lowered;
    QHash<QByteArray, bool> m_verdicts;
};

// Sessions are walked in blocks of this many rows, each block its own statement.
constexpr int kScanBlock = 2048;

// Walks the live sessions that started at or after `start` (any start when absent) newest
// first, equal starts in rowid order, testing each one's texts as they come and reading only
// the ones that hold the needle, a block of rows at a time: time and memory go with what is
// found, not with the size of the books. Matches are handed to `take` as they are found until
// it returns false; `blockRead` hears of each block read that more follow.
void scanMatching(SQLiteDatabase& db, const Search::Needle& needle, std::optional<Instant> start,
                  const std::function<bool(TimeEntry&&)>& take,
                  const std::function<void()>& blockRead) {
    // After the first block, the rows past the last one read: an earlier start, or the same
    // start and a later rowid.
    static const QString first =
        QStringLiteral("SELECT ") + kEntryColumns +
        QStringLiteral(
            ", rowid FROM entries WHERE deleted_at IS NULL AND started_at >= ?1 ORDER BY "
            "started_at DESC, rowid LIMIT ?2;");
    static const QString next =
        QStringLiteral("SELECT ") + kEntryColumns +
        QStringLiteral(", rowid FROM entries WHERE deleted_at IS NULL AND started_at >= ?1 AND "
                       "started_at <= ?3 AND (started_at < ?3 OR rowid > ?4) ORDER BY "
                       "started_at DESC, rowid LIMIT ?2;");
    static const QByteArray local = Project::localPrefix.toLatin1();
    const std::string_view localPrefix(local.constData(), static_cast<std::size_t>(local.size()));
    TextTest test(needle);
    EntryTexts texts;
    const double from = start ? *start : -std::numeric_limits<double>::infinity();
    std::optional<std::pair<Instant, std::int64_t>> last;
    bool more = true;
    while (more) {
        int rows = 0;
        bool taking = true;
        const auto visit = [&](const Row& row) {
            ++rows;
            last.emplace(row.real(2), row.integer(16));
            const std::string_view serial = row.utf8(6);
            // The number shows only once the project has one.
            const bool numbered =
                row.integer(10) == 0 && !serial.empty() && !serial.starts_with(localPrefix);
            const bool candidate = needle.isEmpty() || (numbered && test.holds(serial)) ||
                                   test.holds(row.utf8(8)) || test.holds(row.utf8(7)) ||
                                   test.holds(row.utf8(9)) || test.holds(row.utf8(1));
            if (!candidate)
                return true;
            TimeEntry entry = decode(row, &texts);
            // The session's own rule decides.
            if (entry.matches(needle))
                taking = take(std::move(entry));
            return taking;
        };
        if (last)
            db.forEachRow(next, {from, kScanBlock, last->first, last->second}, visit);
        else
            db.forEachRow(first, {from, kScanBlock}, visit);
        more = taking && rows == kScanBlock;
        if (more)
            blockRead();
    }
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

QList<TimeEntry> EntryStore::search(const QString& query, SearchRange range, Instant now, int limit,
                                    const SearchProgress& progress) {
    QList<TimeEntry> found;
    if (trimmed(query).isEmpty() || limit <= 0)
        return found;
    const std::optional<Instant> start = range.start(now, Calendar::current());
    const Search::Needle needle(query);
    readOnSearchSide([&](SQLiteDatabase& db) {
        found.clear();
        if (searchIndexed(db, needle, start, limit, found))
            return;
        // Needles too short for the index, and any while it is built.
        qsizetype reported = 0;
        scanMatching(
            db, needle, start,
            [&](TimeEntry&& entry) {
                found.append(std::move(entry));
                return found.size() < limit;
            },
            [&] {
                if (progress && found.size() > reported) {
                    reported = found.size();
                    progress(found);
                }
            });
    });
    return found;
}

void EntryStore::readOnSearchSide(const std::function<void(SQLiteDatabase&)>& read) {
    // One snapshot of the books for the whole read, unless it is part of a transaction or no
    // other connection can write them meanwhile.
    const auto inOneSnapshot = [&](SQLiteDatabase& db) {
        if (!sqlite3_get_autocommit(db.handle()) || m_path.isEmpty()) {
            read(db);
            return;
        }
        db.execute(QStringLiteral("BEGIN;"));
        const auto endRead = qScopeGuard([&] {
            try {
                db.execute(QStringLiteral("COMMIT;"));
            } catch (const std::exception&) {
                // Nothing was written: the snapshot ends with the connection at worst.
            }
        });
        read(db);
    };
    // A thread that holds the store's lock already (inside its own transaction, whose changes
    // only the store's connection sees) reads under it and never waits for the search lock:
    // the two locks are never taken the other way round.
    if (m_mutex.isHeldHere() || m_path.isEmpty()) {
        std::lock_guard lock(m_mutex);
        inOneSnapshot(m_database);
        return;
    }
    SQLiteDatabase::StatementHook hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_statementHook;
    }
    {
        std::lock_guard searchLock(m_searchMutex);
        if (!m_searcher && !m_noSearcher) {
            try {
                auto searcher = openReadOnly();
                // The sessions a search finds lie anywhere in the books, mostly one to a page,
                // and are read once. Through the store's cache they would push out the pages
                // other reads keep there, and fill it with fresh memory, each new page of which
                // costs more to map than the reading itself.
                searcher->execute(QStringLiteral("PRAGMA cache_size = -256;"));
                m_searcher = std::move(searcher);
            } catch (const std::exception&) {
                // Searches then read through the store's connection.
            }
            m_noSearcher = !m_searcher;
        }
        if (m_searcher) {
            m_searcher->setStatementHook(hook);
            inOneSnapshot(*m_searcher);
            return;
        }
    }
    std::lock_guard lock(m_mutex);
    inOneSnapshot(m_database);
}

} // namespace vok
