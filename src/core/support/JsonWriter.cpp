#include "support/JsonWriter.h"

#include "support/Iso8601.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace vok {

JsonValue::JsonValue(const QStringList& strings)
    : m_value(Array{}) {
    auto& array = std::get<Array>(m_value);
    array.reserve(static_cast<size_t>(strings.size()));
    for (const QString& s : strings)
        array.emplace_back(s);
}

JsonValue::JsonValue(Array values)
    : m_value(std::move(values)) {}

JsonValue::JsonValue(Object members)
    : m_value(std::move(members)) {}

JsonValue& JsonValue::append(JsonValue value) {
    if (isNull())
        m_value = Array{};
    std::get<Array>(m_value).push_back(std::move(value));
    return *this;
}

JsonValue& JsonValue::insert(QString key, JsonValue value) {
    if (isNull())
        m_value = Object{};
    std::get<Object>(m_value).push_back(JsonMember{std::move(key), std::move(value)});
    return *this;
}

JsonValue& JsonValue::insertDate(QString key, Instant t) {
    return insert(std::move(key), iso8601String(t));
}

JsonValue& JsonValue::insertDateIfPresent(QString key, const std::optional<Instant>& t) {
    if (t)
        insertDate(std::move(key), *t);
    return *this;
}

namespace {

// Appends the platform's description of a finite double without a trailing ".0": the
// shortest digits that read back as the same value, in exponential form below 1e-4 and above
// 2^53.
void appendDouble(std::string& out, double value) {
    if (value == 0) {
        out += std::signbit(value) ? "-0" : "0";
        return;
    }
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    // buffer holds [-]d[.ddd]e(+|-)xx
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    int count = 0;
    while (*p != 'e') {
        if (*p != '.')
            digits[count++] = *p;
        ++p;
    }
    ++p; // 'e'
    int exponent = 0;
    std::from_chars(*p == '+' ? p + 1 : p, end, exponent);
    // value = 0.d1d2... x 10^decimalExponent
    const int decimalExponent = exponent + 1;

    if (negative)
        out += '-';
    if (decimalExponent < -3 || std::fabs(value) > 9007199254740992.0) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits + 1, static_cast<size_t>(count - 1));
        }
        out += 'e';
        int e = decimalExponent - 1;
        out += e < 0 ? '-' : '+';
        e = std::abs(e);
        if (e > 99) {
            if (e > 999)
                out += static_cast<char>('0' + e / 1000 % 10);
            out += static_cast<char>('0' + e / 100 % 10);
            e %= 100;
        }
        out += static_cast<char>('0' + e / 10);
        out += static_cast<char>('0' + e % 10);
    } else if (decimalExponent <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-decimalExponent), '0');
        out.append(digits, static_cast<size_t>(count));
    } else if (decimalExponent < count) {
        out.append(digits, static_cast<size_t>(decimalExponent));
        out += '.';
        out.append(digits + decimalExponent, static_cast<size_t>(count - decimalExponent));
    } else {
        out.append(digits, static_cast<size_t>(count));
        out.append(static_cast<size_t>(decimalExponent - count), '0');
    }
}

void appendInteger(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

constexpr char kHex[] = "0123456789abcdef";

void appendString(std::string& out, QStringView text, bool escapeSlashes) {
    out += '"';
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            switch (c) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'/':
                if (escapeSlashes)
                    out += "\\/";
                else
                    out += '/';
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                    out.append(escape, sizeof escape);
                } else {
                    out += static_cast<char>(c);
                }
            }
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), s[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

// Orders keys by their UTF-8 bytes, which is code point order (UTF-16 order differs for
// characters above the surrogates).
bool keyLess(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* x = QStringView(a).utf16();
    const char16_t* y = QStringView(b).utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t cx = x[i];
        char16_t cy = y[i];
        if (cx == cy)
            continue;
        if (cx >= 0xD800 && cy >= 0xD800) {
            cx = cx >= 0xE000 ? static_cast<char16_t>(cx - 0x800)
                              : static_cast<char16_t>(cx + 0x2000);
            cy = cy >= 0xE000 ? static_cast<char16_t>(cy - 0x800)
                              : static_cast<char16_t>(cy + 0x2000);
        }
        return cx < cy;
    }
    return a.size() < b.size();
}

