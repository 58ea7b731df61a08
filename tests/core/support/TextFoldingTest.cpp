/*
 * Checks the Unicode text helpers: folding of case, diacritics and width, searching and comparing
 * folded text, trimming, grapheme splitting, character classes and the locale-aware sort order.
 * Most checks pair a literal with its exact result. Helpers called without a locale may follow the
 * process-wide default, so tests that change it set it back to US English before they end. The
 * sort order is checked through single comparisons, through sorted lists and in a child process
 * started under the C locale.
 */
#include "support/TextFolding.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

namespace vok {
namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

TEST(TextFolding, foldsCaseDiacriticsAndWidth) {
    struct Case {
        const char16_t* text;
        const char16_t* folded;
    };
    // Folding removes marks that decompose from their letter, so É becomes e, but æ and ø have no
    // such decomposition and stay. The last capital sigma becomes σ and not the word-final ς, so
    // the result does not depend on a letter's place in the word. Half-width katakana widen while
    // full-width Latin letters narrow.
    const Case cases[] = {
        {u"", u""},
        {u"Acme Corp 2024", u"acme corp 2024"},
        {u"  Mixed  Blanks ", u"  mixed  blanks "},
        {u"Straße", u"strasse"},
        {u"ÉCOLE", u"ecole"},
        {u"Café Crème", u"cafe creme"},
        {u"e\u0301te\u0301", u"ete"},
        {u"ＡＢＣ", u"abc"},
        {u"Ｃａｆé ２０２４", u"cafe 2024"},
        {u"ｶﾀｶﾅ", u"カタカナ"},
        {u"ΣΑΣ", u"σασ"},
        {u"İstanbul", u"istanbul"},
        {u"Ærøskøbing", u"ærøskøbing"},
        {u"ﬁle", u"file"},
        {u"Ñandú", u"nandu"},
        {u"Zürich 😀", u"zurich 😀"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fold(s(c.text)), s(c.folded)) << QString::fromUtf16(c.text).toStdString();
}

TEST(TextFolding, foldsOnlyWhatTheOptionsSayAndHonoursTurkishI) {
    // The three flags are case, diacritics and width, in that order; each of these calls turns on
    // one and must leave the other two aspects of the text alone.
    EXPECT_EQ(fold(u"École ＡＢ", FoldOptions{true, false, false}), s(u"école ａｂ"));
    EXPECT_EQ(fold(u"École ＡＢ", FoldOptions{false, true, false}), s(u"Ecole ＡＢ"));
    EXPECT_EQ(fold(u"École ＡＢ", FoldOptions{false, false, true}), s(u"École AB"));
    EXPECT_EQ(fold(u"Acme", FoldOptions{false, true, true}), s(u"Acme"));
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    EXPECT_EQ(fold(u"ISTANBUL", FoldOptions{}, turkish), s(u"ıstanbul"));
    EXPECT_EQ(fold(u"İzmir", FoldOptions{}, turkish), s(u"izmir"));
    EXPECT_EQ(fold(u"ISTANBUL", FoldOptions{}, QLocale(QLocale::English)), s(u"istanbul"));
    // Without a locale argument fold takes the default one, so the same call gives another result
    // once the default changes.
    QLocale::setDefault(turkish);
    EXPECT_EQ(fold(u"ISTANBUL"), s(u"ıstanbul"));
    EXPECT_EQ(fold(u"ankara"), s(u"ankara"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(fold(u"ISTANBUL"), s(u"istanbul"));
    // Case folding alone still turns ß into ss, so the result can be longer than the input, but it
    // keeps accents.
    EXPECT_EQ(foldCase(u"Straße ΣΑΣ"), s(u"strasse σασ"));
    EXPECT_EQ(foldCase(u"Crème"), s(u"crème"));
}

TEST(TextFolding, insensitiveComparisonsIgnoreCaseDiacriticsAndWidth) {
    EXPECT_TRUE(insensitiveEquals(u"cafe", u"CAFÉ"));
    EXPECT_TRUE(insensitiveEquals(u"cafe", u"ｃａｆｅ"));
    EXPECT_TRUE(insensitiveEquals(u"Acme", u"aCME"));
    EXPECT_FALSE(insensitiveEquals(u"Acme", u"Acm"));
    EXPECT_FALSE(insensitiveEquals(u"cafe", u"ｃａｆｅ", FoldOptions{true, true, false}));
    EXPECT_FALSE(insensitiveEquals(u"cafe", u"CAFÉ", FoldOptions{true, false, true}));
    EXPECT_TRUE(insensitiveEquals(u"Crème", u"CREME", FoldOptions{true, true, false}));
    // No locale: the dotted capital I is an i.
    EXPECT_TRUE(insensitiveEquals(u"İSTANBUL", u"istanbul"));

    // Only the first argument is folded during the search; the needle must already be folded. A
    // needle that still carries an accent or a capital therefore finds nothing, even in a text
    // that contains it literally.
    EXPECT_TRUE(foldedContains(u"Big CAFÉ on the corner", u"cafe"));
    EXPECT_TRUE(foldedContains(u"ｃａｆｅ latte", u"cafe"));
    EXPECT_TRUE(foldedContains(u"Acme Corp", u"corp"));
    EXPECT_TRUE(foldedContains(u"anything", u""));
    EXPECT_TRUE(foldedContains(u"", u""));
    EXPECT_FALSE(foldedContains(u"", u"x"));
    EXPECT_FALSE(foldedContains(u"Acme", u"acmé"));
    EXPECT_FALSE(foldedContains(u"Acme Corp", u"corporation"));
    // The needle has seven letters and matches the six of "Straße", so lengths taken before
    // folding cannot rule out a match.
    EXPECT_TRUE(foldedContains(u"Straße 5", u"strasse"));
    EXPECT_TRUE(foldedContains(u"Acme Zürich", u"acme"));
    EXPECT_TRUE(foldedContains(u"Acme Zürich", u"zurich"));
    EXPECT_TRUE(foldedContains(u"Acme Zu\u0308rich", u"zurich"));
    EXPECT_FALSE(foldedContains(u"Acme Zürich", u"zürich")) << "needles come folded";
    EXPECT_FALSE(foldedContains(u"ab", u"abc"));
    // Folding does not drop the space: the text becomes "acme z", which does not contain "acmez".
    EXPECT_FALSE(foldedContains(u"Acme Ｚ", u"acmez"));
}

TEST(TextFolding, trimsAndCollapsesUnicodeWhiteSpaceAndLineBreaks) {
    // Only the ends are trimmed, so the two spaces between x and y stay; collapsing is what
    // reduces an inner run to one space.
    EXPECT_EQ(trimmed(u" \t\n\r\u00A0x  y\u2028\u3000\u0085"), s(u"x  y"));
    EXPECT_EQ(trimmed(u" \n "), QString());
    EXPECT_EQ(trimmed(u"x"), s(u"x"));
    EXPECT_EQ(trimmed(u"\u200Bx"), s(u"\u200Bx")) << "a zero-width space is not white space";
    EXPECT_EQ(collapsedWhitespace(u"  a \n\t b\u00A0\u00A0c "), s(u"a b c"));
    EXPECT_EQ(collapsedWhitespace(u" \n "), QString());
    EXPECT_TRUE(containsWhitespace(u"a\u00A0b"));
    EXPECT_FALSE(containsWhitespace(u"a-b"));
    EXPECT_TRUE(isWhitespace(U'\u2029'));
    EXPECT_FALSE(isWhitespace(U'x'));
}

TEST(TextFolding, trimmingBlanksKeepsLineBreaks) {
    struct Case {
        const char16_t* text;
        const char16_t* trimmed;
    };
    // Unlike trimmed, this stops at the first line break from either end: "\t\nx\n " loses the tab
    // and the last space but keeps both newlines. Vertical tab, form feed and U+0085 count as line
    // breaks here.
    const Case cases[] = {
        {u"", u""},
        {u" \t x y \t ", u"x y"},
        {u"\u00A0\u1680\u2000\u200A\u202F\u205F\u3000x\u3000", u"x"},
        {u"\nx\r\n", u"\nx\r\n"},
        {u" \v\f\u0085\u2028\u2029 ", u"\v\f\u0085\u2028\u2029"},
        {u"\t\nx\n ", u"\nx\n"},
        {u"\u200Bx\u200B", u"\u200Bx\u200B"},
        {u" \t ", u""},
        {u"\u00A0\t\u3000", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(s(c.text).toStdString());
        EXPECT_EQ(trimmedBlanks(c.text), s(c.trimmed));
        // A text is blank exactly when trimming blanks leaves nothing, so one made of blanks and
        // line breaks is not blank.
        EXPECT_EQ(isBlank(c.text), s(c.trimmed).isEmpty());
    }
}

TEST(TextFolding, trimmingATextWithNothingToTrimSharesIt) {
    const QString text = QStringLiteral("x y").repeated(4);
    // Equal data pointers show that no copy was made; text stays alive during the call, so a copy
    // could not sit at the same address.
    EXPECT_EQ(trimmed(text).constData(), text.constData());
    const QString padded = QStringLiteral(" ") + text + QStringLiteral("\n");
    EXPECT_EQ(trimmed(padded), text);
    EXPECT_EQ(trimmedBlanks(padded), text + QStringLiteral("\n"));
}

TEST(TextFolding, comparesCanonicalFormsAndSplitsGraphemes) {
    EXPECT_TRUE(canonicallyEqual(u"é", u"e\u0301"));
    EXPECT_TRUE(canonicallyEqual(u"Acme", u"Acme"));
    EXPECT_FALSE(canonicallyEqual(u"é", u"e"));
    EXPECT_FALSE(canonicallyEqual(u"ﬁ", u"fi")) << "compatibility forms stay distinct";
    EXPECT_EQ(canonicalForm(u"e\u0301"), s(u"é"));
    // The thumb with its skin tone and the flag are two scalars each, and each scalar is a
    // surrogate pair, yet both must come out as one element.
    EXPECT_EQ(graphemes(u"e\u0301👍🏽🇳🇱a b"),
              (QStringList{s(u"e\u0301"), s(u"👍🏽"), s(u"🇳🇱"), s(u"a"), s(u" "), s(u"b")}));
    EXPECT_TRUE(graphemes(u"").isEmpty());
}

TEST(TextFolding, lettersAndNumbersByTheirFirstScalar) {
    struct Case {
        const char16_t* character;
        bool letter;
        bool number;
    };
    // The two classes are not exclusive: the Roman numeral Ⅻ is in both. A base letter with a
    // combining mark is judged by the letter, and a mark alone is neither. 𝐀 lies outside the
    // basic plane, so looking at its first UTF-16 unit alone would not find a letter.
    const Case cases[] = {
        {u"a", true, false},  {u"É", true, false},       {u"ж", true, false},
        {u"中", true, false}, {u"e\u0301", true, false}, {u"7", false, true},
        {u"٣", false, true},  {u"½", false, true},       {u"²", false, true},
        {u"Ⅻ", true, true},   {u"😀", false, false},      {u"-", false, false},
        {u" ", false, false}, {u"", false, false},       {u"\u0301", false, false},
        {u"𝐀", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLetter(QStringView(c.character)), c.letter) << s(c.character).toStdString();
        EXPECT_EQ(isNumber(QStringView(c.character)), c.number) << s(c.character).toStdString();
    }
}

TEST(TextFolding, standardOrderIsNumericCaseBlindAndTotal) {
    EXPECT_LT(localizedStandardCompare(u"file2", u"file10"), 0);
    EXPECT_GT(localizedStandardCompare(u"file10", u"file2"), 0);
    EXPECT_LT(localizedStandardCompare(u"apple", u"Banana"), 0);
    // The accent weighs less than the letters: both words start as "ap", and f comes before p.
    EXPECT_LT(localizedStandardCompare(u"Äpfel", u"apple"), 0);
    // Equal under the collation: code point order decides, so only identical texts tie.
    EXPECT_LT(localizedStandardCompare(u"A", u"a"), 0);
    EXPECT_GT(localizedStandardCompare(u"a", u"A"), 0);
    EXPECT_EQ(localizedStandardCompare(u"same", u"same"), 0);

    QStringList names{"file10", "File2", "file2", "apple", "Äpfel", "Zebra", "file1"};
    std::stable_sort(names.begin(), names.end(), StandardOrder(QLocale(QLocale::English)));
    // File2 and file2 differ only in case, so code points decide and the capital comes first,
    // although the input had the same order already.
    EXPECT_EQ(names, (QStringList{"Äpfel", "apple", "file1", "File2", "file2", "file10", "Zebra"}));
}

TEST(TextFolding, standardOrderFollowsTheLocale) {
    // Swedish sorts Ä after Z; English keeps it with A.
    const StandardOrder swedish(QLocale(QLocale::Swedish, QLocale::Sweden));
    const StandardOrder english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_GT(swedish.compare(u"Äpple", u"Zebra"), 0);
    EXPECT_LT(english.compare(u"Äpple", u"Zebra"), 0);
    // The free function follows the default locale of the moment, so an order kept from an earlier
    // call must not outlive a change of default.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_GT(localizedStandardCompare(u"Äpple", u"Zebra"), 0);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_LT(localizedStandardCompare(u"Äpple", u"Zebra"), 0);
}

TEST(TextFolding, standardOrderUnderTheCLocaleIsStillNumericAndAccentAware) {
    // Plain code point order would put "file10" before "file2" and "Émile" after "Zed", since É is
    // U+00C9 and Z is U+005A.
    const QStringList sorted{"Émile", "File2", "file2", "file10", "Project 2", "Project 10", "Zed"};
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::C), QLocale("POSIX")}) {
        SCOPED_TRACE(locale.name().toStdString());
        const StandardOrder order(locale);
        EXPECT_LT(order.compare(u"Project 2", u"Project 10"), 0);
        EXPECT_LT(order.compare(u"Émile", u"Zed"), 0);
        EXPECT_LT(order.compare(u"apple", u"Banana"), 0);
        // Equal but for case: code point order still decides, and only identical texts tie.
        EXPECT_LT(order.compare(u"A", u"a"), 0);
        EXPECT_EQ(order.compare(u"same", u"same"), 0);
        QStringList names{"Zed", "file10", "Project 10", "File2", "Émile", "Project 2", "file2"};
        std::stable_sort(names.begin(), names.end(), order);
        EXPECT_EQ(names, sorted);
    }
    // A process whose locale resolves to C sorts the same way.
    QLocale::setDefault(QLocale::c());
    EXPECT_LT(localizedStandardCompare(u"Project 2", u"Project 10"), 0);
    EXPECT_LT(localizedStandardCompare(u"Émile", u"Zed"), 0);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(TextFolding, sortingByKeysGivesTheOrderOfComparingPairs) {
    // Chosen to strain sort keys: an empty text, a control character, leading punctuation,
    // full-width letters, and "á" both composed and decomposed, which are canonically equal but
    // still different texts that need a fixed order.
    const QStringList texts{"file10",    "File2",    "file2",   "",      "\u0001",    "Äpfel",
                            "apple",     "Zebra",    "Émile",   "emile", "Project 2", "Project 10",
                            "project 2", "ｆｉｌｅ", "-dash",   "dash",  "Ångström",  "Øre",
                            "z",         "Z",        "a\u0301", "\u00e1"};
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::Swedish, QLocale::Sweden), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const StandardOrder order(locale);
        QStringList pairwise = texts;
        std::sort(pairwise.begin(), pairwise.end(), order);
        EXPECT_EQ(order.sorted(texts), pairwise);
        // The reversed input must give the same list, so no tie may be settled by where a text
        // stood in the input.
        QStringList reversed(texts.rbegin(), texts.rend());
        EXPECT_EQ(order.sorted(reversed), pairwise);
    }
}

TEST(TextFolding, standardOrderOfTheSystemLocaleUnderLcAllC) {
    // The system locale is read once per process, so the check runs in a child started with C.
    if (qEnvironmentVariableIsSet("VOK_TEST_LC_ALL_C")) {
        // Confirms that the environment took effect; otherwise the comparisons could pass under
        // some other locale.
        ASSERT_EQ(QLocale::system().language(), QLocale::C);
        const StandardOrder order(QLocale::system());
        EXPECT_LT(order.compare(u"Project 2", u"Project 10"), 0);
        EXPECT_LT(order.compare(u"Émile", u"Zed"), 0);
        return;
    }
    // Starts from a copy of the parent's environment, so that the child keeps every other setting
    // the test program may need to run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    environment.insert("LANG", "C");
    environment.insert("VOK_TEST_LC_ALL_C", "1");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test program again, with the filter set to this one test, whose name must
    // match the filter text.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=TextFolding.standardOrderOfTheSystemLocaleUnderLcAllC"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

} // namespace vok
