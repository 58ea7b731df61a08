// Sessions: writing, reading and long reads.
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
#include "store/TimesheetChanges.h"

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

// The live sessions that started in [from, to), counted on the index of live starts alone:
// the read that follows walks the same index pages, by then in the cache.
qsizetype liveStartsBetween(SQLiteDatabase& db, Instant from, Instant to) {
    qsizetype count = 0;
    db.forEachRow(QStringLiteral("SELECT count(*) FROM entries WHERE started_at >= ?1 AND "
                                 "started_at < ?2 AND deleted_at IS NULL;"),
                  {from, to}, [&](const Row& row) {
                      count = static_cast<qsizetype>(row.integer(0));
                      return false;
                  });
    return count;
}

// Reads the live sessions that started in [from, to) into the n entries from `out` on, newest
// first (rows stored in start order follow one another in the table, which SQLite then reaches
// by a step instead of a search from the root, so they are walked oldest first and placed
// from the back). Returns the number of rows read: with fewer than n, the first entries stay
// empty. Rows beyond n, when another connection added sessions since they were counted, go
// before the others in `more`, or are only counted.
qsizetype fillLiveEntries(SQLiteDatabase& db, EntryTexts& texts, Instant from, Instant to,
                          TimeEntry* out, qsizetype n, QList<TimeEntry>* more = nullptr) {
    qsizetype next = n;
    qsizetype read = 0;
    db.forEachRow(selectLiveEntries(" FROM entries WHERE started_at >= ?1 AND started_at < ?2 "
                                    "AND deleted_at IS NULL ORDER BY started_at ASC;"),
                  {from, to}, [&](const Row& row) {
                      ++read;
                      if (next > 0)
                          decodeInto(row, &texts, out[--next]);
                      else if (more)
                          more->prepend(decode(row, &texts));
                      return true;
                  });
    return read;
}

// Reads of at least this many rows are shared between two connections on two threads, in
// parts of the range that each takes as it comes free: a year of sessions then takes little
// more than half as long, however late the other thread starts. Shorter reads are not worth
// handing over.
constexpr qsizetype kSplitReadRows = 2000;
constexpr int kSplitReadParts = 8;

// The threads that help with long reads. They only ever read, so they wait on nothing, and
// they stay a while between reads, which keeps them quick to start.
QThreadPool& splitReaders() {
    static QThreadPool pool;
    return pool;
}

// The start of each day on which a live session started, newest first. The index of live
// starts is walked newest first without touching the rows. Going back in time, a start at or
// after the last day found lies on that day: the calendar is asked once per day, not once per
// session.
QList<Instant> trackedDaysIn(SQLiteDatabase& db, const Calendar& calendar) {
    QList<Instant> days;
    db.forEachRow(QStringLiteral("SELECT started_at FROM entries WHERE deleted_at IS NULL ORDER BY "
                                 "started_at DESC;"),
                  {}, [&](const Row& row) {
                      const Instant started = row.real(0);
                      if (!days.isEmpty() && started >= days.last())
                          return true;
                      const Instant day = calendar.startOfDay(started);
                      if (days.isEmpty() || days.last() != day)
                          days.append(day);
                      return true;
                  });
    return days;
}

QList<TimeEntry> entriesNeedingUploadIn(SQLiteDatabase& db) {
    return queryEntries(
        db, selectEntries(" FROM entries WHERE ended_at IS NOT NULL AND ((deleted_at IS NULL AND "
                          "(uploaded_at IS NULL OR updated_at > uploaded_at)) OR (deleted_at IS "
                          "NOT NULL AND uploaded_at IS NOT NULL)) ORDER BY started_at ASC;"));
}

const QString& saveSql() {
    static const QString sql =
        QStringLiteral("INSERT INTO entries (") + kEntryColumns +
        QStringLiteral(
            ") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16) ON CONFLICT(id) "
            "DO UPDATE SET machine_name = excluded.machine_name, "
            "started_at = excluded.started_at, ended_at = excluded.ended_at, "
            "paused_at = excluded.paused_at, paused_seconds = excluded.paused_seconds, "
            "project_serial = excluded.project_serial, project_name = excluded.project_name, "
            "client_name = excluded.client_name, note = excluded.note, "
            "is_internal = excluded.is_internal, uploaded_at = excluded.uploaded_at, "
            "updated_at = excluded.updated_at, deleted_at = excluded.deleted_at, "
            "task = excluded.task;");
    return sql;
}

