/*
 * Checks the exact bytes toJson produces from a JsonValue tree built with append and insert. The
 * tests get their text largely through json(), which fills a JsonFormat from three flags for
 * layout, key order and slashes. The cases cover both layouts, sorting by UTF-8, string escapes,
 * number formats, refusal of non-finite values and omitted optionals. A last test parses the
 * output with Qt's own reader and compares the values.
 */
#include "support/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vok {
namespace {

// Keys are inserted out of order, b before a and z before y, so sorted and unsorted output differ.
// Both kinds of container also occur empty.
JsonValue sample() {
    JsonValue inner = JsonValue::object();
    inner.insert("z", nullptr).insert("y", true);
    JsonValue list = JsonValue::array();
    list.append(1).append(2.5).append("x");
    JsonValue root = JsonValue::object();
    root.insert("b", std::move(list))
        .insert("a", std::move(inner))
        .insert("empty", JsonValue::array())
        .insert("eo", JsonValue::object());
    return root;
}

QByteArray json(const JsonValue& value, bool pretty, bool sorted, bool slashes = false) {
    return toJson(value, JsonFormat{pretty, sorted, slashes});
}

} // namespace

TEST(JsonWriter, prettyPrintsWithTwoSpacesSpacedColonsAndSortedKeys) {
    // A colon has a space on both sides. An empty container is not written as a bare pair of
    // brackets: it gets a blank line between them, with the closing one at its own indent.
    EXPECT_EQ(json(sample(), true, true), QByteArray("{\n"
                                                     "  \"a\" : {\n"
                                                     "    \"y\" : true,\n"
                                                     "    \"z\" : null\n"
                                                     "  },\n"
                                                     "  \"b\" : [\n"
                                                     "    1,\n"
                                                     "    2.5,\n"
                                                     "    \"x\"\n"
                                                     "  ],\n"
                                                     "  \"empty\" : [\n"
                                                     "\n"
                                                     "  ],\n"
                                                     "  \"eo\" : {\n"
                                                     "\n"
                                                     "  }\n"
                                                     "}"));
}

TEST(JsonWriter, compactHasNoWhiteSpaceAndKeepsInsertionOrderUnlessSorted) {
    EXPECT_EQ(json(sample(), false, false),
              QByteArray(R"({"b":[1,2.5,"x"],"a":{"z":null,"y":true},"empty":[],"eo":{}})"));
    EXPECT_EQ(json(sample(), false, true),
              QByteArray(R"({"a":{"y":true,"z":null},"b":[1,2.5,"x"],"empty":[],"eo":{}})"));
}

TEST(JsonWriter, writesTopLevelFragmentsAndEmptyContainers) {
    EXPECT_EQ(json(JsonValue::array(), true, true), QByteArray("[\n\n]"));
    EXPECT_EQ(json(JsonValue::object(), true, true), QByteArray("{\n\n}"));
    EXPECT_EQ(json(JsonValue::array(), false, true), QByteArray("[]"));
    EXPECT_EQ(json(JsonValue(), true, true), QByteArray("null"));
    EXPECT_EQ(json(JsonValue("x"), true, true), QByteArray("\"x\""));
    JsonValue nested = JsonValue::array();
    nested.append(JsonValue::array());
    EXPECT_EQ(json(nested, true, true), QByteArray("[\n  [\n\n  ]\n]"));
}

TEST(JsonWriter, sortsKeysByTheirUtf8Bytes) {
    // The order by first byte is B 42, a 61, b 62, é C3, U+FFFD EF, emoji F0 in hex. The empty key
    // comes first, and a precedes ab because a prefix sorts before the longer key.
    JsonValue object = JsonValue::object();
    for (const char16_t* key : {u"b", u"B", u"a", u"é", u"😀", u"\uFFFD", u"ab", u""})
        object.insert(QString::fromUtf16(key), 0);
    // UTF-16 order would put the emoji (a surrogate pair) before U+FFFD.
    EXPECT_EQ(json(object, false, true),
              QByteArray("{\"\":0,\"B\":0,\"a\":0,\"ab\":0,\"b\":0,\"é\":0,\"\xEF\xBF\xBD\":0,"
                         "\"😀\":0}"));
}

TEST(JsonWriter, escapesQuotesBackslashesAndControlCharacters) {
    // Control characters with a short escape use it and the others take the four-digit form, but
    // DEL (7F) is written as it is, like é and the emoji. The slash stays bare unless the format
    // asks for it to be escaped.
    const QString text = QString::fromUtf16(u"a\"b\\c/d\n\t\b\f\r\u0001\u001f\u007f é 😀");
    EXPECT_EQ(json(JsonValue(text), false, true),
              QByteArray("\"a\\\"b\\\\c/d\\n\\t\\b\\f\\r\\u0001\\u001f\x7f é 😀\""));
    EXPECT_EQ(json(JsonValue(QStringLiteral("https://x/y")), false, true, true),
              QByteArray(R"("https:\/\/x\/y")"));
    // Slash escaping applies to keys as well as values.
    JsonValue object = JsonValue::object();
    object.insert("a/b", "c/d");
    EXPECT_EQ(json(object, false, false, true), QByteArray(R"({"a\/b":"c\/d"})"));
    // A lone surrogate has no UTF-8 form: it is replaced, never written as broken bytes.
    EXPECT_EQ(json(JsonValue(QString(QChar(0xD800))), false, true), QByteArray("\"\xEF\xBF\xBD\""));
}

