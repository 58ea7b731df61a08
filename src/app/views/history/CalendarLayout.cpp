/*
 * Works out what the calendar views draw, from lists of sessions and days: sessions per day, the
 * hours a grid spans, where its blocks sit, and the texts, bars and legend around them. The
 * functions keep no state between calls; the caller passes the calendar and the present moment,
 * which stands in for the end of a running session. For a week, weekDays() gives the columns that
 * hourRange() measures, fitHours() turns a range into an hour's height, and laidOut() takes that
 * height and a first hour to place blocks.
 */
#include "app/views/history/CalendarLayout.h"

#include "app/views/components/Palette.h"
#include "model/DurationText.h"
#include "model/ProjectColour.h"
#include "support/DateText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vok::CalendarLayout {

namespace {

// The start of a moment's day. Sessions come sorted, so most of them fall into the day found
// last: remembering that day's bounds spares a time-zone conversion per session.
class DayFinder {
public:
    explicit DayFinder(const Calendar& calendar)
        : m_calendar(calendar) {}

    Instant operator()(Instant t) {
        // Written as a negation so that the NaN bounds of a new finder, which fail every
        // comparison, lead to a lookup.
        if (!(t >= m_start && t < m_end)) {
            m_start = m_calendar.startOfDay(t);
            // Asks the calendar for the next day instead of adding 24 hours, as a day with a clock
            // change is shorter or longer.
            m_end = m_calendar.startOfDay(m_calendar.addingDays(m_start, 1));
            // Beyond the calendar's range a day has no end: ask again next time.
            if (!(m_end > m_start))
                m_end = m_start;
        }
        return m_start;
    }

private:
    const Calendar& m_calendar;
    Instant m_start = std::numeric_limits<double>::quiet_NaN();
    Instant m_end = std::numeric_limits<double>::quiet_NaN();
};

} // namespace

// Gives a column for each listed day, in the order of days and also when it has no sessions.
// Sessions keep their order, and one whose day is not listed is left out. Days are matched by
// exact value, so day.day must equal the calendar's own start of that day.
QList<CalendarColumn> weekDays(const QList<TimeEntry>& periodEntries,
                               const QList<AppModel::CalendarDay>& days, const Calendar& calendar) {
    QList<CalendarColumn> columns;
    columns.reserve(days.size());
    QHash<Instant, qsizetype> index;
    index.reserve(days.size());
    for (const AppModel::CalendarDay& day : days) {
        index.insert(day.day, columns.size());
        columns.append(CalendarColumn{day.day, {}});
    }
    DayFinder dayOf(calendar);
    for (const TimeEntry& entry : periodEntries) {
        const auto found = index.constFind(dayOf(entry.startedAt));
        if (found != index.constEnd())
            columns[*found].entries.append(entry);
    }
    return columns;
}

// Unlike weekDays(), this has no entry for a day without sessions.
QHash<Instant, QList<TimeEntry>> entriesByDay(const QList<TimeEntry>& periodEntries,
                                              const Calendar& calendar) {
    QHash<Instant, QList<TimeEntry>> byDay;
    DayFinder dayOf(calendar);
    for (const TimeEntry& entry : periodEntries)
        byDay[dayOf(entry.startedAt)].append(entry);
    return byDay;
}

// Starts from 7 to 20 and only widens. A session from 6:40 to 21:05 gives 6 to 22, while an end at
// 21:00 gives 21, since a started hour counts from its first full minute.
HourRange hourRange(const QList<CalendarColumn>& days, Instant now, const Calendar& calendar) {
    int first = 7;
    int last = 20;
    for (const CalendarColumn& column : days) {
        for (const TimeEntry& entry : column.entries) {
            first = std::min(first, calendar.time(entry.startedAt).hour());
            const Instant endsAt = entry.endedAt.value_or(now);
            // A session that runs past midnight is drawn to the end of its day.
            const Instant nextDay = calendar.addingDays(calendar.startOfDay(entry.startedAt), 1);
            // An end at exactly midnight belongs here too: its hour is 0 and would not widen the
            // range.
            if (endsAt >= calendar.startOfDay(nextDay)) {
                last = 24;
                continue;
            }
            const QTime end = calendar.time(endsAt);
            last = std::max(last, end.hour() + (end.minute() >= 1 ? 1 : 0));
        }
    }
    // An invalid QTime reports hour -1, which the lower bound turns into 0.
    return {std::max(first, 0), std::min(last, 24)};
}

