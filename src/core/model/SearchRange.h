#pragma once

#include "support/Calendar.h"
#include "support/Instant.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vok {

// How far back the search screen looks. Stored and identified by the case name; the cases
// convert to and from the plain enumerator.
class SearchRange {
public:
    enum Value : std::uint8_t { week, month, threeMonths, sixMonths, yearToDate, year, all };

    constexpr SearchRange(Value value)
        : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<SearchRange, 7>& allCases();
    // Exact match on the case name; anything else gives nothing.
    static std::optional<SearchRange> fromRawValue(QStringView raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The short title ("7D") and the range in words ("the last 7 days").
    QString label() const;
    QString description() const;

    // The first moment of the range counted back from `now`, keeping the clock time; absent
    // for `all`.
    std::optional<Instant> start(Instant now, const Calendar& calendar) const;
    // At or after the start; always true without a start.
    bool contains(Instant moment, Instant now, const Calendar& calendar) const;

private:
    Value m_value;
};

inline size_t qHash(SearchRange range, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(SearchRange::Value(range)), seed);
}

} // namespace vok

template <>
struct std::hash<vok::SearchRange> {
    size_t operator()(vok::SearchRange range) const noexcept {
        return std::hash<int>{}(static_cast<int>(vok::SearchRange::Value(range)));
    }
};
