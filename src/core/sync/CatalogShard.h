#pragma once

#include "sync/SharedCatalog.h"
#include "sync/SharedProject.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vok {

// One bucket file "shard-xx.json" in a computer's folder: that computer's shared projects
// whose number falls in the bucket, in ascending order of number.
struct CatalogShard {
    long long version = SharedCatalog::currentVersion;
    QString machineId;
    long long shard = 0;
    QList<SharedProject> projects;

    bool operator==(const CatalogShard&) const = default;

    QByteArray encoded() const;
    // Every key required. Throws DecodingError.
    static CatalogShard decode(const QByteArray& data);
};

} // namespace vok