QList<Value> rowValues(const TimeEntry& e, Instant savedAt) {
    return {e.id,
            e.machineName,
            e.startedAt,
            e.endedAt,
            e.pausedAt,
            e.pausedSeconds,
            e.projectSerial,
            e.projectName,
            e.clientName,
            e.note,
            Value::boolean(e.isInternal),
            e.uploadedAt,
            e.createdAt,
            savedAt,
            e.deletedAt,
            e.task};
}

void saveRow(SQLiteDatabase& db, const TimeEntry& e, Instant savedAt) {
    db.run(saveSql(), rowValues(e, savedAt));
}

// Sessions inserted many to a statement: each statement that writes the sessions runs the
// search index's trigger setup once, which costs more than a row.
constexpr qsizetype kRowsPerInsert = 64;

// Inserts `rows` sessions unless their id is taken, naming the ones inserted.
const QString& insertNewSql(qsizetype rows) {
    static const auto make = [](qsizetype count) -> QString {
        QString sql =
            QStringLiteral("INSERT INTO entries (") + kEntryColumns + QStringLiteral(") VALUES ");
        for (qsizetype row = 0; row < count; ++row) {
            sql += row == 0 ? QStringLiteral("(") : QStringLiteral(",(");
            for (int column = 1; column <= 16; ++column)
                sql += (column == 1 ? QStringLiteral("?") : QStringLiteral(",?")) +
                       QString::number(row * 16 + column);
            sql += u')';
        }
        return sql + QStringLiteral(" ON CONFLICT(id) DO NOTHING RETURNING id;");
    };
    static const QString many = make(kRowsPerInsert);
    static const QString one = make(1);
    return rows == kRowsPerInsert ? many : one;
}

// Looks up ids many to a statement; a short last batch repeats its last id.
constexpr qsizetype kIdsPerLookup = 256;

} // namespace

// --- Sessions ---

void EntryStore::save(const TimeEntry& entry) {
    std::lock_guard lock(m_mutex);
    write([&] { saveRow(m_database, entry, Clock::now()); });
}

void EntryStore::saveAll(const QList<TimeEntry>& entries) {
    std::lock_guard lock(m_mutex);
    if (entries.isEmpty())
        return;
    const Instant now = Clock::now();
    write([&] {
        for (const TimeEntry& entry : entries)
            saveRow(m_database, entry, now);
    });
}

QSet<QString> EntryStore::insertNew(const QList<TimeEntry>& entries) {
    std::lock_guard lock(m_mutex);
    QSet<QString> inserted;
    if (entries.isEmpty())
        return inserted;
    const Instant now = Clock::now();
    write([&] {
        const auto insert = [&](qsizetype from, qsizetype rows) {
            QList<Value> values;
            values.reserve(16 * rows);
            for (qsizetype i = from; i < from + rows; ++i)
                values.append(rowValues(entries[i], now));
            m_database.forEachRow(insertNewSql(rows), values, [&](const Row& row) {
                inserted.insert(row.text(0));
                return true;
            });
        };
        qsizetype from = 0;
        for (; from + kRowsPerInsert <= entries.size(); from += kRowsPerInsert)
            insert(from, kRowsPerInsert);
        for (; from < entries.size(); ++from)
            insert(from, 1);
        // A session that comes back (from an archive of these books) may still be listed on
        // sheets of another period than it starts in now, and its note names only its start:
        // no studio folder's sheets are known to hold what the books make any more.
        if (!inserted.isEmpty() && timesheetWatch() != TimesheetWatch::off) {
            setTimesheetWatch(TimesheetWatch::unchecked);
            m_database.run(QStringLiteral("DELETE FROM meta WHERE key = ?1;"), {kNotesFolderKey});
        }
    });
    return inserted;
}

void EntryStore::deleteEntry(const QString& id) {
    std::lock_guard lock(m_mutex);
    write([&] {
        m_database.run(
            QStringLiteral("UPDATE entries SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2;"),
            {Clock::now(), id});
    });
}

