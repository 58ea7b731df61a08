#pragma once

#include "support/Instant.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace vok {

// Internet date-time text in UTC, whole seconds: "2024-03-05T10:00:00Z". A fraction is
// dropped toward the earlier second (-0.5 writes 1969-12-31T23:59:59Z). The distant past
// writes "0001-01-01T00:00:00Z". Years outside 1...9999 are not representable: absent.
std::optional<QString> tryIso8601String(Instant t);
// As tryIso8601String, for moments known to lie in 0001...9999 (others write an empty text).
QString iso8601String(Instant t);

// Strict internet date-time: "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+hh:mm"/"-hh:mm", no
// fraction, nothing before or after; the date and time must exist (no 24:00, no leap second).
std::optional<Instant> parseIso8601(QStringView text);
// As parseIso8601, and also accepts a fraction of a second after the seconds (".123").
std::optional<Instant> parseIso8601WithFractions(QStringView text);

} // namespace vok
