/*
 * Checks an administration's rules: when it stays local, how its numbering scheme turns into a
 * pattern and an example serial, and how it is read from and written to JSON. The tests are mostly
 * tables of cases, each traced by its id, pattern or JSON text so that a failure names its row.
 * Reading is tested both for what it forgives, such as absent optional keys, and for what must
 * throw a DecodingError.
 */
#include "RecordsTestSupport.h"

#include "model/Administration.h"
#include "support/JsonRead.h"

#include <gtest/gtest.h>

#include <limits>

namespace vok {
namespace {

constexpr Instant mid2026 = 1'782'820'800; // 2026-06-30 12:00:00 UTC, 2026 in every zone

// Prefix P, with the year, three digits; the tests share it as the ordinary automatic scheme.
const Administration::Scheme p3{QStringLiteral("P"), true, 3};

TEST(Administration, localOnlyForTheDefaultOrWhenKeptLocal) {
    struct Case {
        const char* id;
        bool keepsLocal;
        bool isDefault;
        bool isLocalOnly;
    };
    // Keeping local or having the id "default" is each enough. The id is compared with case, so
    // "Default" is an ordinary administration.
    const Case cases[] = {
        {"default", false, true, true},   {"default", true, true, true},
        {"studio", false, false, false},  {"studio", true, false, true},
        {"Default", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Administration a{QString::fromUtf8(c.id), QStringLiteral("Books"), {}, c.keepsLocal};
        EXPECT_EQ(a.isDefault(), c.isDefault);
        EXPECT_EQ(a.isLocalOnly(), c.isLocalOnly);
    }
}

TEST(Administration, numberingTellsOpenFromAutomatic) {
    const auto open = Administration::Numbering::open();
    const auto automatic = Administration::Numbering::automatic(p3);
    EXPECT_TRUE(open.isOpen());
    EXPECT_EQ(open.kind(), Administration::Numbering::Kind::open);
    EXPECT_FALSE(open.scheme().has_value());
    EXPECT_FALSE(automatic.isOpen());
    EXPECT_EQ(automatic.scheme(), p3);
    // A default-constructed numbering is open, which is what the {} in the other tests relies on.
    EXPECT_EQ(open, Administration::Numbering());
    EXPECT_NE(open, automatic);
    // A difference in digits alone makes two numberings unequal.
    EXPECT_NE(automatic, Administration::Numbering::automatic({QStringLiteral("P"), true, 4}));
}

TEST(AdministrationScheme, patternAndExample) {
    struct Case {
        Administration::Scheme scheme;
        const char* pattern;
        const char* example;
    };
    // The example is the first serial of the scheme: P, 26 for 2026, then 1 padded to three digits
    // gives P26001. A prefix is not escaped, so "{yyyy}-" acts as a placeholder and gives 2026-01,
    // while "A{" makes a pattern that yields no example. Widths 1 to 18 work; 0, 19 and negative
    // ones give empty braces and an empty example.
    const Case cases[] = {
        {p3, "P{yy}{000}", "P26001"},
        {{QStringLiteral("INT-"), false, 4}, "INT-{0000}", "INT-0001"},
        {{QString(), false, 1}, "{0}", "1"},
        {{QStringLiteral("P"), true, 0}, "P{yy}{}", ""},
        {{QStringLiteral("A{"), false, 3}, "A{{000}", ""},
        {{QStringLiteral("{yyyy}-"), false, 2}, "{yyyy}-{00}", "2026-01"},
        {{QStringLiteral("X"), false, 18}, "X{000000000000000000}", "X000000000000000001"},
        // Widths from a hostile file never allocate or crash: they cannot be parsed.
        {{QStringLiteral("P"), false, 19}, "P{}", ""},
        {{QStringLiteral("P"), false, -1}, "P{}", ""},
        {{QStringLiteral("P"), true, std::numeric_limits<qint64>::max()}, "P{yy}{}", ""},
        {{QStringLiteral("P"), true, std::numeric_limits<qint64>::min()}, "P{yy}{}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.scheme.pattern(), QString::fromUtf8(c.pattern));
        // Only the year of the moment matters, and mid2026 falls in 2026 whatever zone the tests
        // run in.
        EXPECT_EQ(c.scheme.example(mid2026), QString::fromUtf8(c.example));
    }
}

TEST(AdministrationJson, writesTheTaggedNumberingShape) {
    const Administration a{QStringLiteral("studio"), QStringLiteral("Studio"),
                           Administration::Numbering::automatic(p3), false};
    // Compared as text, so the order of the keys and the "_0" wrapper around the scheme are fixed
    // along with the values.
    EXPECT_EQ(test::compact(a.toJson()),
              R"({"id":"studio","name":"Studio","numbering":{"automatic":{"_0":)"
              R"({"prefix":"P","includesYear":true,"digits":3}}},"keepsLocal":false})");
    const Administration local{QStringLiteral("default"), QStringLiteral("Local"), {}, true};
    EXPECT_EQ(test::compact(local.toJson()),
              R"({"id":"default","name":"Local","numbering":{"open":{}},"keepsLocal":true})");
    // Reading back what was written gives an equal value, for both kinds of numbering.
    EXPECT_EQ(Administration::fromJson(test::objectOf(a.toJson())), a);
    EXPECT_EQ(Administration::fromJson(test::objectOf(local.toJson())), local);
}

// The unknown key "other" is passed over as well.
TEST(AdministrationJson, missingNumberingAndKeepsLocalTakeDefaults) {
    const Administration a =
        Administration::fromJson(test::objectOf(R"({"id":"x","name":"X","other":true})"));
    EXPECT_TRUE(a.numbering.isOpen());
    EXPECT_FALSE(a.keepsLocal);
    EXPECT_FALSE(a.isLocalOnly());
}

TEST(AdministrationJson, numberingNeedsExactlyOneKnownKey) {
    struct Case {
        const char* json;
        bool ok;
    };
    // Unknown keys beside a known one are ignored, but both known keys together, or neither, fail.
    // The value must be an object, and a scheme needs all its fields with a whole number of
    // digits.
    const Case cases[] = {
        {R"({"open":{}})", true},
        {R"({"open":{"ignored":1},"extra":2})", true},
        {R"({"automatic":{"_0":{"prefix":"P","includesYear":true,"digits":3}}})", true},
        {R"({"open":{},"automatic":{"_0":{"prefix":"P","includesYear":true,"digits":3}}})", false},
        {R"({})", false},
        {R"({"manual":{}})", false},
        {R"({"open":1})", false},
        {R"({"open":null})", false},
        {R"({"automatic":{}})", false},
        {R"({"automatic":{"_0":{"prefix":"P","includesYear":true}}})", false},
        {R"({"automatic":{"_0":{"prefix":"P","includesYear":true,"digits":2.5}}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.ok)
            EXPECT_NO_THROW(Administration::Numbering::fromJson(test::objectOf(c.json)));
        else
            EXPECT_THROW(Administration::Numbering::fromJson(test::objectOf(c.json)),
                         DecodingError);
    }
    try {
        // The object has one key, but an unknown one does not count, so the message still speaks
        // of the number of keys.
        Administration::Numbering::fromJson(test::objectOf(R"({"x":{}})"));
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Invalid number of keys found, expected one."));
    }
}

// Nine quintillion still fits in a signed 64-bit integer, so reading succeeds; the example must
// then come back empty instead of building a text that wide.
TEST(AdministrationJson, hostileDigitsAreReadAndSurvived) {
    const auto numbering = Administration::Numbering::fromJson(test::objectOf(
        R"({"automatic":{"_0":{"prefix":"P","includesYear":false,"digits":9000000000000000000}}})"));
    ASSERT_TRUE(numbering.scheme().has_value());
    EXPECT_EQ(numbering.scheme()->example(mid2026), QString());
}

TEST(AdministrationJson, idAndNameAreRequired) {
    // keepsLocal may be absent, but when present with the wrong type it throws instead of falling
    // back to false. A numeric id is not turned into text either.
    for (const char* json : {R"({"name":"X"})", R"({"id":"x"})", R"({"id":1,"name":"X"})",
                             R"({"id":"x","name":"X","keepsLocal":"no"})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(Administration::fromJson(test::objectOf(json)), DecodingError);
    }
}

TEST(Administration, equalityAndHashAreFieldWise) {
    const Administration a{QStringLiteral("x"), QStringLiteral("X"), {}, false};
    Administration b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    b.numbering = Administration::Numbering::automatic(p3);
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; this pair shows that the numbering takes part in
    // it.
    EXPECT_NE(qHash(a), qHash(b));
    // Starts again from a, so that keepsLocal is the only difference in the last check.
    b = a;
    b.keepsLocal = true;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace vok