// Shares the height below the header among the hours, counting at least one so the division holds.
// With 13 hours, headerHeight plus 650 gives an unclamped 50. Below minimumHourHeight the hours
// keep that minimum and the row grows taller than the offer; the negated test treats NaN the same
// way.
HourFit fitHours(double offeredHeight, HourRange range) {
    const int hours = std::max(range.count(), 1);
    HourFit fit;
    fit.unclamped = (offeredHeight - headerHeight) / hours;
    fit.scrolls = !(fit.unclamped >= minimumHourHeight);
    fit.hourHeight = fit.scrolls ? minimumHourHeight : fit.unclamped;
    fit.rowHeight = fit.hourHeight * hours + headerHeight;
    return fit;
}

QList<Placed> laidOut(const QList<TimeEntry>& entries, double hourHeight, int firstHour,
                      Instant now, const Calendar& calendar) {
    std::vector<const TimeEntry*> sorted;
    sorted.reserve(static_cast<size_t>(entries.size()));
    for (const TimeEntry& entry : entries)
        sorted.push_back(&entry);
    // The lanes below rely on ascending starts. The stable sort leaves sessions with equal starts
    // in their given order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TimeEntry* a, const TimeEntry* b) {
        return a->startedAt < b->startedAt;
    });

    std::vector<Instant> laneEnds;
    QList<Placed> placed;
    placed.reserve(entries.size());
    for (const TimeEntry* entry : sorted) {
        const QTime start = calendar.time(entry->startedAt);
        const Instant end = entry->endedAt.value_or(now);
        // The first lane whose last session ended by this start; compared with the last one
        // put there only, which keeps a long session's lane free for what follows it.
        size_t lane = 0;
        // With sessions 9–12, 10–11 and 11–13, the first takes lane 0 and the second lane 1. The
        // third finds lane 0 busy until 12 but lane 1 free at 11, as an end equal to the start
        // counts as free.
        while (lane < laneEnds.size() && !(laneEnds[lane] <= entry->startedAt))
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.push_back(end);
        else
            laneEnds[lane] = end;

        Placed block;
        block.entry = *entry;
        // At 40 an hour from hour 7, a start at 9:30 lies at 2.5 × 40 = 100.
        block.offsetY =
            std::max((start.hour() + start.minute() / 60.0 - firstHour) * hourHeight, 0.0);
        // A session that runs past midnight ends with its day's grid, and a short one just
        // before midnight stays inside it.
        const double dayEnd = (24 - firstHour) * hourHeight;
        // At 40 an hour from hour 7 the grid ends at 680. A two-hour session from 23:30 starts at
        // 660 and is cut from 80 to 20. If minimumBlockHeight is more than that, the height grows
        // to it and the next line moves the block up to fit.
        block.height =
            std::max(std::min(entry->duration(now) / 3600 * hourHeight, dayEnd - block.offsetY),
                     minimumBlockHeight);
        block.offsetY = std::max(std::min(block.offsetY, dayEnd - block.height), 0.0);
        block.lane = static_cast<int>(lane);
        block.offsetX = block.lane * laneShift;
        placed.append(std::move(block));
    }
    return placed;
}

double total(const QList<TimeEntry>& entries, Instant now) {
    double seconds = 0;
    for (const TimeEntry& entry : entries)
        seconds += entry.duration(now);
    return seconds;
}

QString totalText(double seconds) {
    return seconds > 0 ? coarseString(seconds) : QStringLiteral("·");
}

// Falls back to the project's name when it has no number to display. Internal work says so here,
// and blockDetail() then gives its name in place of the duration.
QString blockLabel(const TimeEntry& entry) {
    if (entry.isInternal)
        return QStringLiteral("internal");
    const QString number =
        Project{.serial = entry.projectSerial, .name = entry.projectName}.displaySerial();
    return number.isEmpty() ? entry.projectName : number;
}

QString blockDetail(const TimeEntry& entry, Instant now) {
    return entry.isInternal ? entry.projectName : coarseString(entry.duration(now));
}

