/*
 * Compares, folds, trims, splits and sorts Unicode text using ICU and Qt. Several functions test
 * for pure ASCII first and then answer without ICU, so a change to the full path has to be matched
 * in its shortcut. Folding runs in a fixed order: width mapping, case folding, then either removal
 * of diacritics or plain NFC composition, which lets folded texts be compared unit by unit.
 * StandardOrder ranks by collation and settles ties by code point; its sorting uses precomputed
 * keys where it can, and these have to agree with compare().
 */
#include "support/TextFolding.h"

#include <QTextBoundaryFinder>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vok {
namespace {

bool isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

bool isTurkic(const QLocale& locale) {
    return locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
}

// QChar and UChar are both 16-bit units, so the view is passed without a copy. A view need not be
// zero-terminated, which is why the calls also pass icuLength.
const UChar* icu(QStringView text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

int32_t icuLength(QStringView text) {
    return static_cast<int32_t>(text.size());
}

// Runs an ICU string function that writes into a buffer, growing it when it is too small.
template <typename Function>
QString icuTransform(QStringView text, qsizetype guess, Function transform) {
    QString result(std::max<qsizetype>(guess, 8), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = transform(reinterpret_cast<UChar*>(result.data()),
                               static_cast<int32_t>(result.size()), &status);
    // On overflow ICU returns the length it needs, so the second call has exactly enough room. The
    // status has to be reset first, because ICU functions return at once when they are given a
    // failing status.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(length);
        status = U_ZERO_ERROR;
        length = transform(reinterpret_cast<UChar*>(result.data()),
                           static_cast<int32_t>(result.size()), &status);
    }
    // On any other failure the caller gets its text back unchanged and is not told of it.
    if (U_FAILURE(status))
        return text.toString();
    result.resize(length);
    return result;
}

QString icuFoldCase(QStringView text, bool turkic) {
    const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    return icuTransform(text, text.size() + 8, [&](UChar* dest, int32_t capacity, UErrorCode* s) {
        return u_strFoldCase(dest, capacity, icu(text), icuLength(text), options, s);
    });
}

QString normalize(QStringView text, const UNormalizer2* normalizer) {
    return icuTransform(
        text, text.size() * 2 + 8, [&](UChar* dest, int32_t capacity, UErrorCode* s) {
            return unorm2_normalize(normalizer, icu(text), icuLength(text), dest, capacity, s);
        });
}

// ICU owns the normalizer that this and the next two functions return, so it must not be closed.
const UNormalizer2* nfc() {
    UErrorCode status = U_ZERO_ERROR;
    return unorm2_getNFCInstance(&status);
}

const UNormalizer2* nfd() {
    UErrorCode status = U_ZERO_ERROR;
    return unorm2_getNFDInstance(&status);
}

const UNormalizer2* nfkc() {
    UErrorCode status = U_ZERO_ERROR;
    return unorm2_getNFKCInstance(&status);
}

// Full-width and half-width forms replaced by their ordinary forms; nothing else changes
// (ligatures, superscripts and the like keep their shape).
QString widthMapped(QStringView text) {
    QString result;
    result.reserve(text.size());
    const UNormalizer2* compatibility = nfkc();
    for (const char32_t c : text.toUcs4()) {
        const auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_DECOMPOSITION_TYPE);
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            UChar buffer[8];
            UErrorCode status = U_ZERO_ERROR;
            // The raw decomposition goes one step only. The full-width macron U+FFE3 becomes
            // U+00AF here, while full compatibility decomposition would go on to a space and a
            // combining macron.
            const int32_t length = unorm2_getRawDecomposition(
                compatibility, static_cast<UChar32>(c), buffer, 8, &status);
            if (U_SUCCESS(status) && length > 0) {
                result.append(reinterpret_cast<const QChar*>(buffer), length);
                continue;
            }
        }
        if (QChar::requiresSurrogates(c)) {
            result.append(QChar(QChar::highSurrogate(c)));
            result.append(QChar(QChar::lowSurrogate(c)));
        } else {
            result.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return result;
}

// Canonical decomposition, nonspacing marks dropped, then composed again.
QString withoutDiacritics(QStringView text) {
    // Decomposing separates the marks from their letters: é becomes e and U+0301, and the mark is
    // then dropped. A letter without a canonical decomposition, such as ø, stays as it is.
    const QString decomposed = normalize(text, nfd());
    QString stripped;
    stripped.reserve(decomposed.size());
    const QStringView view(decomposed);
    for (qsizetype i = 0; i < view.size(); ++i) {
        char32_t c = view[i].unicode();
        qsizetype units = 1;
        // A surrogate pair is read as one character so that marks outside the BMP are recognised
        // too. A lone surrogate is looked up as it stands and kept.
        if (QChar::isHighSurrogate(c) && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(view[i], view[i + 1]);
            units = 2;
        }
        if (u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK)
            stripped.append(view.mid(i, units));
        i += units - 1;
    }
    // Composing again restores what was split but not dropped, such as Hangul syllables, which
    // would otherwise remain as separate jamo.
    return normalize(stripped, nfc());
}

char32_t firstScalar(QStringView text) {
    // A value beyond the Unicode range, standing for "no character". isLetter and isNumber test
    // for empty text first, so they do not pass it to ICU.
    if (text.isEmpty())
        return 0xFFFFFFFF;
    const char16_t c = text[0].unicode();
    if (QChar::isHighSurrogate(c) && text.size() > 1 && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[1].unicode());
    return c;
}

} // namespace

int compareCodePoints(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // UTF-16 places surrogates below U+E000..U+FFFF although they encode higher code points,
        // so the two ranges trade places here. For U+FF21 against U+1F600, whose first unit is
        // 0xD83D, the units become 0xF721 and 0xF83D and U+FF21 sorts first, as its code point
        // requires. If just one unit is 0xD800 or above, the plain comparison is already right.
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? static_cast<char16_t>(x - 0x800) : static_cast<char16_t>(x + 0x2000);
            y = y >= 0xE000 ? static_cast<char16_t>(y - 0x800) : static_cast<char16_t>(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QString foldCase(QStringView text) {
    if (isAscii(text)) {
        QString result(text.size(), Qt::Uninitialized);
        QChar* out = result.data();
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = QChar(asciiLower(text[i].unicode()));
        return result;
    }
    return icuFoldCase(text, false);
}

QString fold(QStringView text, FoldOptions options, const QLocale& locale) {
    const bool turkic = options.caseInsensitive && isTurkic(locale);
    if (isAscii(text) && !(turkic && text.contains(u'I'))) {
        if (!options.caseInsensitive)
            return text.toString();
        return foldCase(text);
    }
    // Width goes first because a half-width voiced sound mark turns into a combining mark, which
    // the last step can then compose with its letter or drop. Case folding also comes before that
    // step, since it can produce combining marks of its own, as it does for İ.
    QString result = options.widthInsensitive ? widthMapped(text) : text.toString();
    if (options.caseInsensitive)
        result = icuFoldCase(result, turkic);
    return options.diacriticInsensitive ? withoutDiacritics(result) : normalize(result, nfc());
}

QString fold(QStringView text, FoldOptions options) {
    // Only a capital I folds differently between locales among ASCII: skip the locale lookup.
    if (isAscii(text) && !(options.caseInsensitive && text.contains(u'I')))
        return options.caseInsensitive ? foldCase(text) : text.toString();
    return fold(text, options, QLocale());
}

bool insensitiveEquals(QStringView a, QStringView b, FoldOptions options) {
    if (isAscii(a) && isAscii(b)) {
        // Folding ASCII keeps its length, so different sizes settle the matter. That does not hold
        // for other text: ß folds to ss.
        if (a.size() != b.size())
            return false;
        if (!options.caseInsensitive)
            return a == b;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
                return false;
        return true;
    }
    const QLocale c = QLocale::c();
    return fold(a, options, c) == fold(b, options, c);
}

// Folds the haystack but not the needle, so the caller has to pass a needle already folded in the
// same way. An empty needle is found in every text.
bool foldedContains(QStringView haystack, QStringView foldedNeedle) {
    if (foldedNeedle.isEmpty())
        return true;
    if (isAscii(foldedNeedle)) {
        // Folding leaves ASCII as it is (bar letter case), so a match within the ASCII part
        // of the haystack is a match; anything else needs the full fold.
        const char16_t* h = haystack.utf16();
        const char16_t* n = foldedNeedle.utf16();
        const qsizetype size = haystack.size();
        const qsizetype length = foldedNeedle.size();
        bool asciiOnly = true;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = h[i];
            if (c >= 0x80) {
                asciiOnly = false;
                break;
            }
            // When too little text is left for a match the loop still goes on, because a later
            // non-ASCII unit decides whether the full fold is needed.
            if (asciiLower(c) != n[0] || i + length > size)
                continue;
            qsizetype j = 1;
            while (j < length && asciiLower(h[i + j]) == n[j])
                ++j;
            if (j == length)
                return true;
        }
        if (asciiOnly)
            return false;
    } else if (isAscii(haystack)) {
        // ASCII text folds to ASCII under the C locale, so it cannot contain a needle with other
        // characters.
        return false;
    }
    // Folding can create ASCII letters that the scan could not see: case folding turns ß into ss.
    return fold(haystack, FoldOptions{}, QLocale::c()).contains(foldedNeedle);
}

bool isWhitespace(char32_t scalar) {
    if (scalar < 0x80)
        return scalar == u' ' || (scalar >= 0x09 && scalar <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE);
}

namespace {

// Takes in vertical tab and form feed along with LF and CR, then next line (U+0085) and the line
// and paragraph separators.
bool isLineBreak(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

// Line breaks do not count as blank: trimmedBlanks turns " \n " into "\n", and isBlank is false
// for "\n" but true for an empty text.
bool isBlankCharacter(char32_t scalar) {
    return isWhitespace(scalar) && !isLineBreak(scalar);
}

// The text without the characters `drops` accepts at either end. Every White_Space character
// lies in the BMP, so looking at single UTF-16 units is enough.
template <typename Drops>
QStringView trimmedView(QStringView text, Drops drops) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && drops(text[begin].unicode()))
        ++begin;
    while (end > begin && drops(text[end - 1].unicode()))
        --end;
    // If every character is dropped, begin has reached end and the result is empty. The view
    // points into the caller's text and is valid only as long as that text is.
    return text.sliced(begin, end - begin);
}

} // namespace

QString trimmed(QStringView text) {
    return trimmedView(text, isWhitespace).toString();
}

QString trimmed(const QString& text) {
    const QStringView view = trimmedView(text, isWhitespace);
    // When nothing was trimmed, returning the string itself shares its data instead of copying the
    // characters.
    return view.size() == text.size() ? text : view.toString();
}

QString trimmedBlanks(QStringView text) {
    return trimmedView(text, isBlankCharacter).toString();
}

bool isBlank(QStringView text) {
    return trimmedView(text, isBlankCharacter).isEmpty();
}

QString collapsedWhitespace(QStringView text) {
    QString result;
    result.reserve(text.size());
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (isWhitespace(c.unicode())) {
            // Stays false while the result is empty, which drops leading whitespace. A trailing
            // run sets it, but no character follows to write the space, so "  a \n b " becomes "a
            // b".
            pendingBlank = !result.isEmpty();
            continue;
        }
        if (pendingBlank)
            result.append(u' ');
        pendingBlank = false;
        result.append(c);
    }
    return result;
}