void EntryStore::purge(const QString& id) {
    std::lock_guard lock(m_mutex);
    write([&] { m_database.run(QStringLiteral("DELETE FROM entries WHERE id = ?1;"), {id}); });
}

void EntryStore::restore(const QString& id) {
    std::lock_guard lock(m_mutex);
    write([&] {
        m_database.run(
            QStringLiteral("UPDATE entries SET deleted_at = NULL, updated_at = ?1 WHERE id = ?2;"),
            {Clock::now(), id});
    });
}

QList<TimeEntry> EntryStore::deletedEntries(int limit) {
    std::lock_guard lock(m_mutex);
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE deleted_at IS NOT NULL ORDER BY "
                                      "deleted_at DESC, rowid ASC LIMIT ?1;"),
                        {limit});
}

EntryStore::DeletedTally EntryStore::deletedTally(int skipped) {
    std::lock_guard lock(m_mutex);
    // TimeEntry::restored() and then TimeEntry::duration, term for term and in the list's
    // order, so the sum comes out as adding up the read sessions would: an open session ends
    // where its pause began, else where it was deleted, and keeps no open pause.
    DeletedTally tally;
    m_database.forEachRow(
        QStringLiteral("SELECT count(*), total(max(0.0, e - started_at - (paused_seconds + "
                       "CASE WHEN p IS NULL THEN 0.0 ELSE max(0.0, e - p) END))) "
                       "FROM (SELECT started_at, paused_seconds, "
                       "CASE WHEN ended_at IS NOT NULL THEN ended_at "
                       "WHEN paused_at IS NOT NULL THEN max(paused_at, started_at) "
                       "ELSE max(deleted_at, started_at) END AS e, "
                       "CASE WHEN ended_at IS NOT NULL THEN paused_at END AS p "
                       "FROM entries WHERE deleted_at IS NOT NULL "
                       "ORDER BY deleted_at DESC, rowid ASC LIMIT -1 OFFSET ?1);"),
        {std::max(skipped, 0)}, [&](const Row& row) {
            tally.count = row.integer(0);
            tally.duration = row.real(1);
            return false;
        });
    return tally;
}

void EntryStore::purgeDeleted(Instant olderThan) {
    std::lock_guard lock(m_mutex);
    write([&] {
        m_database.run(
            QStringLiteral("DELETE FROM entries WHERE deleted_at IS NOT NULL AND deleted_at < ?1;"),
            {olderThan});
    });
}

std::optional<TimeEntry> EntryStore::entry(const QString& id) {
    std::lock_guard lock(m_mutex);
    return firstEntry(m_database,
                      selectEntries(" FROM entries WHERE id = ?1 AND deleted_at IS NULL;"), {id});
}

std::optional<TimeEntry> EntryStore::storedEntry(const QString& id) {
    std::lock_guard lock(m_mutex);
    return firstEntry(m_database, selectEntries(" FROM entries WHERE id = ?1;"), {id});
}

std::optional<TimeEntry> EntryStore::openEntry() {
    std::lock_guard lock(m_mutex);
    return firstEntry(m_database, selectEntries(" FROM entries WHERE ended_at IS NULL AND "
                                                "deleted_at IS NULL ORDER BY started_at DESC "
                                                "LIMIT 1;"));
}

QList<TimeEntry> EntryStore::recentEntries(int limit) {
    std::lock_guard lock(m_mutex);
    // A limit that takes in every live session reads them as a range does, the long read
    // shared between two connections.
    if (limit >= kSplitReadRows && sqlite3_get_autocommit(m_database.handle())) {
        // The range is found by short walks down the index of live starts: counting every
        // live session would walk all of it, a million entries in large books.
        const auto start = [&](const char* sql, const QList<SQLiteDatabase::Value>& parameters) {
            std::optional<Instant> found;
            m_database.forEachRow(QString::fromLatin1(sql), parameters, [&](const Row& row) {
                found = row.optionalReal(0);
                return false;
            });
            return found;
        };
        const std::optional<Instant> last =
            start("SELECT max(started_at) FROM entries WHERE deleted_at IS NULL;", {});
        // The newest sessions from the limit's oldest start on are a range, cut to the limit
        // after the read (a start shared at the edge reads a few more); with no more sessions
        // than the limit, all of them are.
        std::optional<Instant> from = start("SELECT started_at FROM entries WHERE deleted_at IS "
                                            "NULL ORDER BY started_at DESC LIMIT 1 OFFSET ?1;",
                                            {limit - 1});
        if (!from)
            from = start("SELECT min(started_at) FROM entries WHERE deleted_at IS NULL;", {});
        if (last && from) {
            const Instant to = std::nextafter(*last, std::numeric_limits<double>::infinity());
            QList<TimeEntry> found =
                readLiveRange(*from, to, liveStartsBetween(m_database, *from, to));
            // Sessions another connection added since the count may go past the limit.
            if (found.size() > limit)
                found.resize(limit);
            return found;
        }
    }
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE deleted_at IS NULL ORDER BY "
                                      "started_at DESC LIMIT ?1;"),
                        {limit});
}

