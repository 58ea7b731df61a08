/*
 * Converts between instants and internet date-time text by way of Julian day numbers. Writing
 * splits an instant into days and seconds of the day, looks the day's date up through a small
 * per-thread cache and fills a text of fixed length. Reading checks the layout, then the ranges,
 * then that the date exists, and only then counts days and seconds and takes the zone offset off.
 * Both directions change calendars at 15 October 1582, so a text written here reads back as the
 * same whole second.
 */
#include "support/Iso8601.h"

#include "support/NumberText.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstddef>

namespace vok {
namespace {

// Like the platform's formatter, dates before the Gregorian reform (15 October 1582) are
// Julian calendar dates: that is how the distant past reads as 0001-01-01.
constexpr long long kIsoJulianDayOf1970 = 2440588;
constexpr long long kFirstGregorianJulianDay = 2299161; // 1582-10-15

struct CivilDate {
    long long year;
    int month;
    int day;
};

CivilDate civilFromJulianDay(long long jd) {
    if (jd >= kFirstGregorianJulianDay) {
        // Gregorian (Fliegel and Van Flandern).
        long long l = jd + 68569;
        // 146097 days make 400 Gregorian years, so n counts centuries: day 2440588 gives n = 68
        // and leaves 25508 days, from which i = 69 years and then 337 days remain.
        const long long n = floorDiv(4 * l, 146097);
        l = l - floorDiv(146097 * n + 3, 4);
        const long long i = floorDiv(4000 * (l + 1), 1461001);
        l = l - floorDiv(1461 * i, 4) + 31;
        const long long j = floorDiv(80 * l, 2447);
        const long long day = l - floorDiv(2447 * j, 80);
        // Months count from March, so j of 11 or 12 is January or February of the next year. Day
        // 2440588 has j = 11: l = 1, month 1, day 1, year 100 * 19 + 69 + 1 = 1970.
        l = floorDiv(j, 11);
        const long long month = j + 2 - 12 * l;
        const long long year = 100 * (n - 49) + i + l;
        return {year, static_cast<int>(month), static_cast<int>(day)};
    }
    // Julian.
    const long long c = jd + 32082;
    // These years also start in March, which puts the leap day last: d counts years, e the days
    // within the year and m the months since March. Day 1721424 gives d = 4800, e = 306 and m =
    // 10, which is 0001-01-01.
    const long long d = floorDiv(4 * c + 3, 1461);
    const long long e = c - floorDiv(1461 * d, 4);
    const long long m = floorDiv(5 * e + 2, 153);
    const long long day = e - floorDiv(153 * m + 2, 5) + 1;
    const long long month = m + 3 - 12 * floorDiv(m, 10);
    const long long year = d - 4800 + floorDiv(m, 10);
    return {year, static_cast<int>(month), static_cast<int>(day)};
}

long long gregorianJulianDay(long long year, int month, int day) {
    // a is 1 for January and February, which moves them to the end of the year before. 1970-01-01
    // gives y = 6769 and m = 10, and the sum is 2440588.
    const long long a = (14 - month) / 12;
    const long long y = year + 4800 - a;
    const long long m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + floorDiv(y, 4) - floorDiv(y, 100) +
           floorDiv(y, 400) - 32045;
}

// The same count with a leap year every fourth year, hence no century terms. 1582-10-04 gives
// 2299160, one less than kFirstGregorianJulianDay, so day numbers run on without a gap across the
// skipped dates.
long long julianJulianDay(long long year, int month, int day) {
    const long long a = (14 - month) / 12;
    const long long y = year + 4800 - a;
    const long long m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + floorDiv(y, 4) - 32083;
}

bool isLeap(long long year, bool julian) {
    if (julian)
        return year % 4 == 0;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12 as it indexes the table; julianDayOf() checks that before it calls.
int daysInMonth(long long year, int month, bool julian) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year, julian) ? 29 : days[month - 1];
}

// The Julian day of a calendar date in the reformed calendar; absent for the ten days the
// reform skipped and for impossible dates.
std::optional<long long> julianDayOf(long long year, int month, int day) {
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    const bool julian = year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 15)));
    // The calendar decides which leap days exist: 1500-02-29 is a date, 1900-02-29 is not.
    if (day > daysInMonth(year, month, julian))
        return std::nullopt;
    if (year == 1582 && month == 10 && day > 4 && day < 15)
        return std::nullopt;
    return julian ? julianJulianDay(year, month, day) : gregorianJulianDay(year, month, day);
}

// Fills from the right, pads with zeros (5 in width 2 is "05") and moves the caller's pointer past
// the digits. The value must not be negative and must fit the width.
void putDigits(char16_t*& out, long long value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

int digitAt(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    // Compares with ASCII only, so digits of other scripts count as no digit.
    return c >= u'0' && c <= u'9' ? c - u'0' : -1;
}

// Reads `count` ASCII digits at `pos`; -1 when any is not a digit.
long long number(QStringView text, qsizetype pos, int count) {
    long long value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = digitAt(text, pos + i);
        if (d < 0)
            return -1;
        value = value * 10 + d;
    }
    return value;
}