class Writer {
public:
    Writer(std::string& out, const JsonFormat& format)
        : m_out(out)
        , m_format(format) {}

    void write(const JsonValue& value, int depth) {
        switch (value.type()) {
        case JsonValue::Type::Null:
            m_out += "null";
            break;
        case JsonValue::Type::Bool:
            m_out += value.toBool() ? "true" : "false";
            break;
        case JsonValue::Type::Integer:
            appendInteger(m_out, value.toInteger());
            break;
        case JsonValue::Type::Double: {
            const double d = value.toDouble();
            if (!std::isfinite(d))
                throw JsonEncodingError(QStringLiteral("The number %1 cannot be written as JSON.")
                                            .arg(std::isnan(d)
                                                     ? QStringLiteral("NaN")
                                                     : (d < 0 ? QStringLiteral("-infinity")
                                                              : QStringLiteral("infinity"))));
            appendDouble(m_out, d);
            break;
        }
        case JsonValue::Type::String:
            appendString(m_out, value.toString(), m_format.escapeSlashes);
            break;
        case JsonValue::Type::Array:
            writeArray(value.toArray(), depth);
            break;
        case JsonValue::Type::Object:
            writeObject(value.toObject(), depth);
            break;
        }
    }

private:
    void newline(int depth) {
        m_out += '\n';
        m_out.append(static_cast<size_t>(depth) * 2, ' ');
    }

    void writeArray(const JsonValue::Array& array, int depth) {
        m_out += '[';
        if (array.empty()) {
            if (m_format.pretty) {
                m_out += '\n';
                newline(depth);
            }
            m_out += ']';
            return;
        }
        bool first = true;
        for (const JsonValue& element : array) {
            if (!first)
                m_out += ',';
            first = false;
            if (m_format.pretty)
                newline(depth + 1);
            write(element, depth + 1);
        }
        if (m_format.pretty)
            newline(depth);
        m_out += ']';
    }

    void writeObject(const JsonValue::Object& object, int depth) {
        m_out += '{';
        if (object.empty()) {
            if (m_format.pretty) {
                m_out += '\n';
                newline(depth);
            }
            m_out += '}';
            return;
        }
        if (m_format.sortedKeys && object.size() > 1) {
            std::vector<const JsonMember*> members;
            members.reserve(object.size());
            for (const JsonMember& m : object)
                members.push_back(&m);
            std::stable_sort(
                members.begin(), members.end(),
                [](const JsonMember* a, const JsonMember* b) { return keyLess(a->key, b->key); });
            bool first = true;
            for (const JsonMember* m : members) {
                writeMember(*m, depth, first);
                first = false;
            }
        } else {
            bool first = true;
            for (const JsonMember& m : object) {
                writeMember(m, depth, first);
                first = false;
            }
        }
        if (m_format.pretty)
            newline(depth);
        m_out += '}';
    }

    void writeMember(const JsonMember& member, int depth, bool first) {
        if (!first)
            m_out += ',';
        if (m_format.pretty)
            newline(depth + 1);
        appendString(m_out, member.key, m_format.escapeSlashes);
        m_out += m_format.pretty ? " : " : ":";
        write(member.value, depth + 1);
    }

    std::string& m_out;
    const JsonFormat& m_format;
};

// A rough size so that the buffer grows at most a few times.
size_t estimatedSize(const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::Type::String:
        return static_cast<size_t>(value.toString().size()) + 4;
    case JsonValue::Type::Array: {
        const auto& array = value.toArray();
        if (array.empty())
            return 8;
        return estimatedSize(array.front()) * array.size() + 16;
    }
    case JsonValue::Type::Object: {
        size_t total = 16;
        for (const JsonMember& m : value.toObject())
            total += static_cast<size_t>(m.key.size()) + 16 + estimatedSize(m.value);
        return total;
    }
    default:
        return 24;
    }
}

} // namespace

QByteArray toJson(const JsonValue& value, const JsonFormat& format) {
    std::string out;
    out.reserve(estimatedSize(value) * (format.pretty ? 3 : 2) / 2);
    Writer(out, format).write(value, 0);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QByteArray jsonNumber(double value) {
    std::string out;
    if (!std::isfinite(value))
        return QByteArray();
    appendDouble(out, value);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace vok
