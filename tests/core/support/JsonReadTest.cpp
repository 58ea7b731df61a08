/*
 * Checks the typed readers that take values out of parsed JSON. The reader tests share the object
 * from record() and pick keys whose values fit or miss the wanted type. Required readers must
 * throw a DecodingError for an absent or null key, optional ones return nothing for it, and both
 * throw for a value of the wrong type. errorOf turns the exception into its sentence so that the
 * wording can be compared.
 */
#include "support/JsonRead.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

// Parsed once, on the first call, and then shared read-only by the tests.
const QJsonObject& record() {
    static const QJsonObject object = parseJsonObject(R"({
        "text": "hello", "number": 2.5, "whole": 42, "flag": true, "nothing": null,
        "list": ["a", "b"], "mixed": ["a", 1], "object": {"k": 1},
        "date": "2024-03-05T10:00:00Z", "badDate": "2024-03-05",
        "id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "badId": "{6ba7b810}",
        "half": 3.5, "huge": 1e300, "max": 9223372036854775807, "negative": -7
    })");
    return object;
}

// Runs a reader and returns the error sentence it throws, or nothing.
template <typename Reader>
std::optional<QString> errorOf(Reader read) {
    // Only DecodingError is caught; any other exception leaves the function and fails the test.
    try {
        read();
    } catch (const DecodingError& e) {
        return e.description();
    }
    return std::nullopt;
}

} // namespace