void EntryStore::readLiveEntries(const std::function<void(const QList<TimeEntry>&)>& take) {
    static const QString sql =
        selectLiveEntries(" FROM entries WHERE deleted_at IS NULL ORDER BY started_at DESC;");
    // Inside this thread's own transaction another connection would not see its changes.
    std::unique_ptr<SQLiteDatabase> own = m_mutex.isHeldHere() ? nullptr : openReadOnly();
    QList<TimeEntry> all;
    if (!own) {
        std::lock_guard lock(m_mutex);
        all = queryEntries(m_database, sql);
    }
    if (!own) {
        if (!all.isEmpty())
            take(all);
        return;
    }
    // The texts shared within a part go with it, and the pages read stay few.
    constexpr qsizetype kPart = 4096;
    own->withSmallPageCache([&] {
        auto texts = std::make_unique<EntryTexts>();
        QList<TimeEntry> part;
        part.reserve(kPart);
        own->forEachRow(sql, {}, [&](const Row& row) {
            part.append(decode(row, texts.get()));
            if (part.size() == kPart) {
                take(part);
                part.clear();
                texts = std::make_unique<EntryTexts>();
            }
            return true;
        });
        if (!part.isEmpty())
            take(part);
    });
}

QHash<QString, EntryStore::ProjectTally> EntryStore::projectTallies(int limit, Instant now) {
    QHash<QString, ProjectTally> tallies;
    // A long read: through the search side's connection, so a write does not wait for it.
    readOnSearchSide([&](SQLiteDatabase& db) {
        tallies.clear();
        TextInterner serials;
        // The order and limit of recentEntries(), so the same sessions add up in the same
        // order.
        db.forEachRow(QStringLiteral(
                          "SELECT project_serial, started_at, ended_at, paused_at, paused_seconds, "
                          "is_internal FROM entries WHERE deleted_at IS NULL ORDER BY started_at "
                          "DESC LIMIT ?1;"),
                      {limit}, [&](const Row& row) {
                          if (row.integer(5) != 0)
                              return true;
                          TimeEntry span;
                          span.startedAt = row.real(1);
                          span.endedAt = row.optionalReal(2);
                          span.pausedAt = row.optionalReal(3);
                          span.pausedSeconds = row.real(4);
                          ProjectTally& tally = tallies[serials.text(row.utf8(0))];
                          tally.sessions += 1;
                          tally.total += span.duration(now);
                          if (!tally.lastStarted || span.startedAt >= *tally.lastStarted)
                              tally.lastStarted = span.startedAt;
                          return true;
                      });
    });
    return tallies;
}

QList<Instant> EntryStore::trackedDays(const Calendar& calendar) {
    std::lock_guard lock(m_mutex);
    return trackedDaysIn(m_database, calendar);
}

QList<Instant> EntryStore::Reader::trackedDays(const Calendar& calendar) {
    return read([&](SQLiteDatabase& db) { return trackedDaysIn(db, calendar); });
}

QList<TimeEntry> EntryStore::entries(Instant day, const Calendar& calendar) {
    std::lock_guard lock(m_mutex);
    const Instant from = calendar.startOfDay(day);
    const Instant to = calendar.addingDays(from, 1);
    return queryEntries(
        m_database,
        selectLiveEntries(" FROM entries WHERE started_at >= ?1 AND started_at < ?2 "
                          "AND deleted_at IS NULL ORDER BY started_at ASC;"),
        {from, to});
}

