/*
 * Turns time entries into rows of text, one field for each name in columns() and in the same
 * order. fields() does the work: it writes times and numbers into buffers held by the row, then
 * returns views of those buffers, of the entry and of `who`. The next call overwrites the buffers,
 * so a caller that keeps the texts must copy them first, as texts() does.
 */
#include "model/SessionRow.h"

#include "model/DurationText.h"
#include "model/Project.h"
#include "support/Iso8601.h"
#include "support/NumberText.h"
#include "support/ZoneOffsets.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vok {

namespace {

constexpr std::array<QStringView, 7> kWeekdays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                  u"Thursday", u"Friday", u"Saturday"};

long long roundedSecondsOrZero(double seconds) {
    return roundedToInt64(seconds).value_or(0);
}

} // namespace

// Input longer than the buffer is cut off. Each char is widened as it stands, which suits only
// ASCII, such as std::to_chars writes.
void SessionRow::SmallText::set(const char* begin, const char* end) {
    m_size = std::min<qsizetype>(end - begin, qsizetype(m_chars.size()));
    for (qsizetype i = 0; i < m_size; ++i)
        m_chars[size_t(i)] = static_cast<char16_t>(begin[i]);
}

void SessionRow::SmallText::setWhole(long long value) {
    std::array<char, 32> ascii;
    set(ascii.data(), std::to_chars(ascii.data(), ascii.data() + ascii.size(), value).ptr);
}

void SessionRow::SmallText::setTwoDecimals(double value) {
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // makes 313 characters, so 400 are enough.
    std::array<char, 400> ascii;
    const auto result = std::to_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                      std::chars_format::fixed, 2);
    set(ascii.data(), result.ec == std::errc() ? result.ptr : ascii.data());
}

// The order here must match the order in which fields() fills m_fields, since only the position
// ties a value to its column name.
const QStringList& SessionRow::columns() {
    static const QStringList names = {
        QStringLiteral("id"),
        QStringLiteral("date"),
        QStringLiteral("day"),
        QStringLiteral("start"),
        QStringLiteral("end"),
        QStringLiteral("hours"),
        QStringLiteral("duration_seconds"),
        QStringLiteral("paused_seconds"),
        QStringLiteral("project_number"),
        QStringLiteral("client"),
        QStringLiteral("project_name"),
        QStringLiteral("internal"),
        QStringLiteral("task"),
        QStringLiteral("note"),
        QStringLiteral("who"),
        QStringLiteral("computer"),
        QStringLiteral("started_at_utc"),
        QStringLiteral("ended_at_utc"),
        QStringLiteral("uploaded"),
    };
    return names;
}

SessionRow::SessionRow(const QTimeZone& zone, Instant now)
    : m_offsets(ZoneOffsets::of(zone))
    , m_now(now) {}

SessionRow::~SessionRow() = default;

bool SessionRow::wall(Instant t, QString& text, int& weekday) {
    // Besides NaN and infinity this rejects moments more than about 31,700 years from 1970, which
    // keeps the cast to a whole number below in range.
    if (!std::isfinite(t) || std::abs(t) > 1e12)
        return false;
    // Rounding down rather than towards zero puts a moment before 1970 in its own second: -0.5
    // becomes -1, not 0.
    const auto seconds = static_cast<long long>(std::floor(t));
    // The zone's offset is added before formatting, so the text shows local clock time: with an
    // offset of 3600, 12:00 UTC reads 13:00.
    const long long local = seconds + m_offsets->at(seconds);
    auto found = tryIso8601String(static_cast<Instant>(local));
    if (!found)
        return false;
    text = std::move(*found);
    // Day 0, 1 January 1970, was a Thursday, index 4 in kWeekdays. The second modulo keeps earlier
    // days within 0 to 6: day -5 gives -1, then 6, a Saturday.
    weekday = static_cast<int>(((floorDiv(local, 86400) + 4) % 7 + 7) % 7);
    return true;
}

QString SessionRow::localDate(Instant t) {
    QString text;
    int weekday = 0;
    return wall(t, text, weekday) ? text.left(10) : QString();
}

const SessionRow::Fields& SessionRow::fields(const TimeEntry& entry, QStringView who) {
    static constexpr QStringView yes = u"yes";
    static constexpr QStringView no = u"no";

    int startDay = 0;
    int endDay = 0;
    const bool start = wall(entry.startedAt, m_start, startDay);
    const bool end = entry.endedAt && wall(*entry.endedAt, m_end, endDay);
    const double duration = entry.duration(m_now);
    // An entry without an end is still running, so its pauses are counted up to m_now.
    const double paused = entry.pausedTime(entry.endedAt.value_or(m_now));
    auto startUtc = tryIso8601String(entry.startedAt);
    auto endUtc = entry.endedAt ? tryIso8601String(*entry.endedAt) : std::nullopt;
    // Moving the text out leaves the optional engaged, so startUtc and endUtc can still tell the
    // field list below whether there is a value.
    if (startUtc)
        m_startUtc = std::move(*startUtc);
    if (endUtc)
        m_endUtc = std::move(*endUtc);
    m_hours.setTwoDecimals(decimalHours(duration));
    m_duration.setWhole(roundedSecondsOrZero(duration));
    m_paused.setWhole(roundedSecondsOrZero(paused));

    // In "2025-03-04T09:15:00" the first ten characters are the date and the five from position 11
    // are "09:15". A time that is absent or could not be formatted gives an empty view, because
    // its buffer may still hold an earlier entry's text.
    m_fields = {
        QStringView(entry.id),
        start ? QStringView(m_start).left(10) : QStringView(),
        start ? kWeekdays[size_t(startDay)] : QStringView(),
        start ? QStringView(m_start).mid(11, 5) : QStringView(),
        end ? QStringView(m_end).mid(11, 5) : QStringView(),
        m_hours.view(),
        m_duration.view(),
        m_paused.view(),
        Project::serialNeedsNumber(entry.projectSerial) ? QStringView()
                                                        : QStringView(entry.projectSerial),
        QStringView(entry.clientName),
        QStringView(entry.projectName),
        entry.isInternal ? yes : no,
        QStringView(entry.task),
        QStringView(entry.note),
        who,
        QStringView(entry.machineName),
        startUtc ? QStringView(m_startUtc) : QStringView(),
        endUtc ? QStringView(m_endUtc) : QStringView(),
        entry.isUploaded() ? yes : no,
    };
    return m_fields;
}

QStringList SessionRow::texts(const TimeEntry& entry, QStringView who) {
    QStringList result;
    result.reserve(columnCount);
    for (const QStringView field : fields(entry, who))
        result.append(field.toString());
    return result;
}

QList<QStringList> SessionRow::texts(const QList<TimeEntry>& entries, QStringView who,
                                     const QTimeZone& zone, Instant now) {
    // One row serves the whole list, so the zone's offsets are fetched once and running entries
    // are all measured to the same `now`.
    SessionRow row(zone, now);
    QList<QStringList> result;
    result.reserve(entries.size());
    for (const TimeEntry& entry : entries)
        result.append(row.texts(entry, who));
    return result;
}

} // namespace vok
