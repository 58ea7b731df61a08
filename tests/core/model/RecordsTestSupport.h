/*
 * Turns JSON text or a JsonValue into a QJsonObject, and a JsonValue into bytes. Text that does
 * not parse, or holds no object, gives an empty object.
 */
#pragma once

#include "common/Printers.h"
#include "support/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace vok::test {

inline QJsonObject objectOf(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

inline QJsonObject objectOf(const JsonValue& value) {
    return QJsonDocument::fromJson(toJson(value, JsonFormat{false, false, false})).object();
}

inline QByteArray compact(const JsonValue& value) {
    return toJson(value, JsonFormat{false, false, false});
}

} // namespace vok::test
