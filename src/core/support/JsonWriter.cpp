/*
 * Builds trees of JSON values and writes them as UTF-8. toJson() estimates the size, lets a Writer
 * walk the tree recursively and takes the finished bytes from a JsonText, the growing buffer that
 * all output goes into. Numbers and strings have their own append functions, shared by the Writer
 * and by JsonText's string() and number(). Members stay in the order of insertion unless the
 * format asks for sorted keys. A number that is not finite stops the writing with a
 * JsonEncodingError.
 */
#include "support/JsonWriter.h"

#include "support/Iso8601.h"
#include "support/TextFolding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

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

// The first append turns a null value into an array. On a value that holds anything other than an
// array, std::get throws std::bad_variant_access. Returns the value itself so that calls can be
// chained.
JsonValue& JsonValue::append(JsonValue value) {
    if (isNull())
        m_value = Array{};
    std::get<Array>(m_value).push_back(std::move(value));
    return *this;
}

// Turns null into an object as append() does for arrays. The member goes at the end without a
// search for the key, so a key inserted twice is written twice.
JsonValue& JsonValue::insert(QString key, JsonValue value) {
    if (isNull())
        m_value = Object{};
    std::get<Object>(m_value).push_back(JsonMember{std::move(key), std::move(value)});
    return *this;
}

// A moment outside the years 1 to 9999 is stored as an empty text, as iso8601String() gives it.
JsonValue& JsonValue::insertDate(QString key, Instant t) {
    return insert(std::move(key), iso8601String(t));
}

// An absent date leaves the key out altogether instead of writing null.
JsonValue& JsonValue::insertDateIfPresent(QString key, const std::optional<Instant>& t) {
    if (t)
        insertDate(std::move(key), *t);
    return *this;
}

namespace {

// Appends the platform's description of a finite double without a trailing ".0": the
// shortest digits that read back as the same value, in exponential form below 1e-4 and above
// 2^53.
void appendDouble(JsonText& out, double value) {
    // This is true for negative zero too, so the sign bit has to be asked for: -0.0 writes "-0".
    if (value == 0) {
        if (std::signbit(value))
            out.put("-0");
        else
            out.put("0");
        return;
    }
    // The shortest form of a double has at most 17 digits. With sign, point and an exponent such
    // as e-308 that is 24 characters, so this buffer and the digits below have room.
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
    // Collects the digits without the point: 1234.5 arrives as 1.2345e+03 and leaves the digits
    // 12345, count 5 and, further down, exponent 3.
    while (*p != 'e') {
        if (*p != '.')
            digits[count++] = *p;
        ++p;
    }
    ++p; // 'e'
    int exponent = 0;
    // std::from_chars takes a minus sign but no plus sign, so the plus is stepped over.
    std::from_chars(*p == '+' ? p + 1 : p, end, exponent);
    // value = 0.d1d2... x 10^decimalExponent
    const int decimalExponent = exponent + 1;

    if (negative)
        out.put('-');
    // 0.0001 has decimalExponent -3 and is still written out; 0.00001 has -4 and becomes 1e-05.
    // The upper limit is tested on the value itself, so 2^53 is still written in full, while 1e16
    // becomes 1e+16.
    if (decimalExponent < -3 || std::fabs(value) > 9007199254740992.0) {
        out.put(digits[0]);
        if (count > 1) {
            out.put('.');
            out.put(digits + 1, count - 1);
        }
        out.put('e');
        // Back to the exponent for one digit before the point. It gets a sign and at least two
        // digits, as in 1e-05 and 1e+300.
        int e = decimalExponent - 1;
        out.put(e < 0 ? '-' : '+');
        e = std::abs(e);
        if (e > 99) {
            if (e > 999)
                out.put(static_cast<char>('0' + e / 1000 % 10));
            out.put(static_cast<char>('0' + e / 100 % 10));
            e %= 100;
        }
        out.put(static_cast<char>('0' + e / 10));
        out.put(static_cast<char>('0' + e % 10));
    } else if (decimalExponent <= 0) {
        // 0.05 has the digit 5 and decimalExponent -1: one zero goes between the point and the
        // digit.
        out.put("0.");
        out.fill('0', -decimalExponent);
        out.put(digits, count);
    } else if (decimalExponent < count) {
        // The point falls among the digits: 12345 with decimalExponent 4 is 1234.5.
        out.put(digits, decimalExponent);
        out.put('.');
        out.put(digits + decimalExponent, count - decimalExponent);
    } else {
        // A whole number: 1500 has the digits 15 and decimalExponent 4, so two zeros follow.
        out.put(digits, count);
        out.fill('0', decimalExponent - count);
    }
}

void appendInteger(JsonText& out, std::int64_t value) {
    // The longest 64-bit integer takes 20 characters with its sign.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.put(buffer, end - buffer);
}

constexpr char kHex[] = "0123456789abcdef";

void appendString(JsonText& out, QStringView text, bool escapeSlashes) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    // Worst case: six bytes per unit (\u00XX), plus the quotes.
    out.reserve(6 * n + 2);
    // Writes go straight through this pointer, without a capacity check for each byte. That holds
    // only because the worst case was reserved above and nothing in the loop can move the buffer;
    // advance() at the end tells the buffer how far the text reached.
    char* o = out.cursor();
    *o++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            // Plain ASCII is copied as it is. The slash is kept out of this quick path because its
            // form depends on escapeSlashes.
            if (c >= 0x20 && c != u'"' && c != u'\\' && c != u'/') {
                *o++ = static_cast<char>(c);
                continue;
            }
            switch (c) {
            case u'"':
                *o++ = '\\';
                *o++ = '"';
                break;
            case u'\\':
                *o++ = '\\';
                *o++ = '\\';
                break;
            case u'/':
                if (escapeSlashes)
                    *o++ = '\\';
                *o++ = '/';
                break;
            case u'\b':
                *o++ = '\\';
                *o++ = 'b';
                break;
            case u'\f':
                *o++ = '\\';
                *o++ = 'f';
                break;
            case u'\n':
                *o++ = '\\';
                *o++ = 'n';
                break;
            case u'\r':
                *o++ = '\\';
                *o++ = 'r';
                break;
            case u'\t':
                *o++ = '\\';
                *o++ = 't';
                break;
            default:
                *o++ = '\\';
                *o++ = 'u';
                *o++ = '0';
                *o++ = '0';
                *o++ = kHex[c >> 4];
                *o++ = kHex[c & 0xF];
            }
            continue;
        }
        // A pair of surrogates is one character, so the second unit is skipped. The test of i + 1
        // keeps a high surrogate at the very end from reading past the text.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), s[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        // Two, three or four bytes by size of the code point: U+00E9 becomes C3 A9, and U+1F600
        // becomes F0 9F 98 80.
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *o++ = '"';
    out.advance(o);
}