TEST(JsonWriter, writesDoublesInShortestFormWithoutTrailingPointZero) {
    struct Case {
        double value;
        const char* text;
    };
    // Among these cases plain digits run from 0.0001 up to 2^53, which is 9007199254740992. The
    // next double, 9007199254740994, already takes an exponent, as does 0.00001, and an exponent
    // has at least two digits. Negative zero keeps its sign.
    const Case cases[] = {
        {0.1, "0.1"},
        {1.51, "1.51"},
        {0.25, "0.25"},
        {-2.5, "-2.5"},
        {10.0, "10"},
        {100.0, "100"},
        {0.0, "0"},
        {-0.0, "-0"},
        {0.001, "0.001"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e-7, "1e-07"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000"},
        {9007199254740992.0, "9007199254740992"},
        {9007199254740994.0, "9.007199254740994e+15"},
        {1e16, "1e+16"},
        {1e21, "1e+21"},
        {-1e21, "-1e+21"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json(JsonValue(c.value), false, true), QByteArray(c.text)) << c.text;
        EXPECT_EQ(jsonNumber(c.value), QByteArray(c.text));
    }
}

TEST(JsonWriter, writesIntegersExactly) {
    EXPECT_EQ(json(JsonValue(0), false, true), QByteArray("0"));
    EXPECT_EQ(json(JsonValue(-1), false, true), QByteArray("-1"));
    // 2^63 - 1 has no exact double, so the integer must not pass through one on its way out.
    EXPECT_EQ(json(JsonValue(std::numeric_limits<long long>::max()), false, true),
              QByteArray("9223372036854775807"));
    EXPECT_EQ(json(JsonValue(std::numeric_limits<long long>::min()), false, true),
              QByteArray("-9223372036854775808"));
    EXPECT_EQ(json(JsonValue(size_t{42}), false, true), QByteArray("42"));
    EXPECT_EQ(json(JsonValue(quint64{7}), false, true), QByteArray("7"));
    EXPECT_EQ(json(JsonValue(qint64{-7}), false, true), QByteArray("-7"));
}

TEST(JsonWriter, refusesNonFiniteNumbersAnywhere) {
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        // The bad number sits behind a good one inside an array, so the refusal has to work within
        // the tree and not only for the top-level value checked below.
        JsonValue list = JsonValue::array();
        list.append(1).append(bad);
        EXPECT_THROW(toJson(list), JsonEncodingError);
        try {
            toJson(JsonValue(bad));
            // Reached only if toJson returned instead of throwing.
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
}

TEST(JsonWriter, leavesAbsentOptionalsOutAndWritesDatesAsUtcText) {
    JsonValue object = JsonValue::object();
    // An empty optional leaves out its key altogether instead of writing null. The .9 in the date
    // is dropped, and sorting puts "at" first.
    object.insertIfPresent("gone", std::optional<QString>{})
        .insertIfPresent("here", std::optional<QString>(QStringLiteral("x")))
        .insertDate("at", 1709632800.9)
        .insertDateIfPresent("never", std::nullopt)
        .insert("tasks", QStringList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(json(object, false, true),
              QByteArray(R"({"at":"2024-03-05T10:00:00Z","here":"x","tasks":["a","b"]})"));
}

TEST(JsonWriter, outputReadsBackAsTheSameValues) {
    JsonValue root = sample();
    // The text holds a line break, quotes, letters beyond ASCII and a control character, and the
    // two numbers are written with exponents, as 1e-07 and 1e+21.
    root.insert("text", QString::fromUtf16(u"line\nbreak \"quoted\" ünï 😀\u0002"))
        .insert("small", 1e-7)
        .insert("big", 1e21);
    for (const bool pretty : {true, false}) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json(root, pretty, true), &error);
        // Stops here on a parse error, since the lookups below would then only return defaults.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        const QJsonObject object = document.object();
        EXPECT_EQ(object.value("text").toString(),
                  QString::fromUtf16(u"line\nbreak \"quoted\" ünï 😀\u0002"));
        // The shortest form keeps enough digits to give back the same double, so exact equality
        // holds.
        EXPECT_EQ(object.value("small").toDouble(), 1e-7);
        EXPECT_EQ(object.value("big").toDouble(), 1e21);
        EXPECT_EQ(object.value("b").toArray().at(1).toDouble(), 2.5);
    }
}

} // namespace vok
