/*
 * Guesses whether typed search text is a project number, a client name or neither. classify()
 * tries its rules in order and the first that fits decides: a known client, three or more numeric
 * characters, a prefix shared with a known number or the numbering scheme, and last the presence
 * of a letter. Text containing white space skips the number rules.
 */
#include "model/SearchGuess.h"

#include "model/RecordText.h"
#include "support/TextFolding.h"

#include <algorithm>

namespace vok {

namespace {

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The part of the text before its first numeric character; the whole text when it has none.
QStringView partBeforeFirstNumber(QStringView text) {
    if (isAscii(text)) {
        // One character per code unit ("\r\n" holds no digit, so splitting it changes nothing).
        const auto digit = std::find_if(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        return text.first(digit - text.begin());
    }
    qsizetype offset = 0;
    // Whole graphemes are tested and counted by their size in code units, so the cut never falls
    // inside a character.
    for (const QString& character : graphemes(text)) {
        if (isNumber(character))
            break;
        offset += character.size();
    }
    return text.first(offset);
}

QString upperCased(QStringView text) {
    // Canonical form comes last, so that the prefixes can be compared with plain == and
    // startsWith.
    return canonicalForm(text.toString().toUpper());
}

} // namespace

bool SearchGuess::operator==(const SearchGuess& other) const {
    return kind == other.kind && sameText(text, other.text);
}

SearchGuess SearchGuess::classify(QStringView typed, const QStringList& numbers,
                                  const QStringList& clients,
                                  const std::optional<QString>& schemePrefix) {
    const QString t = trimmed(typed);
    if (t.isEmpty())
        return nothing();

    // Width is not ignored here: a full-width name is a different spelling.
    const FoldOptions caseAndDiacritics{true, true, false};
    // Known clients go first, so that one called "A123" is not taken for a number. The result
    // carries the list's spelling, not the typed one.
    for (const QString& client : clients) {
        if (insensitiveEquals(client, t, caseAndDiacritics))
            return SearchGuess::client(client);
    }

    const QStringList characters = graphemes(t);
    const auto numericCount = std::count_if(characters.begin(), characters.end(),
                                            [](const QString& c) { return isNumber(c); });
    const bool hasLetter = std::any_of(characters.begin(), characters.end(),
                                       [](const QString& c) { return isLetter(c); });

    if (!containsWhitespace(t)) {
        if (numericCount >= 3)
            return number(t);
        const QString letters = upperCased(partBeforeFirstNumber(t));
        if (!letters.isEmpty()) {
            // With the known number "PRJ001" the prefix is "PRJ", so "prj7" fits exactly. Text
            // without numeric characters may also be just the beginning: "PR" fits, "PR1" does
            // not.
            const auto fits = [&](const QString& prefix) {
                return prefix == letters || (numericCount == 0 && prefix.startsWith(letters));
            };
            for (const QString& known : numbers) {
                const QString prefix = upperCased(partBeforeFirstNumber(known));
                if (!prefix.isEmpty() && fits(prefix))
                    return number(t);
            }
            if (schemePrefix && !schemePrefix->isEmpty() && fits(upperCased(*schemePrefix)))
                return number(t);
        }
    }

    // Text such as "12" matches no number rule without a client of that name and has no letter, so
    // it ends as nothing.
    if (hasLetter)
        return client(t);
    return nothing();
}

} // namespace vok
