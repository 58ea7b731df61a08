/*
 * Gives each search range its stored name, its display texts and its starting moment. The
 * enumerator's value is the index into the text table, so the table and the enum must keep the
 * same order. fromRawValue() searches that table to get from a name back to a case, while
 * contains() relies on start() for its lower bound.
 */
#include "model/SearchRange.h"

namespace vok {

namespace {

struct RangeText {
    QStringView rawValue;
    QStringView label;
    QStringView description;
};

// In case order.
constexpr std::array<RangeText, 7> kRangeTexts{{
    {u"week", u"7D", u"the last 7 days"},
    {u"month", u"1M", u"the last month"},
    {u"threeMonths", u"3M", u"the last 3 months"},
    {u"sixMonths", u"6M", u"the last 6 months"},
    {u"yearToDate", u"YTD", u"this year so far"},
    {u"year", u"1Y", u"the last year"},
    {u"all", u"All", u"all time"},
}};

} // namespace

const std::array<SearchRange, 7>& SearchRange::allCases() {
    static constexpr std::array<SearchRange, 7> cases{week,       month, threeMonths, sixMonths,
                                                      yearToDate, year,  all};
    return cases;
}

std::optional<SearchRange> SearchRange::fromRawValue(QStringView raw) {
    for (SearchRange range : allCases()) {
        if (kRangeTexts[range].rawValue == raw)
            return range;
    }
    return std::nullopt;
}

QString SearchRange::rawValue() const {
    return kRangeTexts[m_value].rawValue.toString();
}

QString SearchRange::label() const {
    return kRangeTexts[m_value].label.toString();
}

QString SearchRange::description() const {
    return kRangeTexts[m_value].description.toString();
}

std::optional<Instant> SearchRange::start(Instant now, const Calendar& calendar) const {
    switch (m_value) {
    // Stepping through the calendar lets the length in seconds vary with the dates: a month back
    // from 15 March spans 28 or 29 days, from 15 May 30.
    case week:
        return calendar.addingDays(now, -7);
    case month:
        return calendar.addingMonths(now, -1);
    case threeMonths:
        return calendar.addingMonths(now, -3);
    case sixMonths:
        return calendar.addingMonths(now, -6);
    case yearToDate:
        return calendar.startOfYear(now);
    case year:
        return calendar.addingYears(now, -1);
    case all:
        return std::nullopt;
    }
    return std::nullopt;
}

bool SearchRange::contains(Instant moment, Instant now, const Calendar& calendar) const {
    const auto from = start(now, calendar);
    // Only the lower end is tested, so a moment later than `now` is contained too, and one exactly
    // at the start counts.
    return !from || moment >= *from;
}

} // namespace vok
