#pragma once

#include "common/Records.h"
#include "support/Iso8601.h"

#include <QFile>
#include <QString>

#include <optional>

namespace vok::testing {

inline Instant at(const char* iso) {
    return *parseIso8601(QString::fromLatin1(iso));
}

// A session of project P24001, the one the export fixtures hold, given in ISO-8601 text; a null
// end leaves it open.
inline TimeEntry session(const char* id, const char* start, const char* end) {
    return test::session({.id = QString::fromLatin1(id),
                          .startedAt = at(start),
                          .endedAt = end ? std::optional(at(end)) : std::nullopt,
                          .projectSerial = QStringLiteral("P24001")});
}

inline QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(VOK_TEST_DATA "/export/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("missing fixture ") + name;
    return file.readAll();
}

} // namespace vok::testing