bool containsWhitespace(QStringView text) {
    for (const QChar c : text)
        if (isWhitespace(c.unicode()))
            return true;
    return false;
}

QString canonicalForm(QStringView text) {
    if (isAscii(text))
        return text.toString();
    return normalize(text, nfc());
}

bool canonicallyEqual(QStringView a, QStringView b) {
    if (a == b)
        return true;
    // Two different ASCII texts cannot be equivalent, as both are already in NFC. One ASCII side
    // does not decide it: the Kelvin sign U+212A normalizes to the letter K.
    if (isAscii(a) && isAscii(b))
        return false;
    return canonicalForm(a) == canonicalForm(b);
}

QStringList graphemes(QStringView text) {
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    // The finder starts at position 0 and returns -1 once no boundary is left, so an empty text
    // gives an empty list. An e followed by U+0301 comes out as one entry.
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        if (next > start)
            result.append(text.sliced(start, next - start).toString());
        start = next;
    }
    return result;
}

// The Alphabetic property is wider than the letter categories: it includes the Roman numeral Ⅷ,
// for which isNumber is true as well.
bool isLetter(char32_t scalar) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_ALPHABETIC);
}

// Accepts whatever has a numeric type, so ½ and Ⅷ count as well as decimal digits.
bool isNumber(char32_t scalar) {
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Only the first code point decides, so a letter followed by combining marks is judged by the
// letter.
bool isLetter(QStringView character) {
    return !character.isEmpty() && isLetter(firstScalar(character));
}

bool isNumber(QStringView character) {
    return !character.isEmpty() && isNumber(firstScalar(character));
}

namespace {

// ICU's root collation with the settings QCollator gets below, shared by every order.
std::shared_ptr<const UCollator> rootCollator() {
    // The static is initialised once, even when several threads arrive together. A failure is kept
    // as well: the pointer then stays null and StandardOrder uses its QCollator instead.
    static const std::shared_ptr<const UCollator> root = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open("", &status);
        // Secondary strength ignores case but tells accents apart, and numeric collation puts
        // "file2" before "file10". One status check after all the calls is enough, because each
        // does nothing once the status has failed.
        ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        if (U_FAILURE(status)) {
            ucol_close(collator);
            return std::shared_ptr<const UCollator>();
        }
        return std::shared_ptr<const UCollator>(
            collator, [](const UCollator* c) { ucol_close(const_cast<UCollator*>(c)); });
    }();
    return root;
}

} // namespace