// Walks a value and writes it in the given format. Depth is the nesting level of the value being
// written: its closing bracket is indented to that level and its contents one level deeper. Only
// references are kept, so the buffer and the format must outlive the writer.
class Writer {
public:
    Writer(JsonText& out, const JsonFormat& format)
        : m_out(out)
        , m_format(format) {}

    void write(const JsonValue& value, int depth) {
        switch (value.type()) {
        case JsonValue::Type::Null:
            m_out.put("null");
            break;
        case JsonValue::Type::Bool:
            if (value.toBool())
                m_out.put("true");
            else
                m_out.put("false");
            break;
        case JsonValue::Type::Integer:
            appendInteger(m_out, value.toInteger());
            break;
        case JsonValue::Type::Double:
            // Goes through number() and not appendDouble() directly, for its check that the value
            // is finite.
            m_out.number(value.toDouble());
            break;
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
        m_out.put('\n');
        m_out.fill(' ', 2 * static_cast<qsizetype>(depth));
    }

    void writeArray(const JsonValue::Array& array, int depth) {
        m_out.put('[');
        if (array.empty()) {
            // A pretty empty array has a blank line between its brackets, so two line breaks are
            // written and the second one carries the indentation. Empty objects do the same.
            if (m_format.pretty) {
                m_out.put('\n');
                newline(depth);
            }
            m_out.put(']');
            return;
        }
        bool first = true;
        for (const JsonValue& element : array) {
            if (!first)
                m_out.put(',');
            first = false;
            if (m_format.pretty)
                newline(depth + 1);
            write(element, depth + 1);
        }
        if (m_format.pretty)
            newline(depth);
        m_out.put(']');
    }

    void writeObject(const JsonValue::Object& object, int depth) {
        m_out.put('{');
        if (object.empty()) {
            if (m_format.pretty) {
                m_out.put('\n');
                newline(depth);
            }
            m_out.put('}');
            return;
        }
        if (m_format.sortedKeys && object.size() > 1) {
            // Records have a handful of keys: sort pointers on the stack, stably.
            constexpr size_t kSmall = 32;
            // Only the first count entries are ever set and read. Objects with more than 32
            // members use the vector instead, which allocates nothing otherwise.
            const JsonMember* small[kSmall];
            std::vector<const JsonMember*> large;
            const JsonMember** members = small;
            if (object.size() > kSmall) {
                large.resize(object.size());
                members = large.data();
            }
            const size_t count = object.size();
            for (size_t i = 0; i < count; ++i)
                members[i] = &object[i];
            const auto less = [](const JsonMember* a, const JsonMember* b) {
                // Code point order is the order of the keys' UTF-8 bytes.
                return compareCodePoints(a->key, b->key) < 0;
            };
            if (count <= kSmall) {
                // Insertion sort: larger keys move up one place until m fits. Because the
                // comparison is strict, members with equal keys keep their order, as they do with
                // std::stable_sort below.
                for (size_t i = 1; i < count; ++i) {
                    const JsonMember* m = members[i];
                    size_t j = i;
                    for (; j > 0 && less(m, members[j - 1]); --j)
                        members[j] = members[j - 1];
                    members[j] = m;
                }
            } else {
                std::stable_sort(members, members + count, less);
            }
            for (size_t i = 0; i < count; ++i)
                writeMember(*members[i], depth, i == 0);
        } else {
            bool first = true;
            for (const JsonMember& m : object) {
                writeMember(m, depth, first);
                first = false;
            }
        }
        if (m_format.pretty)
            newline(depth);
        m_out.put('}');
    }

    void writeMember(const JsonMember& member, int depth, bool first) {
        if (!first)
            m_out.put(',');
        if (m_format.pretty)
            newline(depth + 1);
        // Keys are escaped by the same rules as text values.
        appendString(m_out, member.key, m_format.escapeSlashes);
        // The pretty form has a space on both sides of the colon.
        if (m_format.pretty)
            m_out.put(" : ");
        else
            m_out.put(':');
        write(member.value, depth + 1);
    }

    JsonText& m_out;
    const JsonFormat& m_format;
};

// A rough size so that the buffer grows at most a few times.
qsizetype estimatedSize(const JsonValue& value, int depth) {
    switch (value.type()) {
    case JsonValue::Type::String:
        // Counts UTF-16 units, so text with many escapes or non-ASCII characters comes out longer;
        // the buffer then simply grows.
        return value.toString().size() + 4;
    case JsonValue::Type::Array: {
        // 100 texts of 10 letters at depth 0 count (14 + 0 + 4) * 100 + 16 = 1816.
        const auto& array = value.toArray();
        if (array.empty())
            return 8;
        // Judge by the first element; lists hold records of one shape.
        return (estimatedSize(array.front(), depth + 1) + 2 * depth + 4) *
                   static_cast<qsizetype>(array.size()) +
               16;
    }
    case JsonValue::Type::Object: {
        qsizetype total = 16;
        for (const JsonMember& m : value.toObject())
            total += m.key.size() + 2 * depth + 10 + estimatedSize(m.value, depth + 1);
        return total;
    }
    default:
        return 24;
    }
}

} // namespace

