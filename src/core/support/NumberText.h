#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

namespace vok {

// Text for files and identifiers: never depends on the process or Qt locale.

// printf "%0<width>lld": at least `width` characters, zeros after any minus sign
// (zeroPadded(7, 4) is "0007", zeroPadded(-7, 4) is "-007").
QString zeroPadded(long long value, int width);
// printf "%.<digits>f" in the C locale: the exact binary value rounded to the nearest, ties
// to even (0.125 gives "0.12", 2.675 gives "2.67" because it is stored just below).
QString fixedDecimals(double value, int fractionDigits);
// "%.2f".
QString fixed2(double value);
// Shortest text that reads back as the same double, as JSON numbers are written: no trailing
// ".0" ("10", "0.1", "1e-07", "1e+21"). Non-finite values give "nan", "inf" or "-inf".
QString shortestDouble(double value);

// The value with exactly `fractionDigits` fraction digits in the given locale, never grouped,
// rounded to the nearest with ties to even (ICU number formatting): 1.5 in nl gives "1,50",
// 10000 in en gives "10000.00", 0.125 gives "0.12".
QString localeDecimalString(double value, const QLocale& locale, int fractionDigits = 2);

// The whole text as a decimal integer: an optional "+" (or "-" when `allowMinus`), then ASCII
// digits and nothing else; absent when it is not one or does not fit in 64 bits.
std::optional<long long> decimalInteger(QStringView text, bool allowMinus);

// a / b rounded toward negative infinity (b must not be 0).
constexpr long long floorDiv(long long a, long long b) {
    long long q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Guarded conversion of a double (which may come from a file) to an integer: absent for NaN,
// infinities and values outside the int64 range; the fraction is truncated toward zero.
std::optional<long long> toInt64(double value);
// Rounded to the nearest whole number, halves away from zero (2.5 gives 3, -2.5 gives -3).
double roundHalfAwayFromZero(double value);
// roundHalfAwayFromZero then toInt64.
std::optional<long long> roundedToInt64(double value);

} // namespace vok
