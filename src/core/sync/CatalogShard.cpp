/*
 * Converts a catalog shard to JSON bytes and back. Both directions spell out the same four keys,
 * so a key renamed or added in one must change in the other too.
 */
#include "sync/CatalogShard.h"

#include "support/JsonRead.h"
#include "sync/StudioRecord.h"

namespace vok {

QByteArray CatalogShard::encoded() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("version"), JsonValue(version));
    object.insert(QStringLiteral("machineId"), machineId);
    object.insert(QStringLiteral("shard"), JsonValue(shard));
    object.insert(QStringLiteral("projects"), SharedProject::toJson(projects));
    return StudioRecord::encode(object);
}

CatalogShard CatalogShard::decode(const QByteArray& data) {
    const QJsonObject object = parseJsonObject(data);
    // The local shard is the whole record; its member of the same name is the integer stored under
    // "shard".
    CatalogShard shard;
    shard.version = requiredInt(object, "version");
    shard.machineId = requiredString(object, "machineId");
    shard.shard = requiredInt(object, "shard");
    shard.projects = SharedProject::listFromJson(requiredArray(object, "projects"));
    return shard;
}

} // namespace vok
