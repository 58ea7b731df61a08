/*
 * Turns a length in seconds into clock text, coarse text or decimal hours. The two whole-second
 * texts go through wholeSeconds first, so their integer arithmetic starts from a defined value;
 * the decimal forms work on the double itself.
 */
#include "model/DurationText.h"

#include "support/NumberText.h"

#include <cmath>
#include <limits>

namespace vok {

namespace {

// Whole seconds, halves away from zero; NaN reads as 0 and the rest is clamped to the
// 64-bit range instead of reaching an undefined conversion.
long long wholeSeconds(double seconds) {
    // Tested first because NaN fails every comparison and could otherwise end up as the maximum
    // below.
    if (std::isnan(seconds))
        return 0;
    if (const auto whole = roundedToInt64(seconds))
        return *whole;
    return seconds < 0 ? std::numeric_limits<long long>::min()
                       : std::numeric_limits<long long>::max();
}

QString decimal(long long value) {
    return zeroPadded(value, 0);
}

} // namespace

QString clockString(double seconds) {
    const long long s = wholeSeconds(seconds);
    const long long h = s / 3600;
    const long long m = (s % 3600) / 60;
    const long long sec = s % 60;
    if (s < 3600)
        return decimal(m) + u':' + zeroPadded(sec, 2);
    // 3725 seconds gives "1:02:05".
    return decimal(h) + u':' + zeroPadded(m, 2) + u':' + zeroPadded(sec, 2);
}

QString coarseString(double seconds) {
    const long long s = wholeSeconds(seconds);
    const long long h = s / 3600;
    const long long m = (s % 3600) / 60;
    // Both bounds are needed so that a negative length under an hour, such as -1800, reads "-30m".
    if (s >= -3599 && s <= 3599)
        return decimal(m) + u'm';
    if (m == 0)
        return decimal(h) + u'h';
    return decimal(h) + QStringLiteral("h ") + decimal(m) + u'm';
}

QString decimalString(double seconds, const QLocale& locale) {
    return localeDecimalString(seconds / 3600, locale, 2);
}

double decimalHours(double seconds) {
    // 4520 seconds is 125.56 hundredths of an hour, which rounds to 126 and gives 1.26.
    return roundHalfAwayFromZero(seconds / 3600 * 100) / 100;
}

} // namespace vok
