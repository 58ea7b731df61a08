#pragma once

#include "support/Instant.h"

#include <QLocale>
#include <QString>
#include <QTime>
#include <QTimeZone>

namespace vok {

// Dates in a person's locale through ICU, which knows date skeletons and its own styles.

// The locale's best layout of a skeleton such as "dMMMM" or "yMMMM" in the time zone; empty
// when ICU cannot make one. Formatters are kept per thread: making one is costly.
QString dateFromSkeleton(Instant t, const char16_t* skeleton, const QLocale& locale,
                         const QTimeZone& zone);

// A medium date and a short time ("Mar 5, 2025, 10:00 AM" in American English).
QString mediumDateShortTime(Instant t, const QLocale& locale, const QTimeZone& zone);

// A time-of-day format with its seconds left out ("HH:mm:ss" becomes "HH:mm"). Some locales'
// short style carries seconds (Qt's C locale among them); a time to the minute never needs them.
QString withoutSeconds(QString format);

// The locale's short time format without seconds, for fields and texts that show a time to
// the minute.
QString hoursAndMinutesFormat(const QLocale& locale);
QString hoursAndMinutes(QTime time, const QLocale& locale);

} // namespace vok
