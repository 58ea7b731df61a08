#pragma once

#include "support/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt texts (internal linkage: other test files may have theirs).
static inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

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
