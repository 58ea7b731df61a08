/*
 * Checks how typed search text is judged to be a project number, a client or nothing. The cases
 * form a table of GuessCase values, run through one parameterised test that calls classify with
 * the known numbers, the known clients and an optional scheme prefix. The table also fixes the
 * precedence of the rules, such as a known client winning over text that looks like a number.
 */
#include "model/SearchGuess.h"
#include "common/Printers.h"

#include <gtest/gtest.h>

#include <optional>

namespace vok {

// GoogleTest finds PrintTo by argument-dependent lookup, so it stands in vok beside SearchGuess
// and not in the unnamed namespace below. With it a failed comparison shows the kind and text of
// both guesses.
inline void PrintTo(const SearchGuess& guess, std::ostream* os) {
    switch (guess.kind) {
    case SearchGuess::Kind::number:
        *os << "number(" << guess.text.toStdString() << ')';
        return;
    case SearchGuess::Kind::client:
        *os << "client(" << guess.text.toStdString() << ')';
        return;
    case SearchGuess::Kind::nothing:
        *os << "nothing";
        return;
    }
}

namespace {

struct GuessCase {
    // UTF-16 literals with escapes let a case spell out exact code units, such as a no-break space
    // or full-width letters.
    const char16_t* typed;
    QStringList numbers;
    QStringList clients;
    std::optional<QString> schemePrefix;
    // For a known client the expected text is the stored spelling, not the typed one: acme gives
    // Acme.
    SearchGuess expected;
};

SearchGuess number(const char16_t* text) {
    return SearchGuess::number(QString::fromUtf16(text));
}
SearchGuess client(const char16_t* text) {
    return SearchGuess::client(QString::fromUtf16(text));
}

class SearchGuessClassify : public testing::TestWithParam<GuessCase> {};

// Runs once per table row. The typed text is added to the failure message because the test name
// gives just the position of the row.
TEST_P(SearchGuessClassify, guessesWhatTheTypedTextIs) {
    const GuessCase& c = GetParam();
    EXPECT_EQ(
        SearchGuess::classify(QString::fromUtf16(c.typed), c.numbers, c.clients, c.schemePrefix),
        c.expected)
        << QString::fromUtf16(c.typed).toStdString();
}

const QStringList kNone;
const QStringList kAcme{QStringLiteral("Acme")};

// The three numeric characters need not stand together or be ASCII: a1b2c3 has three, and so has x
// followed by Ⅻ, ½ and 7. With the known number PRJ-1, p is taken as the start of a number but PR1
// as a client; with ABC, ab is a number while ab1 and abcd are clients. 12 has too few digits and
// no letter, so it gives nothing. White space blocks the number rule, which makes "Acme 2024" a
// client.
INSTANTIATE_TEST_SUITE_P(
    SearchGuess, SearchGuessClassify,
    testing::Values(
        // Nothing typed.
        GuessCase{u"", kNone, kAcme, std::nullopt, SearchGuess::nothing()},
        GuessCase{u" \n\t\u00A0", kNone, kAcme, std::nullopt, SearchGuess::nothing()},
        // Known clients, in their own spelling; case and diacritics ignored, width not.
        GuessCase{u"acme", kNone, kAcme, std::nullopt, client(u"Acme")},
        GuessCase{u"  \u00C1CME \n", kNone, kAcme, std::nullopt, client(u"Acme")},
        GuessCase{u"acme",
                  kNone,
                  {QStringLiteral("ACME"), QStringLiteral("Acme")},
                  std::nullopt,
                  client(u"ACME")},
        GuessCase{u"\uFF41\uFF43\uFF4D\uFF45", kNone, kAcme, std::nullopt,
                  client(u"\uFF41\uFF43\uFF4D\uFF45")},
        // A known client wins over a number-like text.
        GuessCase{u"2024", kNone, {QStringLiteral("2024")}, std::nullopt, client(u"2024")},
        // Three numeric characters anywhere.
        GuessCase{u"2024", kNone, kNone, std::nullopt, number(u"2024")},
        GuessCase{u"Acme2024", kNone, kAcme, std::nullopt, number(u"Acme2024")},
        GuessCase{u"a1b2c3", kNone, kNone, std::nullopt, number(u"a1b2c3")},
        GuessCase{u"\u0662\u0660\u0662\u0664", kNone, kNone, std::nullopt,
                  number(u"\u0662\u0660\u0662\u0664")},
        GuessCase{u"x\u216B\u00BD7", kNone, kNone, std::nullopt, number(u"x\u216B\u00BD7")},
        // Known letter prefixes.
        GuessCase{u"P26", {QStringLiteral("P26001")}, kNone, std::nullopt, number(u"P26")},
        GuessCase{u"p", {QStringLiteral("PRJ-1")}, kNone, std::nullopt, number(u"p")},
        GuessCase{u"PR1", {QStringLiteral("PRJ-1")}, kNone, std::nullopt, client(u"PR1")},
        GuessCase{u"ab", {QStringLiteral("ABC")}, kNone, std::nullopt, number(u"ab")},
        GuessCase{u"ab1", {QStringLiteral("ABC")}, kNone, std::nullopt, client(u"ab1")},
        GuessCase{u"abcd", {QStringLiteral("ABC")}, kNone, std::nullopt, client(u"abcd")},
        GuessCase{u"\u00DF1", {QStringLiteral("SS12")}, kNone, std::nullopt, number(u"\u00DF1")},
        GuessCase{u"12", {QStringLiteral("4711")}, kNone, std::nullopt, SearchGuess::nothing()},
        // The scheme's prefix counts as known, upper-cased; an empty one is ignored.
        GuessCase{u"ab-1", kNone, kNone, QStringLiteral("ab-"), number(u"ab-1")},
        GuessCase{u"ab1", kNone, kNone, QStringLiteral("AB-"), client(u"ab1")},
        GuessCase{u"a", kNone, kNone, QStringLiteral("AB-"), number(u"a")},
        GuessCase{u"a", kNone, kNone, QString(), client(u"a")},
        // White space (including the no-break space) rules out a number.
        GuessCase{u"Acme 2024", kNone, kNone, std::nullopt, client(u"Acme 2024")},
        GuessCase{
            u"P\u00A0260", {QStringLiteral("P26001")}, kNone, std::nullopt, client(u"P\u00A0260")},
        GuessCase{u"12 34", kNone, kNone, std::nullopt, SearchGuess::nothing()},
        GuessCase{u"-", kNone, kNone, std::nullopt, SearchGuess::nothing()},
        GuessCase{u"\u00E9t\u00E9", kNone, kNone, std::nullopt, client(u"\u00E9t\u00E9")}));

} // namespace
} // namespace vok
