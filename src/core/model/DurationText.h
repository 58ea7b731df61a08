#pragma once

#include <QLocale>
#include <QString>

namespace vok {

// The four ways a length of time in seconds is written. The whole-second texts round halves
// away from zero; a value that is not finite or lies outside the 64-bit range is clamped.

// "m:ss" under an hour, "h:mm:ss" from an hour on (hours are not wrapped at 24).
QString clockString(double seconds);
// "45m" under an hour; "2h" on whole hours, else "2h 5m" (seconds dropped).
QString coarseString(double seconds);
// Hours with exactly two fraction digits in the given locale, never grouped (ties to even).
QString decimalString(double seconds, const QLocale& locale);
// Hours rounded to two decimals, halves away from zero, as a number.
double decimalHours(double seconds);

} // namespace vok
