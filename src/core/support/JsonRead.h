#pragma once

#include "support/Error.h"
#include "support/Instant.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

namespace vok {

// Data that does not have the expected shape: a missing required key, a value of the wrong
// type, a number out of range, text that is not JSON. description() names the key.
class DecodingError : public Error {
public:
    using Error::Error;
};

// Parses bytes that must hold one JSON object (or array). Throws DecodingError otherwise.
QJsonObject parseJsonObject(const QByteArray& bytes);
QJsonArray parseJsonArray(const QByteArray& bytes);

// Strict readers of one member. `required...` throws DecodingError when the key is missing,
// null or of the wrong type; `optional...` returns nothing when the key is missing or null and
// throws when it holds a wrong type. Numbers must be finite; integers must be whole numbers
// within [min, max].
QString requiredString(const QJsonObject& object, QAnyStringView key);
double requiredDouble(const QJsonObject& object, QAnyStringView key);
bool requiredBool(const QJsonObject& object, QAnyStringView key);
long long requiredInt(const QJsonObject& object, QAnyStringView key,
                      long long min = std::numeric_limits<long long>::min(),
                      long long max = std::numeric_limits<long long>::max());
QJsonArray requiredArray(const QJsonObject& object, QAnyStringView key);
QJsonObject requiredObject(const QJsonObject& object, QAnyStringView key);
// An array whose every element is text.
QStringList requiredStringList(const QJsonObject& object, QAnyStringView key);
// Internet date-time text (parseIso8601).
Instant requiredDate(const QJsonObject& object, QAnyStringView key);
// A UUID text in either case, returned in canonical upper-case form.
QString requiredUuid(const QJsonObject& object, QAnyStringView key);

std::optional<QString> optionalString(const QJsonObject& object, QAnyStringView key);
std::optional<double> optionalDouble(const QJsonObject& object, QAnyStringView key);
std::optional<bool> optionalBool(const QJsonObject& object, QAnyStringView key);
std::optional<long long> optionalInt(const QJsonObject& object, QAnyStringView key,
                                     long long min = std::numeric_limits<long long>::min(),
                                     long long max = std::numeric_limits<long long>::max());
std::optional<QJsonArray> optionalArray(const QJsonObject& object, QAnyStringView key);
std::optional<QJsonObject> optionalObject(const QJsonObject& object, QAnyStringView key);
std::optional<QStringList> optionalStringList(const QJsonObject& object, QAnyStringView key);
std::optional<Instant> optionalDate(const QJsonObject& object, QAnyStringView key);
std::optional<QString> optionalUuid(const QJsonObject& object, QAnyStringView key);

// Strict readers of one value (an array element, say); `what` names it in the error sentence,
// e.g. "entries[3]".
QString stringValue(const QJsonValue& value, QAnyStringView what);
double doubleValue(const QJsonValue& value, QAnyStringView what);
bool boolValue(const QJsonValue& value, QAnyStringView what);
long long intValue(const QJsonValue& value, QAnyStringView what,
                   long long min = std::numeric_limits<long long>::min(),
                   long long max = std::numeric_limits<long long>::max());
QJsonArray arrayValue(const QJsonValue& value, QAnyStringView what);
QJsonObject objectValue(const QJsonValue& value, QAnyStringView what);
Instant dateValue(const QJsonValue& value, QAnyStringView what);

} // namespace vok
