#pragma once

#include "common/Records.h"
#include "model/Search.h"
#include "store/EntryStore.h"
#include "store/SQLiteDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>

#include <limits>
#include <optional>

namespace vok::test {

// Session uuid(n) of project P-1 "Harbour", last changed at its start.
inline TimeEntry session(int n, Instant start, std::optional<Instant> end) {
    return session({.id = uuid(n),
                    .startedAt = start,
                    .endedAt = end,
                    .projectName = QStringLiteral("Harbour"),
                    .updatedAt = start});
}

// The single value of a one-row, one-column query, as text.
inline QString scalar(SQLiteDatabase& db, const QString& sql) {
    return db.query<QString>(sql, {}, [](const SQLiteDatabase::Row& r) { return r.text(0); })
        .value(0);
}

// Runs SQL on a connection of SQLite alone, as the sqlite3 shell or a backup script would:
// none of Vok's functions are registered on it.
inline void runOutside(const QString& path, const QString& sql) {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(handle, 10'000);
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(handle);
}

// What a search must find, read without the search: the live sessions since `start`, newest
// first, that the session's own rule matches, through the store's reads (inside its own
// transaction, what that wrote too). For sessions of distinct starts.
inline QList<TimeEntry> foundByScan(EntryStore& store, const QString& query,
                                    std::optional<Instant> start, int limit) {
    const Search::Needle needle(query);
    QList<TimeEntry> found;
    for (const TimeEntry& e : store.recentEntries(std::numeric_limits<int>::max())) {
        if (found.size() >= limit)
            break;
        if ((!start || e.startedAt >= *start) && e.matches(needle))
            found.append(e);
    }
    return found;
}

} // namespace vok::test
