/*
 * Pins down how version strings are ordered, how release notes become a list of items, and which
 * JSON texts decode into an update manifest. The first two are table-driven: a row is a parameter
 * struct, and one test body runs once per row, so a new case needs only a new row. The version
 * tables also fix what odd input means, because comparing yields an order even for malformed text.
 * Manifest decoding is strict instead and throws DecodingError.
 */
#include "update/UpdateManifest.h"
#include "support/JsonRead.h"
#include "update/Version.h"

#include <gmock/gmock.h>

using namespace vok;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

struct Comparison {
    const char16_t* a;
    const char16_t* b;
    std::strong_ordering expected;
};

class VersionComparison : public testing::TestWithParam<Comparison> {};

TEST_P(VersionComparison, ComparesPartByPartAsNumbers) {
    const auto& c = GetParam();
    EXPECT_TRUE(Version::compare(QStringView(c.a), QStringView(c.b)) == c.expected)
        << QString::fromUtf16(c.a).toStdString() << " vs " << QString::fromUtf16(c.b).toStdString();
    // The comparison is antisymmetric.
    EXPECT_TRUE(Version::compare(QStringView(c.b), QStringView(c.a)) == 0 <=> c.expected);
}

// These describe a as seen from b, so a row ending in `newer` says that a is the later version.
constexpr auto older = std::strong_ordering::less;
constexpr auto same = std::strong_ordering::equal;
constexpr auto newer = std::strong_ordering::greater;

// Missing and empty parts count as zero, so "1..2" reads as 1.0.2 and falls below "1.2" at the
// second part, 0 against 2. ASCII letters and hyphens are dropped and the digits around them join:
// "1.2b3" has the parts 1 and 23, which beats "1.22" and equals "1.23". A part too large for 64
// bits counts as zero, not as a maximum.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionComparison,
    testing::Values(Comparison{u"1.10", u"1.9", newer}, Comparison{u"1.9", u"1.10", older},
                    Comparison{u"1.2", u"1.2.0", same}, Comparison{u"1.2", u"1.2.0.0", same},
                    Comparison{u"1.2.1", u"1.2.0.0", newer}, Comparison{u"1..2", u"1.2", older},
                    Comparison{u"1..2", u"1.0.2", same}, Comparison{u"", u"0", same},
                    Comparison{u"2.0-beta", u"2.0", same}, Comparison{u"1.2b3", u"1.22", newer},
                    Comparison{u"1.2b3", u"1.23", same}, Comparison{u"b3", u"3", same},
                    // Twenty nines do not fit into 64 bits.
                    Comparison{u"99999999999999999999", u"0", same},
                    Comparison{u"9223372036854775807", u"9223372036854775806", newer},
                    // Arabic-Indic digits and vulgar fractions keep a part from reading.
                    Comparison{u"1.\u0663", u"1.0", same}, Comparison{u"1.2\u00BD", u"1.0", same},
                    Comparison{u"v1.0.", u"1", same}, Comparison{u".1", u"0.1", same}));

// The first argument is the candidate and the second the version it is measured against; a tie
// such as 1.3 and 1.3.0 is not newer.
TEST(Version, IsNewerOnlyWhenStrictlyNewer) {
    EXPECT_FALSE(Version::isNewer(u"1.3", u"1.3.0"));
    EXPECT_TRUE(Version::isNewer(u"1.3.1", u"1.3"));
    EXPECT_FALSE(Version::isNewer(u"1.2", u"1.3"));
}

struct Notes {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits, as GoogleTest requires.
    const char* name;
    std::optional<QString> notes;
    QStringList items;
};

class NoteItems : public testing::TestWithParam<Notes> {};

TEST_P(NoteItems, SplitsLinesOrSentences) {
    UpdateManifest manifest;
    manifest.notes = GetParam().notes;
    EXPECT_EQ(manifest.noteItems(), GetParam().items);
}

