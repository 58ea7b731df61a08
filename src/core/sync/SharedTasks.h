#pragma once

#include "model/TaskList.h"
#include "sync/SharedCatalog.h"

#include <QByteArray>
#include <QString>

namespace vok {

// A computer's task list, "tasks.json" in its folder; the list's date is ISO-8601 text here.
struct SharedTasks {
    long long version = SharedCatalog::currentVersion;
    QString machineId;
    TaskList list;

    bool operator==(const SharedTasks&) const = default;

    QByteArray encoded() const;
    // Every key required; the list itself decodes by its own rules. Throws DecodingError.
    static SharedTasks decode(const QByteArray& data);
};

} // namespace vok
