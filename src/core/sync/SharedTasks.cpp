/*
 * Turns a computer's task list into the bytes of its shared file and back.
 */
#include "sync/SharedTasks.h"

#include "support/JsonRead.h"
#include "sync/StudioRecord.h"

namespace vok {

QByteArray SharedTasks::encoded() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("version"), JsonValue(version));
    object.insert(QStringLiteral("machineId"), machineId);
    object.insert(QStringLiteral("list"), list.toJson(DateCoding::iso8601));
    return StudioRecord::encode(object);
}

SharedTasks SharedTasks::decode(const QByteArray& data) {
    const QJsonObject object = parseJsonObject(data);
    SharedTasks tasks;
    // Taken as found, not compared with currentVersion.
    tasks.version = requiredInt(object, "version");
    tasks.machineId = requiredString(object, "machineId");
    // Must name the same date coding as encoded(), or dates written there would not be read back
    // here.
    tasks.list = TaskList::fromJson(requiredObject(object, "list"), DateCoding::iso8601);
    return tasks;
}

} // namespace vok