QList<TimeEntry> EntryStore::entries(Instant from, Instant to) {
    std::lock_guard lock(m_mutex);
    return readLiveRange(from, to, liveStartsBetween(m_database, from, to));
}

QList<TimeEntry> EntryStore::readLiveRange(Instant from, Instant to, qsizetype counted) {
    // Inside a transaction the other connection would not see its changes.
    const bool inTransaction = !sqlite3_get_autocommit(m_database.handle());
    if (counted >= kSplitReadRows && !inTransaction && openReader()) {
        if (std::optional<QList<TimeEntry>> found = splitRead(from, to, counted))
            return *std::move(found);
    }
    QList<TimeEntry> found(counted);
    EntryTexts texts;
    const qsizetype read =
        fillLiveEntries(m_database, texts, from, to, found.data(), counted, &found);
    // Another connection may commit between the count and the read: rows beyond the count
    // went before the others, and fewer rows left the first entries empty.
    found.remove(0, std::max<qsizetype>(0, counted - read));
    return found;
}

bool EntryStore::openReader() {
    if (!m_reader && !m_noReader) {
        try {
            m_reader = openReadOnly();
        } catch (const std::exception&) {
            // Long reads then stay on the one connection.
        }
        m_noReader = !m_reader;
    }
    return m_reader != nullptr;
}

std::optional<QList<TimeEntry>> EntryStore::splitRead(Instant from, Instant to, qsizetype counted) {
    // A commit by another connection after this shows in the version; one since the count, in
    // the parts' rows, which then do not fill the list exactly.
    const std::int64_t version = m_database.dataVersion();
    // The list holds the newest first: this thread takes parts from the oldest end and places
    // them from the back of the list, the other from the newest end and places them from the
    // front. Each counts a part as it takes it, so neither waits for the other to start.
    struct Part {
        Instant from, to;
        qsizetype count = 0, read = -1;
    };
    std::array<Part, kSplitReadParts> parts;
    for (int k = 0; k < kSplitReadParts; ++k) {
        parts[size_t(k)].from = k == 0 ? from : from + (to - from) * k / kSplitReadParts;
        parts[size_t(k)].to =
            k == kSplitReadParts - 1 ? to : from + (to - from) * (k + 1) / kSplitReadParts;
    }
    QList<TimeEntry> found(counted);
    TimeEntry* entries = found.data();
    std::mutex placing;
    int oldest = 0, newest = kSplitReadParts - 1; // the parts not taken yet
    qsizetype front = 0, back = counted;          // the entries not placed yet
    bool overfilled = false;
    const auto readParts = [&](SQLiteDatabase& db, bool fromNewest) {
        EntryTexts texts;
        for (;;) {
            int k = 0;
            {
                std::lock_guard lock(placing);
                if (overfilled || oldest > newest)
                    return;
                k = fromNewest ? newest-- : oldest++;
            }
            Part& part = parts[size_t(k)];
            part.count = liveStartsBetween(db, part.from, part.to);
            qsizetype at = 0;
            {
                std::lock_guard lock(placing);
                // Parts that outnumber the count would overwrite each other's entries.
                if (part.count > back - front) {
                    overfilled = true;
                    return;
                }
                at = fromNewest ? std::exchange(front, front + part.count) : back -= part.count;
            }
            part.read = fillLiveEntries(db, texts, part.from, part.to, entries + at, part.count);
        }
    };
    std::promise<void> helped;
    std::future<void> helpDone = helped.get_future();
    SQLiteDatabase& reader = *m_reader;
    splitReaders().start([&] {
        try {
            readParts(reader, true);
            helped.set_value();
        } catch (...) {
            helped.set_exception(std::current_exception());
        }
    });
    // The other thread writes into the list until it is done, whatever happens here.
    const auto waitForIt = qScopeGuard([&] {
        if (helpDone.valid())
            helpDone.wait();
    });
    readParts(m_database, false);
    helpDone.get();
    // A commit by another connection since the count may have reached one part and not
    // another: the one connection's read then tells what the books hold.
    if (overfilled || front != back)
        return std::nullopt;
    for (const Part& part : parts)
        if (part.read != part.count)
            return std::nullopt;
    if (m_database.dataVersion() != version)
        return std::nullopt;
    return found;
}