// The shortest text is 19 characters of date and time plus "Z". That length is checked first, so
// the fixed positions below can be read without further checks.
std::optional<Instant> parse(QStringView text, bool allowFraction) {
    // YYYY-MM-DDTHH:MM:SS
    if (text.size() < 20)
        return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':')
        return std::nullopt;
    const long long year = number(text, 0, 4);
    const long long month = number(text, 5, 2);
    const long long day = number(text, 8, 2);
    const long long hour = number(text, 11, 2);
    const long long minute = number(text, 14, 2);
    const long long second = number(text, 17, 2);
    // number() gives -1 for a field that is not all digits; the year must also be at least 1.
    if (year < 1 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const auto jd = julianDayOf(year, static_cast<int>(month), static_cast<int>(day));
    if (!jd)
        return std::nullopt;

    qsizetype pos = 19;
    double fraction = 0;
    if (allowFraction && pos < text.size() && text[pos] == u'.') {
        const qsizetype start = ++pos;
        while (pos < text.size() && digitAt(text, pos) >= 0)
            ++pos;
        // Read as one decimal number so that ".1" is the double nearest to a tenth.
        const QString decimal = u"0." + text.sliced(start, pos - start);
        fraction = decimal.toDouble();
        // A point must be followed by at least one digit.
        if (pos == start)
            return std::nullopt;
    }

    long long offset = 0;
    if (pos < text.size() && text[pos] == u'Z') {
        ++pos;
    } else if (pos + 6 <= text.size() && (text[pos] == u'+' || text[pos] == u'-') &&
               text[pos + 3] == u':') {
        const long long oh = number(text, pos + 1, 2);
        const long long om = number(text, pos + 4, 2);
        if (oh < 0 || om < 0 || oh > 23 || om > 59)
            return std::nullopt;
        // A zone ahead of UTC has a positive offset, which is subtracted below: 12:00:00+02:00 is
        // 10:00:00Z.
        offset = (oh * 3600 + om * 60) * (text[pos] == u'-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    // The whole seconds are summed as integers and stay exact; the fraction joins last.
    const long long seconds =
        (*jd - kIsoJulianDayOf1970) * 86400 + hour * 3600 + minute * 60 + second - offset;
    return static_cast<Instant>(seconds) + fraction;
}

// Times written together (a session's start and end, a list in start order) fall on a few
// days; the calendar arithmetic is worth doing once per day.
CivilDate civilDateOfDay(long long days) {
    struct Slot {
        long long days = LLONG_MIN;
        CivilDate date{};
    };
    thread_local std::array<Slot, 4> slots;
    // The low two bits give 0 to 3 for negative days too, so four days in a row never share a
    // slot. LLONG_MIN marks a slot not yet filled.
    Slot& slot = slots[static_cast<std::size_t>(days & 3)];
    if (slot.days != days) {
        slot.date = civilFromJulianDay(days + kIsoJulianDayOf1970);
        slot.days = days;
    }
    return slot.date;
}

} // namespace

std::optional<QString> tryIso8601String(Instant t) {
    if (!std::isfinite(t))
        return std::nullopt;
    const double whole = std::floor(t);
    // Year 1 (Julian) to year 9999.
    if (whole < kDistantPast || whole >= 253402300800.0)
        return std::nullopt;
    const auto seconds = static_cast<long long>(whole);
    // Rounding down keeps the second of the day within 0 to 86399 before 1970 as well: -0.5
    // becomes second -1, day -1, second 86399 of that day.
    const long long days = floorDiv(seconds, 86400);
    const long long secondOfDay = seconds - days * 86400;
    const CivilDate date = civilDateOfDay(days);

    // The characters start uninitialized, so the writes below must fill exactly these 20.
    QString text(20, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    putDigits(out, date.year, 4);
    *out++ = u'-';
    putDigits(out, date.month, 2);
    *out++ = u'-';
    putDigits(out, date.day, 2);
    *out++ = u'T';
    putDigits(out, secondOfDay / 3600, 2);
    *out++ = u':';
    putDigits(out, secondOfDay / 60 % 60, 2);
    *out++ = u':';
    putDigits(out, secondOfDay % 60, 2);
    *out++ = u'Z';
    return text;
}

QString iso8601String(Instant t) {
    return tryIso8601String(t).value_or(QString());
}

std::optional<Instant> parseIso8601(QStringView text) {
    return parse(text, false);
}

std::optional<Instant> parseIso8601WithFractions(QStringView text) {
    return parse(text, true);
}

} // namespace vok
