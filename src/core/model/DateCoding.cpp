/*
 * Writes and reads points in time in the form the embedding file uses, shifting the epoch by a
 * constant for the numeric form and leaving the text form to the ISO 8601 helpers.
 */
#include "model/DateCoding.h"

#include "support/Iso8601.h"
#include "support/JsonRead.h"

namespace vok {

JsonValue dateJson(Instant instant, DateCoding coding) {
    if (coding == DateCoding::secondsSince2001)
        return JsonValue(instant - kSecondsFrom1970To2001);
    return JsonValue(iso8601String(instant));
}

Instant requiredDate(const QJsonObject& object, QAnyStringView key, DateCoding coding) {
    if (coding == DateCoding::secondsSince2001)
        return requiredDouble(object, key) + kSecondsFrom1970To2001;
    // Two arguments select the text-reading overload from JsonRead, so this is not a recursive
    // call.
    return requiredDate(object, key);
}

std::optional<Instant> optionalDate(const QJsonObject& object, QAnyStringView key,
                                    DateCoding coding) {
    if (coding == DateCoding::secondsSince2001) {
        const auto seconds = optionalDouble(object, key);
        if (!seconds)
            return std::nullopt;
        return *seconds + kSecondsFrom1970To2001;
    }
    return optionalDate(object, key);
}

} // namespace vok