bool EntryStore::hasFinishedEntries() {
    std::lock_guard lock(m_mutex);
    return anyRow(m_database, QStringLiteral("SELECT 1 FROM entries WHERE deleted_at IS NULL AND "
                                             "ended_at IS NOT NULL LIMIT 1;"));
}

QList<TimeEntry> EntryStore::entriesNotUploaded() {
    std::lock_guard lock(m_mutex);
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE ended_at IS NOT NULL AND deleted_at IS "
                                      "NULL AND uploaded_at IS NULL ORDER BY started_at ASC;"));
}

QList<TimeEntry> EntryStore::entriesNeedingUpload() {
    std::lock_guard lock(m_mutex);
    return entriesNeedingUploadIn(m_database);
}

QList<TimeEntry> EntryStore::Reader::entriesNeedingUpload() {
    return read([](SQLiteDatabase& db) { return entriesNeedingUploadIn(db); });
}

void EntryStore::clearUploaded(const QStringList& ids) {
    std::lock_guard lock(m_mutex);
    if (ids.isEmpty())
        return;
    write([&] {
        for (const QString& id : ids)
            m_database.run(QStringLiteral("UPDATE entries SET uploaded_at = NULL WHERE id = ?1;"),
                           {id});
    });
}

QList<TimeEntry> EntryStore::deletedEntries(Instant from, Instant to) {
    std::lock_guard lock(m_mutex);
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE deleted_at IS NOT NULL AND uploaded_at "
                                      "IS NOT NULL AND started_at >= ?1 AND started_at <= ?2;"),
                        {from, to});
}

void EntryStore::markUploaded(const QStringList& ids, Instant at) {
    std::lock_guard lock(m_mutex);
    if (ids.isEmpty())
        return;
    write([&] {
        for (const QString& id : ids)
            m_database.run(
                QStringLiteral(
                    "UPDATE entries SET uploaded_at = ?1, updated_at = ?1 WHERE id = ?2;"),
                {at, id});
    });
}

QStringList EntryStore::markUploadedIfUnchanged(const QList<TimeEntry>& entries, Instant at) {
    std::lock_guard lock(m_mutex);
    QStringList marked;
    if (entries.isEmpty())
        return marked;
    write([&] {
        for (const TimeEntry& entry : entries) {
            m_database.run(QStringLiteral("UPDATE entries SET uploaded_at = ?1, updated_at = ?1 "
                                          "WHERE id = ?2 AND updated_at = ?3;"),
                           {at, entry.id, entry.updatedAt});
            if (m_database.changes() > 0)
                marked.append(entry.id);
        }
    });
    return marked;
}

namespace {

const QString kWatchUnchecked = QStringLiteral("unchecked");
const QString kWatchChecked = QStringLiteral("checked");

} // namespace

EntryStore::TimesheetWatch EntryStore::timesheetWatch() {
    std::lock_guard lock(m_mutex);
    std::optional<QString> value;
    m_database.forEachRow(QStringLiteral("SELECT value FROM meta WHERE key = ?1;"),
                          {QString::fromLatin1(TimesheetChanges::metaKey)}, [&](const Row& row) {
                              value = row.text(0);
                              return false;
                          });
    if (!value)
        return TimesheetWatch::off;
    return *value == kWatchChecked ? TimesheetWatch::checked : TimesheetWatch::unchecked;
}

void EntryStore::setTimesheetWatch(TimesheetWatch watch) {
    std::lock_guard lock(m_mutex);
    const QString key = QLatin1String(TimesheetChanges::metaKey);
    write([&] {
        if (watch == TimesheetWatch::off) {
            m_database.run(QStringLiteral("DELETE FROM meta WHERE key IN (?1, ?2);"),
                           {key, kNotesFolderKey});
            m_database.run(QStringLiteral("DELETE FROM timesheet_changes;"));
            return;
        }
        m_database.run(QStringLiteral("INSERT INTO meta (key, value) VALUES (?1, ?2) ON "
                                      "CONFLICT(key) DO UPDATE SET value = excluded.value;"),
                       {key, watch == TimesheetWatch::checked ? kWatchChecked : kWatchUnchecked});
    });
}