QString blockTooltip(const TimeEntry& entry, Instant now, const QLocale& locale,
                     const Calendar& calendar) {
    const QString start = timeOfDay(entry.startedAt, locale, calendar.timeZone);
    const QString end = entry.endedAt ? timeOfDay(*entry.endedAt, locale, calendar.timeZone)
                                      : QStringLiteral("running");
    return entry.projectName + u" · " + start + u'–' + end + u" · " +
           coarseString(entry.duration(now));
}

// Begins on Monday whatever the locale's first weekday is; leadingBlanks() counts from Monday as
// well.
QStringList weekdayNames(const QLocale& locale) {
    QStringList names;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        names.append(locale.dayName(day, QLocale::ShortFormat));
    return names;
}

// A first day on a Wednesday, Qt's day 3, gives 2 blanks. An invalid date has day 0 and would give
// -1, hence the check.
int leadingBlanks(const QList<AppModel::CalendarDay>& days, const Calendar& calendar) {
    if (days.isEmpty())
        return 0;
    const QDate first = calendar.date(days.first().day);
    return first.isValid() ? first.dayOfWeek() - 1 : 0;
}

// Never less than an hour, so a lone day of 15 minutes fills a quarter of its bar, not all of it.
double busiest(const QList<AppModel::CalendarDay>& days) {
    double most = 3600;
    for (const AppModel::CalendarDay& day : days)
        most = std::max(most, day.total);
    return most;
}

// Half of the busiest day in an area 100 wide gives width 50 and opacity 0.575. An empty day still
// gets width 4 and opacity 0.35.
Bar bar(double total, double busiest, double areaWidth) {
    Bar result;
    result.fraction = busiest > 0 ? total / busiest : 0;
    result.width = std::max(4.0, result.fraction * areaWidth);
    result.opacity = 0.35 + 0.45 * result.fraction;
    return result;
}

// Points into the caller's list, so it holds only while that list lives unchanged. The first of
// equals wins, and an empty list gives null.
const TimeEntry* longest(const QList<TimeEntry>& entries, Instant now) {
    const TimeEntry* winner = nullptr;
    double most = 0;
    for (const TimeEntry& entry : entries) {
        const double seconds = entry.duration(now);
        if (!winner || seconds > most) {
            winner = &entry;
            most = seconds;
        }
    }
    return winner;
}

QColor sessionColour(const TimeEntry& entry) {
    const ProjectColour colour = ProjectColour::of(entry);
    if (colour.isNeutral)
        return Palette::internalWork();
    return QColor::fromHsvF(static_cast<float>(colour.hue), static_cast<float>(colour.saturation),
                            static_cast<float>(colour.brightness));
}

// Sums durations under one name each: internal work together, then by client, or by project where
// no client is named. The colour is that of the last session seen for the name.
QList<LegendClient> legendClients(const QList<TimeEntry>& entries, Instant now) {
    QList<LegendClient> clients;
    QHash<QString, qsizetype> index;
    for (const TimeEntry& entry : entries) {
        const QString key = entry.isInternal              ? QStringLiteral("Internal")
                            : !entry.clientName.isEmpty() ? entry.clientName
                                                          : entry.projectName;
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            found = index.insert(key, clients.size());
            clients.append({key, {}, 0});
        }
        LegendClient& client = clients[*found];
        client.total += entry.duration(now);
        client.colour = sessionColour(entry);
    }
    // Sorting comes last because index holds positions that it makes stale. Equal totals keep the
    // order of first appearance.
    std::stable_sort(
        clients.begin(), clients.end(),
        [](const LegendClient& a, const LegendClient& b) { return a.total > b.total; });
    return clients;
}

// Expects the list as legendClients() sorts it, so that the clients folded into "+n more" are
// those with the smallest totals.
std::optional<LegendRest> legendRest(const QList<LegendClient>& clients) {
    if (clients.size() <= legendListed)
        return std::nullopt;
    double seconds = 0;
    QStringList lines;
    for (qsizetype i = legendListed; i < clients.size(); ++i) {
        seconds += clients[i].total;
        lines.append(clients[i].name + u": " + coarseString(clients[i].total));
    }
    return LegendRest{QStringLiteral("+%1 more · %2")
                          .arg(clients.size() - legendListed)
                          .arg(coarseString(seconds)),
                      lines.join(u'\n')};
}

} // namespace vok::CalendarLayout
