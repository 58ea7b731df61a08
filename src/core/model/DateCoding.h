#pragma once

#include "support/Instant.h"
#include "support/JsonWriter.h"

#include <QAnyStringView>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace vok {

// How the file that embeds a record writes its points in time.
enum class DateCoding {
    iso8601,          // whole-second UTC text, "2024-03-05T10:00:00Z"
    secondsSince2001, // a plain number: seconds since 2001-01-01 00:00:00 UTC
};

// A point in time in the chosen form.
JsonValue dateJson(Instant instant, DateCoding coding);

// Strict readers: a missing key (required) or a value of the wrong type or form throws
// vok::DecodingError. The optional reader also takes null as absent.
Instant requiredDate(const QJsonObject& object, QAnyStringView key, DateCoding coding);
std::optional<Instant> optionalDate(const QJsonObject& object, QAnyStringView key,
                                    DateCoding coding);

} // namespace vok
