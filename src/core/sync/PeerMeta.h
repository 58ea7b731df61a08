#pragma once

#include "support/Instant.h"

#include <QByteArray>
#include <QString>

namespace vok {

// A computer's record "meta.json" in its folder under the studio folder's "peers".
struct PeerMeta {
    qint64 version = 1;
    QString machineId;
    QString machineName;
    Instant writtenAt = 0;
    qint64 projectCount = 0;
    qint64 shardCount = 64;

    bool operator==(const PeerMeta&) const = default;

    // The studio folder's JSON: pretty, keys sorted, "/" escaped, whole-second UTC dates.
    QByteArray encoded() const;
    // All six keys required. Throws DecodingError.
    static PeerMeta decode(const QByteArray& data);
};

} // namespace vok
