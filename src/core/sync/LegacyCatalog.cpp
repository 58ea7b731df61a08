/*
 * Turns a computer's whole project list into one JSON record and back. Both directions name the
 * same five keys, so a key added to one has to be added to the other; the version is only carried,
 * which leaves it to the caller to refuse a newer record.
 */
#include "sync/LegacyCatalog.h"

#include "support/JsonRead.h"
#include "sync/StudioRecord.h"

namespace vok {

QByteArray LegacyCatalog::encoded() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("version"), JsonValue(version));
    object.insert(QStringLiteral("machineId"), machineId);
    object.insert(QStringLiteral("machineName"), machineName);
    object.insertDate(QStringLiteral("writtenAt"), writtenAt);
    object.insert(QStringLiteral("projects"), SharedProject::toJson(projects));
    return StudioRecord::encode(object);
}

LegacyCatalog LegacyCatalog::decode(const QByteArray& data) {
    const QJsonObject object = parseJsonObject(data);
    LegacyCatalog catalog;
    catalog.version = requiredInt(object, "version");
    catalog.machineId = requiredString(object, "machineId");
    catalog.machineName = requiredString(object, "machineName");
    catalog.writtenAt = requiredDate(object, "writtenAt");
    catalog.projects = SharedProject::listFromJson(requiredArray(object, "projects"));
    return catalog;
}

} // namespace vok
