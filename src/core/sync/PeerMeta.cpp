/*
 * Writes and reads the small record that names a computer and gives its numbers of projects and
 * shards; both directions must keep the same six keys.
 */
#include "sync/PeerMeta.h"

#include "support/JsonRead.h"
#include "sync/StudioRecord.h"

namespace vok {

QByteArray PeerMeta::encoded() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("version"), JsonValue(static_cast<long long>(version)));
    object.insert(QStringLiteral("machineId"), machineId);
    object.insert(QStringLiteral("machineName"), machineName);
    object.insertDate(QStringLiteral("writtenAt"), writtenAt);
    object.insert(QStringLiteral("projectCount"), JsonValue(static_cast<long long>(projectCount)));
    object.insert(QStringLiteral("shardCount"), JsonValue(static_cast<long long>(shardCount)));
    return StudioRecord::encode(object);
}

PeerMeta PeerMeta::decode(const QByteArray& data) {
    const QJsonObject object = parseJsonObject(data);
    PeerMeta meta;
    // The version is taken as it stands: a record from a newer program decodes as long as the six
    // keys are there, and refusing it is up to the caller.
    meta.version = requiredInt(object, "version");
    meta.machineId = requiredString(object, "machineId");
    meta.machineName = requiredString(object, "machineName");
    meta.writtenAt = requiredDate(object, "writtenAt");
    meta.projectCount = requiredInt(object, "projectCount");
    meta.shardCount = requiredInt(object, "shardCount");
    return meta;
}

} // namespace vok
