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

// A medium date and the time of day as timeOfDay() writes it ("Mar 5, 2025, 10:00 AM" in
// American English), joined as the locale joins a date and a time.
QString mediumDateShortTime(Instant t, const QLocale& locale, const QTimeZone& zone);

// A time-of-day format with its seconds left out ("HH:mm:ss" becomes "HH:mm"). Some locales'
// short style carries seconds (Qt's C locale among them); a time to the minute never needs them.
QString withoutSeconds(QString format);

// The locale's short time format without seconds, for fields and texts that show a time to
// the minute.
QString hoursAndMinutesFormat(const QLocale& locale);
QString hoursAndMinutes(QTime time, const QLocale& locale);

// The one way a time of day is written, in the time zone: hours and minutes in the layout of
// hoursAndMinutesFormat(), so a text says the same as the time fields beside it.
QString timeOfDay(Instant t, const QLocale& locale, const QTimeZone& zone);

} // namespace vok
