#include "model/Search.h"
#include "common/Printers.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

TEST(SearchNeedle, blankQueryIsEmptyAndMatchesEverything) {
    const Search::Needle needle(u" \t\n\r\u00A0 ");
    EXPECT_TRUE(needle.isEmpty());
    EXPECT_TRUE(needle.matchesRaw({}));
    EXPECT_TRUE(needle.matchesRaw({QString()}));
    EXPECT_TRUE(needle.matchesFolded(u"anything"));
    EXPECT_TRUE(Search::matches(u"\n", {}));
}

TEST(SearchNeedle, foldsTheTrimmedQuery) {
    const Search::Needle needle(u"  Caf\u00C9 \n");
    EXPECT_EQ(needle.folded, QStringLiteral("cafe"));
    EXPECT_EQ(needle, Search::Needle(u"cafe"));
    EXPECT_NE(needle, Search::Needle(u"cafes"));
    // Inner white space is kept as typed.
    EXPECT_EQ(Search::Needle(u" a  b ").folded, QStringLiteral("a  b"));
}

TEST(Search, foldIgnoresCaseDiacriticsAndWidthWithoutTrimming) {
    EXPECT_EQ(Search::fold(u" Caf\u00E9 "), QStringLiteral(" cafe "));
    EXPECT_EQ(Search::fold(u"\uFF23\uFF41\uFF46\uFF45"), QStringLiteral("cafe"));
    EXPECT_EQ(Search::fold(u"Stra\u00DFe"), QStringLiteral("strasse"));
}

TEST(Search, matchesIgnoreCaseDiacriticsAndWidth) {
    const struct {
        const char16_t* query;
        QStringList texts;
        bool expected;
    } cases[] = {
        {u"cafe", {QStringLiteral("Grand CAF\u00C9")}, true},
        {u"cafe", {QStringLiteral("\uFF43\uFF41\uFF46\uFF45 noir")}, true},
        {u"CAF\u00C9", {QStringLiteral("cafe")}, true},
        {u"cafe\u0301", {QStringLiteral("CAF\u00C9")}, true},
        {u"strasse", {QStringLiteral("Hauptstra\u00DFe 1")}, true},
        {u"P26", {QString(), QStringLiteral("Acme"), QStringLiteral("p26001")}, true},
        {u"cafe", {QString(), QStringLiteral("tea")}, false},
        {u"cafe", {}, false},
        {u"ca fe", {QStringLiteral("cafe")}, false},
    };
    for (const auto& c : cases) {
        const QString query = QString::fromUtf16(c.query);
        EXPECT_EQ(Search::matches(query, c.texts), c.expected) << query.toStdString();
        EXPECT_EQ(Search::Needle(query).matchesRaw(c.texts), c.expected) << query.toStdString();
    }
}

TEST(SearchNeedle, matchesFoldedIsAPlainSubstringTest) {
    const Search::Needle needle(u"Cafe");
    EXPECT_FALSE(needle.matchesFolded(u"CAF\u00C9"));
    EXPECT_FALSE(needle.matchesFolded(u"Cafe"));
    EXPECT_TRUE(needle.matchesFolded(Search::fold(u"Le CAF\u00C9")));
    EXPECT_TRUE(needle.matchesFolded(u"acme\ncafe\nname"));
}

} // namespace
} // namespace vok