TEST(JsonRead, requiredReadersReturnValuesOfTheRightType) {
    const QJsonObject& o = record();
    EXPECT_EQ(requiredString(o, "text"), QStringLiteral("hello"));
    EXPECT_EQ(requiredDouble(o, "number"), 2.5);
    EXPECT_EQ(requiredDouble(o, "whole"), 42.0);
    EXPECT_EQ(requiredInt(o, "whole"), 42);
    // A double would turn 2^63 - 1 into 2^63, so this holds only if the integer is kept as an
    // integer from the parser on.
    EXPECT_EQ(requiredInt(o, "max"), std::numeric_limits<long long>::max());
    EXPECT_EQ(requiredInt(o, "negative"), -7);
    EXPECT_TRUE(requiredBool(o, "flag"));
    EXPECT_EQ(requiredArray(o, "list").size(), 2);
    EXPECT_EQ(requiredObject(o, "object").value("k").toInt(), 1);
    EXPECT_EQ(requiredStringList(o, "list"), (QStringList{"a", "b"}));
    EXPECT_EQ(requiredDate(o, "date"), 1709632800.0);
    // The id is stored in lower case and must come out in upper case.
    EXPECT_EQ(requiredUuid(o, "id"), QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
}

TEST(JsonRead, requiredReadersRefuseMissingNullAndWrongTypesNamingTheKey) {
    const QJsonObject& o = record();
    struct Case {
        const char* what;
        std::function<void()> read;
    };
    // Each entry gives the key that the error must name. For integers, 3.5 is not whole, 1e300 is
    // beyond long long, 42 is just above the limit 41, and -7 is below the minimum 0.
    const Case cases[] = {
        {"absent", [&] { requiredString(o, "absent"); }},
        {"nothing", [&] { requiredString(o, "nothing"); }},
        {"number", [&] { requiredString(o, "number"); }},
        {"text", [&] { requiredDouble(o, "text"); }},
        {"text", [&] { requiredBool(o, "text"); }},
        {"whole", [&] { requiredBool(o, "whole"); }},
        {"half", [&] { requiredInt(o, "half"); }},
        {"huge", [&] { requiredInt(o, "huge"); }},
        {"whole", [&] { requiredInt(o, "whole", 0, 41); }},
        {"negative", [&] { requiredInt(o, "negative", 0); }},
        {"text", [&] { requiredArray(o, "text"); }},
        {"list", [&] { requiredObject(o, "list"); }},
        {"mixed", [&] { requiredStringList(o, "mixed"); }},
        {"badDate", [&] { requiredDate(o, "badDate"); }},
        {"number", [&] { requiredDate(o, "number"); }},
        {"badId", [&] { requiredUuid(o, "badId"); }},
    };
    for (const Case& c : cases) {
        const auto error = errorOf(c.read);
        ASSERT_TRUE(error) << c.what;
        // The curly quotes are part of the search, so the key must appear as a whole name.
        EXPECT_TRUE(error->contains(u'“' + QString::fromLatin1(c.what) + u'”'))
            << error->toStdString();
    }
    EXPECT_EQ(errorOf([&] { requiredString(o, "absent"); }),
              QStringLiteral("The value of “absent” is missing."));
    EXPECT_EQ(errorOf([&] { requiredString(o, "number"); }),
              QStringLiteral("The value of “number” is not text."));
}

TEST(JsonRead, optionalReadersTreatMissingAndNullAsAbsentButRefuseWrongTypes) {
    const QJsonObject& o = record();
    EXPECT_EQ(optionalString(o, "absent"), std::nullopt);
    EXPECT_EQ(optionalString(o, "nothing"), std::nullopt);
    EXPECT_EQ(optionalString(o, "text"), QStringLiteral("hello"));
    EXPECT_EQ(optionalDouble(o, "number"), 2.5);
    EXPECT_EQ(optionalBool(o, "flag"), true);
    EXPECT_EQ(optionalInt(o, "whole"), 42);
    EXPECT_EQ(optionalDate(o, "date"), 1709632800.0);
    EXPECT_EQ(optionalDate(o, "nothing"), std::nullopt);
    EXPECT_EQ(optionalUuid(o, "id"), QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
    EXPECT_EQ(optionalStringList(o, "list"), (QStringList{"a", "b"}));
    // In a condition these optionals test presence only; their contents are not compared.
    EXPECT_TRUE(optionalArray(o, "list"));
    EXPECT_TRUE(optionalObject(o, "object"));
    EXPECT_FALSE(optionalObject(o, "absent"));
    EXPECT_THROW(optionalString(o, "number"), DecodingError);
    EXPECT_THROW(optionalDouble(o, "text"), DecodingError);
    EXPECT_THROW(optionalInt(o, "half"), DecodingError);
    EXPECT_THROW(optionalDate(o, "badDate"), DecodingError);
    EXPECT_THROW(optionalArray(o, "object"), DecodingError);
}

TEST(JsonRead, valueReadersNameWhatTheyRead) {
    // The first element is text and the second a number, so each can serve as the right value for
    // one reader and the wrong one for another.
    const QJsonArray list = requiredArray(record(), "mixed");
    EXPECT_EQ(stringValue(list.at(0), "mixed[0]"), QStringLiteral("a"));
    EXPECT_EQ(intValue(list.at(1), "mixed[1]"), 1);
    // An array element has no key, so the caller supplies the name the error quotes.
    const auto error = errorOf([&] { stringValue(list.at(1), "mixed[1]"); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("“mixed[1]”")));
    EXPECT_THROW(objectValue(list.at(0), "x"), DecodingError);
    EXPECT_THROW(boolValue(list.at(0), "x"), DecodingError);
    EXPECT_THROW(dateValue(list.at(0), "x"), DecodingError);
}

TEST(JsonRead, parsingRefusesBrokenJsonAndTheWrongKindOfDocument) {
    EXPECT_THROW(parseJsonObject("{\"a\": "), DecodingError);
    // Empty input is broken JSON, while {} below is a valid empty object.
    EXPECT_THROW(parseJsonObject(""), DecodingError);
    EXPECT_THROW(parseJsonObject("[1, 2]"), DecodingError);
    EXPECT_THROW(parseJsonArray("{}"), DecodingError);
    EXPECT_EQ(parseJsonArray("[1, 2]").size(), 2);
    EXPECT_TRUE(parseJsonObject("{}").isEmpty());
}

} // namespace vok
