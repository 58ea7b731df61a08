#pragma once

#include "model/TimeEntry.h"
#include "store/SQLiteDatabase.h"

#include <QString>
#include <optional>

namespace vok::test {

// A canonical session id from a small number.
inline QString uuid(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// A finished session on project P-1 by default.
inline TimeEntry session(int n, Instant start, std::optional<Instant> end) {
    TimeEntry e;
    e.id = uuid(n);
    e.machineName = QStringLiteral("Studio Mac");
    e.startedAt = start;
    e.endedAt = end;
    e.projectSerial = QStringLiteral("P-1");
    e.projectName = QStringLiteral("Harbour");
    e.clientName = QStringLiteral("Acme");
    e.createdAt = start;
    e.updatedAt = start;
    return e;
}

// The single value of a one-row, one-column query, as text.
inline QString scalar(SQLiteDatabase& db, const QString& sql) {
    return db.query<QString>(sql, {}, [](const SQLiteDatabase::Row& r) { return r.text(0); })
        .value(0);
}

} // namespace vok::test
