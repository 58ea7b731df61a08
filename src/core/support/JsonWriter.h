#pragma once

#include "support/Error.h"
#include "support/Instant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vok {

struct JsonMember;

// A JSON value to be written: null, boolean, 64-bit integer, double, text, array or object.
// Objects keep their members in insertion order (the writer may sort them).
class JsonValue {
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Object = std::vector<JsonMember>;

    // Constructors and accessors that touch Object are defined below JsonMember: the variant
    // may only be built or destroyed once its member type is complete.
    JsonValue() = default;
    JsonValue(std::nullptr_t);
    JsonValue(bool value);
    JsonValue(int value);
    JsonValue(long value);
    JsonValue(long long value);
    JsonValue(unsigned value);
    // Counts and sizes; values above the int64 range are not supported.
    JsonValue(unsigned long value);
    JsonValue(unsigned long long value);
    JsonValue(double value);
    JsonValue(const QString& value);
    JsonValue(QString&& value);
    JsonValue(QStringView value);
    JsonValue(const char* utf8);
    JsonValue(const QStringList& strings);
    JsonValue(Array values);
    JsonValue(Object members);

    static JsonValue array();
    static JsonValue object();

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Appends to an array (a null value becomes an empty array first).
    JsonValue& append(JsonValue value);
    // Adds a member to an object (a null value becomes an empty object first). Keys are not
    // checked for duplicates. Returns *this for chaining.
    JsonValue& insert(QString key, JsonValue value);
    // Adds the member only when the optional holds a value: absent optionals are left out.
    template <typename T>
    JsonValue& insertIfPresent(QString key, const std::optional<T>& value) {
        if (value)
            insert(std::move(key), JsonValue(*value));
        return *this;
    }
    // Adds a moment as whole-second UTC internet date-time text.
    JsonValue& insertDate(QString key, Instant t);
    JsonValue& insertDateIfPresent(QString key, const std::optional<Instant>& t);

    // Accessors; each requires the matching type.
    bool toBool() const;
    std::int64_t toInteger() const;
    double toDouble() const;
    const QString& toString() const;
    const Array& toArray() const;
    const Object& toObject() const;
    Array& toArray();
    Object& toObject();

private:
    std::variant<std::monostate, bool, std::int64_t, double, QString, Array, Object> m_value;
};

struct JsonMember {
    QString key;
    JsonValue value;
};

inline JsonValue::JsonValue(std::nullptr_t) {}
inline JsonValue::JsonValue(bool value)
    : m_value(value) {}
inline JsonValue::JsonValue(int value)
    : m_value(static_cast<std::int64_t>(value)) {}
inline JsonValue::JsonValue(long value)
    : m_value(static_cast<std::int64_t>(value)) {}
inline JsonValue::JsonValue(long long value)
    : m_value(static_cast<std::int64_t>(value)) {}
inline JsonValue::JsonValue(unsigned value)
    : m_value(static_cast<std::int64_t>(value)) {}
inline JsonValue::JsonValue(unsigned long value)
    : m_value(static_cast<std::int64_t>(value)) {}
inline JsonValue::JsonValue(unsigned long long value)
    : m_value(static_cast<std::int64_t>(value)) {}
inline JsonValue::JsonValue(double value)
    : m_value(value) {}
inline JsonValue::JsonValue(const QString& value)
    : m_value(value) {}
inline JsonValue::JsonValue(QString&& value)
    : m_value(std::move(value)) {}
inline JsonValue::JsonValue(QStringView value)
    : m_value(value.toString()) {}
inline JsonValue::JsonValue(const char* utf8)
    : m_value(QString::fromUtf8(utf8)) {}

inline JsonValue JsonValue::array() {
    return JsonValue(Array{});
}
inline JsonValue JsonValue::object() {
    return JsonValue(Object{});
}

inline bool JsonValue::toBool() const {
    return std::get<bool>(m_value);
}
inline std::int64_t JsonValue::toInteger() const {
    return std::get<std::int64_t>(m_value);
}
inline double JsonValue::toDouble() const {
    return std::get<double>(m_value);
}
inline const QString& JsonValue::toString() const {
    return std::get<QString>(m_value);
}
inline const JsonValue::Array& JsonValue::toArray() const {
    return std::get<Array>(m_value);
}
inline const JsonValue::Object& JsonValue::toObject() const {
    return std::get<Object>(m_value);
}
inline JsonValue::Array& JsonValue::toArray() {
    return std::get<Array>(m_value);
}
inline JsonValue::Object& JsonValue::toObject() {
    return std::get<Object>(m_value);
}

struct JsonFormat {
    // Two-space indents, "key" : value, one member or element per line.
    bool pretty = true;
    // Members ordered by the UTF-8 bytes of their keys.
    bool sortedKeys = true;
    // Write "/" as "\/".
    bool escapeSlashes = false;
};

// Refusal to write a value JSON cannot hold (a non-finite number).
class JsonEncodingError : public Error {
public:
    using Error::Error;
};

// JSON text written piece by piece into bytes grown geometrically: toJson's own output, and
// the way for a writer that lays out records of a known shape itself (keys, breaks and
// indents) to give the bytes toJson would. Callers reserve before writing raw.
class JsonText {
public:
    explicit JsonText(qsizetype expected);

    void reserve(qsizetype n) {
        if (m_end - m_pos < n)
            grow(n);
    }
    char* cursor() { return m_pos; }
    void advance(char* to) { m_pos = to; }

    void put(char c) {
        reserve(1);
        *m_pos++ = c;
    }
    void put(const char* text, qsizetype n) {
        reserve(n);
        std::memcpy(m_pos, text, static_cast<size_t>(n));
        m_pos += n;
    }
    template <qsizetype N>
    void put(const char (&literal)[N]) {
        put(literal, N - 1);
    }
    void fill(char c, qsizetype n) {
        reserve(n);
        std::memset(m_pos, c, static_cast<size_t>(n));
        m_pos += n;
    }
    // A string quoted and escaped as toJson writes one.
    void string(QStringView text, bool escapeSlashes = false);
    // A number as toJson writes it; throws JsonEncodingError for a NaN or infinite double.
    void number(double value);
    void number(std::int64_t value);

    // The text so far; clear() starts again in the same memory.
    QByteArrayView view() const {
        return QByteArrayView(m_bytes.constData(), m_pos - m_bytes.constData());
    }
    void clear() { m_pos = m_bytes.data(); }
    QByteArray take() {
        m_bytes.resize(m_pos - m_bytes.data());
        return std::move(m_bytes);
    }

private:
    void grow(qsizetype n);

    QByteArray m_bytes;
    char* m_pos = nullptr;
    char* m_end = nullptr;
};

// The value's JSON text, UTF-8, no trailing newline. Doubles are written in their shortest
// round-trip form without a trailing ".0" (10.0 writes 10, 1e-7 writes 1e-07). Throws
// JsonEncodingError for a NaN or infinite double.
QByteArray toJson(const JsonValue& value, const JsonFormat& format = {});

// The JSON text of one double as toJson writes it (the number must be finite).
QByteArray jsonNumber(double value);

} // namespace vok
