/*
 * Checks how client names are compared, merged and suggested. Comparison goes through a folded
 * key, so spelling variants meet under one key while the lists hand back names as somebody wrote
 * them. Merging picks one written form per key and sorts the result; suggesting matches typed text
 * against known names and reports how many it found beside the few it shows. The helper below
 * turns UTF-8 literals into the string lists these functions take.
 */
#include "RecordsTestSupport.h"

#include "model/ClientName.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

QStringList list(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names)
        out.append(QString::fromUtf8(n));
    return out;
}

TEST(ClientName, foldIgnoresCaseAccentsWidthAndSpacing) {
    for (const char* name : {"Acme", "ACME", "Ácme", " acme ", "ａｃｍｅ", "\tACME\n"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ClientName::fold(QString::fromUtf8(name)), QStringLiteral("acme"));
    }
    // Inner spacing folds too: two blanks become one, and the no-break space becomes a plain
    // blank. Text made only of white space folds to an empty key.
    EXPECT_EQ(ClientName::fold(u"Acme  and\u00A0Co"), QStringLiteral("acme and co"));
    EXPECT_EQ(ClientName::fold(u" \n "), QString());
}

TEST(ClientName, sameNeedsANonEmptyKey) {
    EXPECT_TRUE(ClientName::same(u"Acme", u"ÁCME "));
    EXPECT_FALSE(ClientName::same(u"Acme", u"Acme Corp"));
    // Equal empty keys still don't count as the same client, otherwise two entries without a
    // client would be joined.
    EXPECT_FALSE(ClientName::same(u"", u""));
    EXPECT_FALSE(ClientName::same(u"  ", u"  "));
    EXPECT_FALSE(ClientName::same(u" ", u""));
}

TEST(ClientName, distinctKeepsTheMostFrequentFormSorted) {
    struct Case {
        QStringList names;
        QStringList expected;
    };
    const Case cases[] = {
        {list({"Acme", "ACME", "Acme", "beta", " "}), list({"Acme", "beta"})},
        {list({"Ácme", "Acme"}), list({"Acme"})},                             // tie: standard order
        {list({"zeta", " Zeta ", "ZETA", "ZETA"}), list({"ZETA"})},           // trimmed forms count
        {list({"item 10", "item 9", "Item 9"}), list({"Item 9", "item 10"})}, // fixed tie-break
        {list({"Acme  Co", "Acme Co", "Acme  Co"}), list({"Acme  Co"})},      // inner spacing kept
        {list({"Cafe\u0301", "Café", "CAFE"}), list({"Cafe\u0301"})}, // canonically equal forms
        {{}, {}},
    };
    // Names are grouped by folded key and trimmed before counting. In the third case "ZETA" occurs
    // twice and "zeta" and "Zeta" once each, so "ZETA" wins. The fourth also shows numeric
    // sorting, with 9 before 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(u'|').toStdString());
        EXPECT_EQ(ClientName::distinct(c.names), c.expected);
    }
}

TEST(ClientName, suggestionsPutNamesBeginningWithTheTextFirst) {
    const auto s = ClientName::suggestions(u"ac", list({"Bacon Inc", "Acme Corp", "Acme"}), 5);
    EXPECT_EQ(s.shown, list({"Acme", "Acme Corp", "Bacon Inc"}));
    EXPECT_EQ(s.total, 3);
    EXPECT_EQ(s.hidden(), 0);
    EXPECT_FALSE(s.isEmpty());
}

TEST(ClientName, suggestionsLeaveOutTheClientTypedInFull) {
    const QStringList known = list({"Acme", "Acme Corp", "Zacme", "Beta"});
    // The typed text folds to "acme", which drops "Acme" itself; "Zacme" stays because a match
    // inside a name counts as well.
    EXPECT_EQ(ClientName::suggestions(u"  ÁCME ", known, 5).shown, list({"Acme Corp", "Zacme"}));
    EXPECT_EQ(ClientName::suggestions(u"acme  corp", known, 5).shown, QStringList());
}

TEST(ClientName, suggestionsCountEveryMatchButShowAtMostTheLimit) {
    const QStringList known = list({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "b"});
    const auto s = ClientName::suggestions(u"a", known, 5);
    EXPECT_EQ(s.shown, list({"a1", "a2", "a3", "a4", "a5"}));
    EXPECT_EQ(s.total, 8);
    EXPECT_EQ(s.hidden(), 3);
    // The limit cuts only what is shown, so with limit 0 the 8 matches are still counted and
    // hidden. A negative limit shows nothing.
    EXPECT_EQ(ClientName::suggestions(u"a", known, 0).hidden(), 8);
    EXPECT_TRUE(ClientName::suggestions(u"a", known, -1).isEmpty());
}

TEST(ClientName, blankTypingSuggestsNothing) {
    for (const char* typed : {"", "   ", "\n\t"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(ClientName::suggestions(QString::fromUtf8(typed), list({"Acme"}), 5),
                  ClientName::Suggestions::none);
    }
    EXPECT_EQ(ClientName::Suggestions::none.total, 0);
    EXPECT_TRUE(ClientName::Suggestions::none.isEmpty());
    EXPECT_EQ((ClientName::Suggestions{{}, 2}).hidden(), 2);
    // One more shown than the total would give -1; the hidden count stops at 0.
    EXPECT_EQ((ClientName::Suggestions{list({"a", "b"}), 1}).hidden(), 0);
}

} // namespace
} // namespace vok
