#pragma once

#include "common/Records.h"
#include "store/SQLiteDatabase.h"

#include <QString>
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

} // namespace vok::test
