#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

struct UCollator;

namespace vok {

// What a fold ignores. All three by default.
struct FoldOptions {
    bool caseInsensitive = true;
    bool diacriticInsensitive = true;
    bool widthInsensitive = true;
};

// Full Unicode case folding ("Straße" folds to "strasse", "ΣΑΣ" to "σασ").
QString foldCase(QStringView text);

// Folds for case (full folding), diacritics (marks dropped after canonical decomposition) and
// character width (full-width and half-width forms to their usual forms) as the options say,
// in the given locale (a Turkic locale folds I to dotless ı). Nothing is trimmed. ASCII text
// takes a fast path.
QString fold(QStringView text, FoldOptions options, const QLocale& locale);
// The same in the default locale.
QString fold(QStringView text, FoldOptions options = {});

// Equal after folding with the given options, without a locale.
bool insensitiveEquals(QStringView a, QStringView b, FoldOptions options = {});
// Whether the haystack, folded for case, diacritics and width without a locale, contains the
// needle, which the caller has already folded. An empty needle is contained in everything.
bool foldedContains(QStringView haystack, QStringView foldedNeedle);

// White space and line breaks (the Unicode White_Space property: blanks, tabs, line feeds,
// carriage returns, NEL, no-break spaces, ideographic space, line and paragraph separators).
bool isWhitespace(char32_t scalar);
// The text without white space and line breaks (every isWhitespace character) at either end.
// The QString form hands back the text itself when there is nothing to trim.
QString trimmed(QStringView text);
QString trimmed(const QString& text);
// The text without blanks at either end; line breaks stay. Blanks are the white space that
// does not break a line: tab, space, no-break space and the other space separators (U+1680,
// U+2000 to U+200A, U+202F, U+205F, U+3000). Line breaks are LF, VT, FF, CR, NEL, U+2028 and
// U+2029.
QString trimmedBlanks(QStringView text);
// Empty, or nothing but blanks: what trimmedBlanks leaves is empty.
bool isBlank(QStringView text);
// The text split at white space, empty pieces dropped, joined with one blank.
QString collapsedWhitespace(QStringView text);
bool containsWhitespace(QStringView text);

// Normalization form C.
QString canonicalForm(QStringView text);
// Canonical equivalence: equal after NFC normalization.
bool canonicallyEqual(QStringView a, QStringView b);

// User-perceived characters (extended grapheme clusters) in order.
QStringList graphemes(QStringView text);

// Letter: the scalar has the Unicode Alphabetic property. Number: it has a numeric type
// (decimal digit, digit or numeric: "7", "٣", "½", "Ⅻ"). The text forms test the first
// scalar of the text (false for empty text).
bool isLetter(char32_t scalar);
bool isNumber(char32_t scalar);
bool isLetter(QStringView character);
bool isNumber(QStringView character);

// Plain text order: by Unicode code points (UTF-16 order differs above the surrogates).
int compareCodePoints(QStringView a, QStringView b);

// The locale's standard order for lists people see: the locale's collation ignoring case and
// width, runs of digits compared by value ("file2" before "file10"). The C and POSIX locales
// use ICU's root collation, so a process started with LANG=C still sorts "Émile" before "Zed".
// Texts equal under the collation are ordered by code points, so the order is total. Make one
// per sort.
class StandardOrder {
public:
    explicit StandardOrder(const QLocale& locale = QLocale());

    // Negative, zero or positive. Zero only for identical texts.
    int compare(QStringView a, QStringView b) const;
    bool operator()(QStringView a, QStringView b) const { return compare(a, b) < 0; }
    // The texts in this order. Each text's collation key is made once and the keys are
    // compared as bytes: for many texts far cheaper than collating every pair compared.
    QStringList sorted(QStringList texts) const;

private:
    // Set for the C locale, which QCollator compares by code points alone.
    std::shared_ptr<const UCollator> m_root;
    QCollator m_collator;
};

// StandardOrder in the default locale (a collator is cached per thread).
int localizedStandardCompare(QStringView a, QStringView b);

} // namespace vok
