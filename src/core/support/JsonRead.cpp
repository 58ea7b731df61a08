/*
 * Reads JSON strictly and turns each mismatch into a DecodingError whose sentence names the value.
 * The parse functions make bytes into an object or array; the member readers then fetch a key
 * through requiredMember() or optionalMember() and pass its value to a reader for the type. Both
 * families share those type readers, so they differ only in what a missing or null key does.
 * Nothing is converted between types: the text "5" is not accepted as a number.
 */
#include "support/JsonRead.h"

#include "support/Iso8601.h"
#include "support/Uuid.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace vok {
namespace {

QString quoted(QAnyStringView name) {
    return u'“' + name.toString() + u'”';
}

// The problem completes the sentence, so it starts with a verb: The value of “name” is not text.
// Both parts go into one arg() call, so a "%2" inside a key is not taken for a placeholder. As
// this never returns, callers go on below it with a value that passed the check.
[[noreturn]] void fail(QAnyStringView what, const QString& problem) {
    throw DecodingError(QStringLiteral("The value of %1 %2.").arg(quoted(what), problem));
}

// The member's value, or an undefined value when it is missing or null.
QJsonValue member(const QJsonObject& object, QAnyStringView key) {
    const QJsonValue value = object.value(key.toString());
    // object.value() is already undefined for an absent key; turning null into the same leaves
    // callers a single test.
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

QJsonValue requiredMember(const QJsonObject& object, QAnyStringView key) {
    QJsonValue value = member(object, key);
    if (value.isUndefined())
        throw DecodingError(QStringLiteral("The value of %1 is missing.").arg(quoted(key)));
    return value;
}

QString uuidValue(const QJsonValue& value, QAnyStringView what) {
    // The type is checked first, so a number here is reported as not being text rather than as a
    // bad UUID.
    const auto uuid = canonicalUuid(stringValue(value, what));
    if (!uuid)
        fail(what, QStringLiteral("is not a valid UUID"));
    return *uuid;
}

QStringList stringListValue(const QJsonValue& value, QAnyStringView what) {
    const QJsonArray array = arrayValue(value, what);
    QStringList strings;
    strings.reserve(array.size());
    // Taken by value because the array's iterator does not point at stored QJsonValue objects.
    for (const QJsonValue element : array) {
        // One wrong element, null included, rejects the whole list; the error names the list and
        // not the position. An empty array gives an empty list.
        if (!element.isString())
            fail(what, QStringLiteral("is not a list of texts"));
        strings.append(element.toString());
    }
    return strings;
}

// The result type follows from what the reader returns; the QJsonValue() in the signature is never
// evaluated. A key that is present with a wrong type still throws, from inside the reader, so an
// empty result means missing or null and nothing else.
template <typename Reader>
auto optionalMember(const QJsonObject& object, QAnyStringView key, Reader read)
    -> std::optional<decltype(read(QJsonValue(), key))> {
    const QJsonValue value = member(object, key);
    if (value.isUndefined())
        return std::nullopt;
    return read(value, key);
}

// Accepts an object or an array at the top; the two callers check which one they got.
QJsonDocument parseDocument(const QByteArray& bytes) {
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(QStringLiteral("The data is not valid JSON (%1 at byte %2).")
                                .arg(error.errorString())
                                .arg(error.offset));
    return document;
}

} // namespace

QJsonObject parseJsonObject(const QByteArray& bytes) {
    const QJsonDocument document = parseDocument(bytes);
    if (!document.isObject())
        throw DecodingError(QStringLiteral("The data is not a JSON object."));
    return document.object();
}

QJsonArray parseJsonArray(const QByteArray& bytes) {
    const QJsonDocument document = parseDocument(bytes);
    if (!document.isArray())
        throw DecodingError(QStringLiteral("The data is not a JSON array."));
    return document.array();
}

QString stringValue(const QJsonValue& value, QAnyStringView what) {
    if (!value.isString())
        fail(what, QStringLiteral("is not text"));
    return value.toString();
}

double doubleValue(const QJsonValue& value, QAnyStringView what) {
    // isDouble() is also true for numbers held as integers, so 3 passes as well as 3.5.
    if (!value.isDouble())
        fail(what, QStringLiteral("is not a number"));
    const double d = value.toDouble();
    // Callers may compute with the result without testing for infinity or NaN.
    if (!std::isfinite(d))
        fail(what, QStringLiteral("is not a finite number"));
    return d;
}

bool boolValue(const QJsonValue& value, QAnyStringView what) {
    if (!value.isBool())
        fail(what, QStringLiteral("is not true or false"));
    return value.toBool();
}

long long intValue(const QJsonValue& value, QAnyStringView what, long long min, long long max) {
    // Run first for its errors about type and finiteness. Its result is used below only to choose
    // between two messages, since a double cannot hold every 64-bit integer.
    const double d = doubleValue(value, what);
    // Integers stored exactly (beyond the 2^53 limit of doubles) read as they are.
    const long long i = value.toInteger(0);
    // toInteger() returns its default when the number has no exact 64-bit integer. Asking with 0
    // and with 1 shows whether that happened: 7 gives 7 twice and a real 0 gives 0 twice, but 2.5
    // gives 0 and 1.
    if (i != value.toInteger(1)) {
        // 2.5 has a fraction and is not whole; 1e300 is whole but too large, so it is out of
        // range.
        if (std::trunc(d) != d)
            fail(what, QStringLiteral("is not a whole number"));
        fail(what, QStringLiteral("is out of range"));
    }
    // Both bounds are allowed values.
    if (i < min || i > max)
        fail(what, QStringLiteral("is out of range"));
    return i;
}

QJsonArray arrayValue(const QJsonValue& value, QAnyStringView what) {
    if (!value.isArray())
        fail(what, QStringLiteral("is not a list"));
    return value.toArray();
}

QJsonObject objectValue(const QJsonValue& value, QAnyStringView what) {
    if (!value.isObject())
        fail(what, QStringLiteral("is not an object"));
    return value.toObject();
}

Instant dateValue(const QJsonValue& value, QAnyStringView what) {
    // Uses the reader without fractions, so "2024-03-05T10:00:00.5Z" is refused.
    const auto t = parseIso8601(stringValue(value, what));
    if (!t)
        fail(what, QStringLiteral("is not a valid date"));
    return *t;
}

// In this and the following member readers the key serves twice: to find the value and to name it
// in the error.
QString requiredString(const QJsonObject& object, QAnyStringView key) {
    return stringValue(requiredMember(object, key), key);
}

double requiredDouble(const QJsonObject& object, QAnyStringView key) {
    return doubleValue(requiredMember(object, key), key);
}

bool requiredBool(const QJsonObject& object, QAnyStringView key) {
    return boolValue(requiredMember(object, key), key);
}

long long requiredInt(const QJsonObject& object, QAnyStringView key, long long min, long long max) {
    return intValue(requiredMember(object, key), key, min, max);
}

QJsonArray requiredArray(const QJsonObject& object, QAnyStringView key) {
    return arrayValue(requiredMember(object, key), key);
}

QJsonObject requiredObject(const QJsonObject& object, QAnyStringView key) {
    return objectValue(requiredMember(object, key), key);
}

// The list must be there, but it may be empty.
QStringList requiredStringList(const QJsonObject& object, QAnyStringView key) {
    return stringListValue(requiredMember(object, key), key);
}

Instant requiredDate(const QJsonObject& object, QAnyStringView key) {
    return dateValue(requiredMember(object, key), key);
}

QString requiredUuid(const QJsonObject& object, QAnyStringView key) {
    return uuidValue(requiredMember(object, key), key);
}

// A present but empty text is returned as a value, not as absent.
std::optional<QString> optionalString(const QJsonObject& object, QAnyStringView key) {
    return optionalMember(object, key, stringValue);
}

std::optional<double> optionalDouble(const QJsonObject& object, QAnyStringView key) {
    return optionalMember(object, key, doubleValue);
}

std::optional<bool> optionalBool(const QJsonObject& object, QAnyStringView key) {
    return optionalMember(object, key, boolValue);
}

std::optional<long long> optionalInt(const QJsonObject& object, QAnyStringView key, long long min,
                                     long long max) {
    // optionalMember() calls its reader with a value and a key only, so the lambda carries the
    // bounds along.
    return optionalMember(object, key, [min, max](const QJsonValue& v, QAnyStringView k) {
        return intValue(v, k, min, max);
    });
}

std::optional<QJsonArray> optionalArray(const QJsonObject& object, QAnyStringView key) {
    return optionalMember(object, key, arrayValue);
}

std::optional<QJsonObject> optionalObject(const QJsonObject& object, QAnyStringView key) {
    return optionalMember(object, key, objectValue);
}

std::optional<QStringList> optionalStringList(const QJsonObject& object, QAnyStringView key) {
    return optionalMember(object, key, stringListValue);
}

std::optional<Instant> optionalDate(const QJsonObject& object, QAnyStringView key) {
    return optionalMember(object, key, dateValue);
}

// Malformed text throws rather than counting as absent.
std::optional<QString> optionalUuid(const QJsonObject& object, QAnyStringView key) {
    return optionalMember(object, key, uuidValue);
}

} // namespace vok
