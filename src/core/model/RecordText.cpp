/*
 * Compares and hashes record texts by canonical equivalence, so that texts which sameText() finds
 * equal also get equal hashes.
 */
#include "model/RecordText.h"

#include "support/TextFolding.h"

#include <QHashFunctions>
#include <algorithm>

namespace vok {

bool sameText(QStringView a, QStringView b) {
    return canonicallyEqual(a, b);
}

bool sameTexts(const QStringList& a, const QStringList& b) {
    return a.size() == b.size() &&
           std::equal(a.cbegin(), a.cend(), b.cbegin(),
                      [](const QString& x, const QString& y) { return sameText(x, y); });
}

size_t textHash(const QString& text, size_t seed) noexcept {
    // ASCII text is already in canonical form, so this shortcut gives the same hash as the path
    // below.
    if (QtPrivate::isAscii(QStringView(text)))
        return qHash(text, seed);
    return qHash(canonicalForm(text), seed);
}

} // namespace vok
