#pragma once

#include "model/Project.h"
#include "support/Instant.h"
#include "support/JsonWriter.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vok {

// One project as the studio folder holds it, inside the "projects" array of a shard or an
// older single file.
struct SharedProject {
    QString number;
    QString name;
    QString client;
    bool isActive = true;
    Instant updatedAt = 0;
    Instant createdAt = Project::unknownCreation;

    SharedProject() = default;
    explicit SharedProject(const Project& project);
    SharedProject(QString number, QString name, QString client, bool isActive, Instant updatedAt,
                  Instant createdAt);

    Project project() const;

    // Texts compare by canonical equivalence, dates exactly.
    bool operator==(const SharedProject& other) const;

    JsonValue toJson() const;
    // "number" and "name" required; a missing or null "client" is empty, "isActive" true,
    // "updatedAt" the current time and "createdAt" 1970-01-01. Throws DecodingError.
    static SharedProject fromJson(const QJsonObject& object);

    static JsonValue toJson(const QList<SharedProject>& projects);
    static QList<SharedProject> listFromJson(const QJsonArray& array);
};

} // namespace vok
