#pragma once

#include "model/TimeEntry.h"
#include "support/Iso8601.h"

#include <QFile>
#include <QString>

#include <optional>

namespace vok::testing {

inline Instant at(const char* iso) {
    return *parseIso8601(QString::fromLatin1(iso));
}

// A finished session with plain details; tests change what they look at.
inline TimeEntry session(const char* id, const char* start, const char* end) {
    TimeEntry e;
    e.id = QString::fromLatin1(id);
    e.machineName = QStringLiteral("Studio Mac");
    e.startedAt = at(start);
    if (end)
        e.endedAt = at(end);
    e.projectSerial = QStringLiteral("P24001");
    e.projectName = QStringLiteral("Website");
    e.clientName = QStringLiteral("Acme");
    e.createdAt = e.startedAt;
    e.updatedAt = e.endedAt.value_or(e.startedAt);
    return e;
}

inline QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(VOK_TEST_DATA "/export/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("missing fixture ") + name;
    return file.readAll();
}

} // namespace vok::testing
