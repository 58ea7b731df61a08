/*
 * Folds a query once into a Needle, which can then be tested against text folded beforehand or
 * against raw texts.
 */
#include "model/Search.h"

#include "support/TextFolding.h"

namespace vok {

QString Search::fold(QStringView text) {
    return vok::fold(text);
}

// Trimming comes before folding, so a query of nothing but blanks becomes an empty needle and
// matches everything.
Search::Needle::Needle(QStringView query)
    : folded(Search::fold(trimmed(query))) {}

bool Search::Needle::matchesFolded(QStringView foldedText) const {
    return folded.isEmpty() || foldedText.contains(folded);
}

bool Search::Needle::matchesRaw(const QStringList& texts) const {
    if (folded.isEmpty())
        return true;
    for (const QString& text : texts) {
        if (!text.isEmpty() && foldedContains(text, folded))
            return true;
    }
    return false;
}

bool Search::matches(QStringView query, const QStringList& texts) {
    return Needle(query).matchesRaw(texts);
}

} // namespace vok
