#pragma once

#include "support/Instant.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace vok {

// Dates in a person's locale through ICU, which knows date skeletons and its own styles.

// The locale's best layout of a skeleton such as "dMMMM" or "yMMMM" in the time zone; empty
// when ICU cannot make one. Formatters are kept per thread: making one is costly.
QString dateFromSkeleton(Instant t, const char16_t* skeleton, const QLocale& locale,
                         const QTimeZone& zone);

// A medium date and a short time ("Mar 5, 2025, 10:00 AM" in American English).
QString mediumDateShortTime(Instant t, const QLocale& locale, const QTimeZone& zone);

} // namespace vok