namespace {

EntryStore::TimesheetNotes timesheetNotesIn(SQLiteDatabase& db) {
    // One statement, so the starts and the number they go up to are of one moment.
    EntryStore::TimesheetNotes notes;
    QSet<Instant> seen;
    db.forEachRow(QStringLiteral("SELECT seq, started_at FROM timesheet_changes;"), {},
                  [&](const Row& row) {
                      notes.upTo = std::max(notes.upTo, row.integer(0));
                      const Instant start = row.real(1);
                      if (!seen.contains(start)) {
                          seen.insert(start);
                          notes.starts.append(start);
                      }
                      return true;
                  });
    std::sort(notes.starts.begin(), notes.starts.end());
    return notes;
}

} // namespace

EntryStore::TimesheetNotes EntryStore::timesheetNotes() {
    std::lock_guard lock(m_mutex);
    return timesheetNotesIn(m_database);
}

EntryStore::TimesheetNotes EntryStore::Reader::timesheetNotes() {
    return read([](SQLiteDatabase& db) { return timesheetNotesIn(db); });
}

void EntryStore::forgetTimesheetNotes(const QString& folder, std::int64_t upTo) {
    forgetTimesheetNotes(folder, upTo, -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity());
}

void EntryStore::forgetTimesheetNotes(const QString& folder, std::int64_t upTo, Instant from,
                                      Instant to) {
    std::lock_guard lock(m_mutex);
    write([&] {
        m_database.run(QStringLiteral("DELETE FROM timesheet_changes WHERE seq <= ?1 AND "
                                      "started_at >= ?2 AND started_at < ?3 AND EXISTS (SELECT 1 "
                                      "FROM meta WHERE key = ?4 AND value = ?5);"),
                       {upTo, from, to, kNotesFolderKey, folder});
    });
}

QSet<QString> EntryStore::idsKnownToSheets(const QList<QString>& ids) {
    std::lock_guard lock(m_mutex);
    QSet<QString> known;
    for (const QString& id : ids) {
        m_database.forEachRow(
            QStringLiteral("SELECT 1 FROM entries WHERE id = ?1 UNION ALL "
                           "SELECT 1 FROM removed_sessions WHERE id = ?1 LIMIT 1;"),
            {id}, [&](const Row&) {
                known.insert(id);
                return false;
            });
    }
    return known;
}

QList<TimeEntry> EntryStore::overlaps(const TimeEntry& entry) {
    std::lock_guard lock(m_mutex);
    if (!entry.endedAt)
        return {};
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE id != ?1 AND deleted_at IS NULL AND "
                                      "ended_at IS NOT NULL AND started_at < ?3 AND ended_at > ?2 "
                                      "ORDER BY started_at ASC;"),
                        {entry.id, entry.startedAt, *entry.endedAt});
}

QList<TimeEntry> EntryStore::entriesChanged(Instant since, int limit) {
    std::lock_guard lock(m_mutex);
    return queryEntries(m_database,
                        selectEntries(" FROM entries WHERE updated_at > ?1 ORDER BY updated_at "
                                      "ASC LIMIT ?2;"),
                        {since, limit});
}

QSet<QString> EntryStore::storedIds(const QList<QString>& ids) {
    std::lock_guard lock(m_mutex);
    static const QString sql = []() -> QString {
        QString text = QStringLiteral("SELECT id FROM entries WHERE id IN (?1");
        for (qsizetype i = 2; i <= kIdsPerLookup; ++i)
            text += QStringLiteral(",?") + QString::number(i);
        return text + QStringLiteral(");");
    }();
    QSet<QString> found;
    QList<Value> batch;
    batch.reserve(kIdsPerLookup);
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerLookup) {
        batch.clear();
        for (qsizetype i = from; i < std::min(ids.size(), from + kIdsPerLookup); ++i)
            batch.append(ids[i]);
        while (batch.size() < kIdsPerLookup)
            batch.append(ids[std::min(ids.size(), from + kIdsPerLookup) - 1]);
        m_database.forEachRow(sql, batch, [&](const Row& row) {
            found.insert(row.text(0));
            return true;
        });
    }
    return found;
}

QSet<QString> EntryStore::allIds() {
    std::lock_guard lock(m_mutex);
    QSet<QString> ids;
    m_database.forEachRow(QStringLiteral("SELECT id FROM entries;"), {}, [&](const Row& row) {
        ids.insert(row.text(0));
        return true;
    });
    return ids;
}

} // namespace vok
