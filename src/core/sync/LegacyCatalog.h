#pragma once

#include "support/Instant.h"
#include "sync/SharedCatalog.h"
#include "sync/SharedProject.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vok {

// The older single-file form of a computer's whole shared project list, "<machine id>.json"
// beside its folder; still written so older programs keep reading the studio.
struct LegacyCatalog {
    long long version = SharedCatalog::currentVersion;
    QString machineId;
    QString machineName;
    Instant writtenAt = 0;
    QList<SharedProject> projects;

    bool operator==(const LegacyCatalog&) const = default;

    QByteArray encoded() const;
    // Every key required. Throws DecodingError.
    static LegacyCatalog decode(const QByteArray& data);
};

} // namespace vok