JsonText::JsonText(qsizetype expected) {
    // The minimum keeps the buffer from starting empty, even for an estimate of zero.
    grow(std::max<qsizetype>(expected, 64));
}

// Makes room for n more bytes after those in use. At least doubling the size keeps many small
// appends cheap: with 60 of 64 bytes used and n = 20 the new size is 128, not 80.
void JsonText::grow(qsizetype n) {
    // The position is saved as an offset because resize() may move the bytes. Both pointers are
    // set anew afterwards, and a cursor taken before this call is no longer valid.
    const qsizetype used = m_pos ? m_pos - m_bytes.data() : 0;
    const qsizetype capacity = std::max(used + n, 2 * m_bytes.size());
    m_bytes.resize(capacity);
    m_pos = m_bytes.data() + used;
    m_end = m_bytes.data() + capacity;
}

void JsonText::string(QStringView text, bool escapeSlashes) {
    appendString(*this, text, escapeSlashes);
}

void JsonText::number(double value) {
    // JSON has no form for NaN or the infinities. The check comes before any output, so a refused
    // number adds nothing to the buffer.
    if (!std::isfinite(value))
        throw JsonEncodingError(
            QStringLiteral("The number %1 cannot be written as JSON.")
                .arg(std::isnan(value)
                         ? QStringLiteral("NaN")
                         : (value < 0 ? QStringLiteral("-infinity") : QStringLiteral("infinity"))));
    appendDouble(*this, value);
}

void JsonText::number(std::int64_t value) {
    appendInteger(*this, value);
}

QByteArray toJson(const JsonValue& value, const JsonFormat& format) {
    // An eighth is added to the estimate so that a slightly low one does not cause a regrowth.
    JsonText out(estimatedSize(value, 0) * 9 / 8);
    Writer(out, format).write(value, 0);
    return out.take();
}

// Formats one number just as toJson() would, but returns an empty array instead of throwing when
// the value is not finite, so callers must test for that.
QByteArray jsonNumber(double value) {
    if (!std::isfinite(value))
        return QByteArray();
    JsonText out(32);
    appendDouble(out, value);
    return out.take();
}

} // namespace vok