StandardOrder::StandardOrder(const QLocale& locale)
    : m_root(locale.language() == QLocale::C ? rootCollator() : nullptr)
    , m_collator(locale) {
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setIgnorePunctuation(false);
    // The collator sets itself up at first use; do it now so that sharing it is safe.
    m_collator.compare(QStringView(u"a"), QStringView(u"b"));
}

int StandardOrder::compare(QStringView a, QStringView b) const {
    const int order = m_root
                          ? ucol_strcoll(m_root.get(), icu(a), icuLength(a), icu(b), icuLength(b))
                          : m_collator.compare(a, b);
    // Zero from the collator does not mean identical text: "A" and "a" tie, and the code point
    // comparison then puts "A" first. The result is 0 only for equal sequences of units, which
    // gives every sort one fixed outcome.
    if (order != 0)
        return order < 0 ? -1 : 1;
    return compareCodePoints(a, b);
}

namespace {

// ICU's sort key: a zero-terminated byte string that compares as the collator does.
QByteArray rootKey(const UCollator* collator, QStringView text) {
    QByteArray key(64, Qt::Uninitialized);
    int32_t length = ucol_getSortKey(collator, icu(text), icuLength(text),
                                     reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    // ICU returns the full length it needs even if the buffer was too small, so one retry at that
    // size is enough.
    if (length > key.size()) {
        key.resize(length);
        length = ucol_getSortKey(collator, icu(text), icuLength(text),
                                 reinterpret_cast<uint8_t*>(key.data()), length);
    }
    // Removes the terminating zero byte, which is included in the length. The max covers a
    // returned length of 0.
    key.truncate(std::max(0, length - 1));
    return key;
}

template <typename Before>
QStringList sortedBy(QStringList& texts, Before before) {
    // Sorts positions rather than strings, so that an index still finds its precomputed key and
    // its text while the order changes.
    std::vector<qsizetype> order(std::size_t(texts.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), before);
    QStringList result;
    result.reserve(texts.size());
    // The strings are moved out only after the sort has finished, since the comparisons read them
    // by index. For "b", "a" the order is 1, 0 and the result "a", "b".
    for (qsizetype index : order)
        result.append(std::move(texts[index]));
    return result;
}

} // namespace

QStringList StandardOrder::sorted(QStringList texts) const {
    // Texts equal under the collation go by code points, as in compare().
    const auto tie = [&](qsizetype a, qsizetype b) {
        return compareCodePoints(texts[a], texts[b]) < 0;
    };
    if (m_root) {
        // Each key is built once per text, and comparing keys as bytes is cheaper than collating
        // both texts again at every step of the sort.
        std::vector<QByteArray> keys;
        keys.reserve(std::size_t(texts.size()));
        for (const QString& text : std::as_const(texts))
            keys.push_back(rootKey(m_root.get(), text));
        return sortedBy(texts, [&](qsizetype a, qsizetype b) {
            const int order = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
            return order != 0 ? order < 0 : tie(a, b);
        });
    }
    // Any locale but C goes through QCollator's own sort keys. What remains after this block is
    // the C locale without a root collator, which is sorted by calling compare() on each pair.
    if (m_collator.locale().language() != QLocale::C) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(std::size_t(texts.size()));
        for (const QString& text : std::as_const(texts))
            keys.push_back(m_collator.sortKey(text));
        return sortedBy(texts, [&](qsizetype a, qsizetype b) {
            const int order = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
            return order != 0 ? order < 0 : tie(a, b);
        });
    }
    return sortedBy(texts,
                    [&](qsizetype a, qsizetype b) { return compare(texts[a], texts[b]) < 0; });
}

int localizedStandardCompare(QStringView a, QStringView b) {
    thread_local QLocale cachedLocale = QLocale();
    thread_local StandardOrder order(cachedLocale);
    const QLocale current;
    // Each thread keeps its own order, so no lock is needed, and rebuilds it only when the default
    // locale has changed since its last call.
    if (current != cachedLocale) {
        cachedLocale = current;
        order = StandardOrder(current);
    }
    return order.compare(a, b);
}

} // namespace vok
