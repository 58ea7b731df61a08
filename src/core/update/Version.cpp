#include "update/Version.h"

#include "support/TextFolding.h"

#include <QString>
#include <algorithm>
#include <limits>

namespace vok {

namespace {

// The numeric characters of one piece read as a decimal number; 0 when there are none, when
// one of them is not an ASCII digit, or when the number does not fit.
std::int64_t pieceValue(QStringView piece) {
    QString kept;
    for (const QString& character : graphemes(piece)) {
        if (isNumber(character))
            kept += character;
    }
    std::int64_t value = 0;
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    for (QChar c : kept) {
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c.unicode() - u'0';
        if (value > (max - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::vector<std::int64_t> Version::parts(QStringView text) {
    std::vector<std::int64_t> result;
    // Empty pieces are kept: "1..2" has three parts and "" has one.
    for (QStringView piece : text.split(u'.', Qt::KeepEmptyParts))
        result.push_back(pieceValue(piece));
    return result;
}

std::strong_ordering Version::compare(QStringView a, QStringView b) {
    const auto left = parts(a);
    const auto right = parts(b);
    const std::size_t count = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t x = i < left.size() ? left[i] : 0;
        const std::int64_t y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x <=> y;
    }
    return std::strong_ordering::equal;
}

bool Version::isNewer(QStringView version, QStringView than) {
    return compare(version, than) == std::strong_ordering::greater;
}

} // namespace vok