// A marker counts only with a blank after it, and just one marker and one blank are removed: "-
// Word" keeps two leading spaces, and "- - Twice" keeps its second hyphen. Items that are blank
// are left out.
INSTANTIATE_TEST_SUITE_P(
    Table, NoteItems,
    testing::Values(
        Notes{"Absent", std::nullopt, {}}, Notes{"Empty", QString(), {}},
        Notes{"OnlyBlanks", QStringLiteral("  \n \n\t"), {}},
        Notes{"Markers",
              QStringLiteral("- Faster export\n\n\u2022 New icon"),
              {"Faster export", "New icon"}},
        Notes{"Sentences",
              QStringLiteral("Faster export. New icon."),
              {"Faster export.", "New icon."}},
        Notes{"HyphenBeforeLetter", QStringLiteral("-Faster\nx"), {"-Faster", "x"}},
        Notes{"MarkerTwice", QStringLiteral("- - Twice\nx"), {"- Twice", "x"}},
        Notes{"MarkerThenBlanks", QStringLiteral("-   Word\nx"), {"  Word", "x"}},
        Notes{"OnlyHyphen", QStringLiteral("-\nx"), {"-", "x"}},
        Notes{"StarMarker", QStringLiteral("* One\n*Two"), {"One", "*Two"}},
        Notes{"CrLf", QStringLiteral("- One\r\n- Two\r\n"), {"One", "Two"}},
        Notes{"LineSeparators", QStringLiteral("One\u2028Two\nThree"), {"One", "Two", "Three"}},
        // Without a line feed the text is split into sentences.
        Notes{"OnlyCarriageReturns",
              QStringLiteral("First line\rSecond line"),
              {"First line", "Second line"}}),
    [](const testing::TestParamInfo<Notes>& info) { return std::string(info.param.name); });

// A null for an optional key decodes like an absent one, and unknown keys such as "extra" are
// ignored.
TEST(UpdateManifest, DecodesRequiredAndOptionalKeys) {
    const auto manifest = UpdateManifest::fromJson(
        R"({"version":"2.1","url":"https://tamwick.nl/Vok.tar.xz",
            "publishedAt":"2024-03-05T10:00:00Z","notes":null,"extra":[1]})");
    EXPECT_EQ(manifest.version, "2.1");
    EXPECT_EQ(manifest.url, "https://tamwick.nl/Vok.tar.xz");
    // Seconds since the Unix epoch, in UTC.
    EXPECT_EQ(manifest.publishedAt, 1709632800.0);
    EXPECT_EQ(manifest.notes, std::nullopt);
    EXPECT_EQ(manifest.publishedBy, std::nullopt);
    EXPECT_EQ(manifest, (UpdateManifest{"2.1", "https://tamwick.nl/Vok.tar.xz", 1709632800.0,
                                        std::nullopt, std::nullopt}));
    // Absent notes and empty notes are different values, although both give no items.
    EXPECT_NE(manifest, (UpdateManifest{"2.1", "https://tamwick.nl/Vok.tar.xz", 1709632800.0,
                                        QString(), std::nullopt}));

    // 11:00 at offset +01:00 is 10:00 UTC, so the same number is expected as above.
    const auto full = UpdateManifest::fromJson(
        R"({"version":"2","url":"u","publishedAt":"2024-03-05T11:00:00+01:00",
            "notes":"n","publishedBy":"Tam"})");
    EXPECT_EQ(full.publishedAt, 1709632800.0);
    EXPECT_EQ(full.notes, "n");
    EXPECT_EQ(full.publishedBy, "Tam");
    // Encoding and decoding again must lose nothing, the optional keys included.
    EXPECT_EQ(UpdateManifest::fromJson(toJson(full.toJson())), full);
}

// Covers text that is no JSON object, each required key left out in turn, values of the wrong
// type, and dates lacking a time or carrying fractional seconds. Notes may be null, yet a number
// there is an error.
TEST(UpdateManifest, RejectsWhatIsNotAManifest) {
    for (const char* json : {
             "not json",
             "[]",
             R"({"url":"u","publishedAt":"2024-03-05T10:00:00Z"})",
             R"({"version":"2","publishedAt":"2024-03-05T10:00:00Z"})",
             R"({"version":"2","url":"u"})",
             R"({"version":2,"url":"u","publishedAt":"2024-03-05T10:00:00Z"})",
             R"({"version":"2","url":"u","publishedAt":"2024-03-05"})",
             R"({"version":"2","url":"u","publishedAt":"2024-03-05T10:00:00.5Z"})",
             R"({"version":"2","url":"u","publishedAt":"2024-03-05T10:00:00Z","notes":3})",
         }) {
        EXPECT_THROW(UpdateManifest::fromJson(json), DecodingError) << json;
    }
}

} // namespace
