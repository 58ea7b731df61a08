#include "sync/SheetReading.h"

#include "model/SessionRow.h"
#include "support/Calendar.h"
#include "support/CsvText.h"
#include "support/Iso8601.h"
#include "support/NumberText.h"
#include "sync/StudioFiles.h"
#include "sync/TimesheetPeriod.h"

#include <QDateTime>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <tuple>
#include <vector>

namespace vok {

namespace {

qsizetype programColumn(const char* name) {
    return SessionRow::columns().indexOf(QLatin1String(name));
}

// The records of a sheet's text with the separator its header is written with; none when
// neither a comma nor a semicolon makes a header with an "id" column, or a quote is left open.
std::optional<QList<QStringList>> sheetRecords(QStringView text) {
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QStringView firstLine = text.left(lineEnd < 0 ? text.size() : lineEnd);
    for (const QChar separator : {u',', u';'}) {
        const QList<QStringList> header = CsvText::records(firstLine, separator, nullptr);
        if (header.isEmpty() || !header.first().contains(QStringLiteral("id")))
            continue;
        bool closed = false;
        QList<QStringList> records = CsvText::records(text, separator, &closed);
        if (!closed)
            return std::nullopt;
        return records;
    }
    return std::nullopt;
}

// Whether a record without an id is a blank line or the total row: cells only where the
// total has them.
bool isTotalOrBlank(const QStringList& record, const QStringList& header) {
    static const QStringList totalColumns = {QStringLiteral("end"), QStringLiteral("hours"),
                                             QStringLiteral("duration_seconds"),
                                             QStringLiteral("who")};
    for (qsizetype i = 0; i < record.size(); ++i)
        if (!record[i].isEmpty() && !totalColumns.contains(header.value(i)))
            return false;
    return true;
}

// A number cell as the program writes its value, or with a point for a decimal comma where
// that would say something else.
QString numberAsWritten(const QString& cell, double value, bool whole) {
    QString plain = cell;
    plain.replace(u',', u'.');
    if (!std::isfinite(value))
        return plain;
    QString own;
    if (whole) {
        own = value == std::floor(value) && std::fabs(value) < 1e15 ? QString::number(qint64(value))
                                                                    : shortestDouble(value);
    } else {
        own = fixed2(value);
    }
    return !own.isEmpty() && SheetReading::number(own) == value ? own : plain;
}

// The moment in an ISO-8601 UTC cell, within the years the program writes.
std::optional<Instant> momentOf(const QString& cell) {
    const std::optional<Instant> moment = parseIso8601(cell);
    if (!moment || !std::isfinite(*moment) || std::fabs(*moment) > 1e12)
        return std::nullopt;
    return moment;
}

// The day in the zone of the moment a row's session started.
std::optional<QDate> dayOfStart(const QString& startedAt, const QTimeZone& zone) {
    const std::optional<Instant> start = momentOf(startedAt);
    if (!start)
        return std::nullopt;
    const QDate day =
        QDateTime::fromMSecsSinceEpoch(qint64(std::floor(*start)) * 1000, zone).date();
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// The one of the values that holds; none when none does or more than one.
template <typename Value, typename Holds>
std::optional<Value> theOne(const QList<Value>& values, Holds holds) {
    std::optional<Value> found;
    for (const Value& value : values) {
        if (!holds(value))
            continue;
        if (found)
            return std::nullopt;
        found = value;
    }
    return found;
}

SheetReading::Row rowOf(qsizetype number, QStringList cells,
                        const std::optional<SheetReading::Period>& period, const QTimeZone& zone) {
    static const qsizetype dateColumn = programColumn("date");
    static const qsizetype wallColumns[] = {programColumn("start"), programColumn("end")};
    static const qsizetype startColumn = programColumn("started_at_utc");
    static const qsizetype endColumn = programColumn("ended_at_utc");
    static const qsizetype hoursColumn = programColumn("hours");
    static const qsizetype durationColumn = programColumn("duration_seconds");
    static const qsizetype pausedColumn = programColumn("paused_seconds");
    SheetReading::Row row;
    row.number = number;

    // Each number the one way the row proves: hours and seconds written both agree, and the
    // time paused is what the start and end leave beside the seconds. A number that is not
    // finite counts as missing.
    const auto finite = [&](qsizetype column) {
        QList<double> values = SheetReading::numbers(cells[column]);
        values.removeIf([](double value) { return !std::isfinite(value); });
        return values;
    };
    const QList<double> hours = finite(hoursColumn);
    const QList<double> seconds = finite(durationColumn);
    const QList<double> paused = finite(pausedColumn);
    const bool hoursWritten = !hours.isEmpty();
    const auto any = [](double) { return true; };
    std::optional<double> secondsRead;
    std::optional<double> hoursRead;
    if (hoursWritten) {
        secondsRead = theOne(seconds, [&](double s) {
            return theOne(hours, [&](double h) { return SheetReading::agree(h, s); }).has_value();
        });
        if (secondsRead || seconds.isEmpty())
            hoursRead = theOne(hours, [&](double h) {
                return !secondsRead || SheetReading::agree(h, *secondsRead);
            });
    } else {
        secondsRead = theOne(seconds, any);
    }
    std::optional<double> pausedRead = theOne(paused, any);
    if (paused.size() > 1) {
        const std::optional<Instant> start = momentOf(cells[startColumn]);
        const std::optional<Instant> end = momentOf(cells[endColumn]);
        if (start && end && secondsRead)
            pausedRead = theOne(paused, [&](double p) {
                // Each of the four is written to the whole second.
                return std::fabs(*end - *start - *secondsRead - p) <= 2;
            });
    }
    bool numbersRead = true;
    for (const auto& [column, readings, value, whole] :
         {std::tuple{hoursColumn, &hours, hoursRead, false},
          std::tuple{durationColumn, &seconds, secondsRead, true},
          std::tuple{pausedColumn, &paused, pausedRead, true}}) {
        QString& cell = cells[column];
        if (value)
            cell = numberAsWritten(cell, *value, whole);
        else if (!readings->isEmpty() || (!cell.isEmpty() && !SheetReading::number(cell)))
            numbersRead = false;
    }

    // The day: the one reading of the day cell its start and the sheet's period confirm.
    QString& dateCell = cells[dateColumn];
    const std::optional<QDate> started = dayOfStart(cells[startColumn], zone);
    const QList<QDate> days = SheetReading::dates(dateCell);
    if (days.isEmpty())
        row.day = started;
    else
        row.day = theOne(days, [&](QDate day) {
            return (!period || period->contains(day)) &&
                   (!started || std::abs(started->daysTo(day)) <= 1);
        });
    if (row.day) {
        const QString own = row.day->toString(u"yyyy-MM-dd");
        if (dateCell != own)
            dateCell = own;
    }
    // A wall time as the program writes it: 9:00 is 09:00.
    for (const qsizetype column : wallColumns) {
        QString& time = cells[column];
        if (time.size() == 4 && time[1] == u':' && QTime::fromString(time, u"H:mm").isValid())
            time.prepend(u'0');
    }
    row.seconds = SheetReading::secondsOf(cells);
    row.readable = numbersRead && row.day && row.seconds;
    row.cells = std::move(cells);
    return row;
}

} // namespace

QString SheetReading::text(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE,
                             QStringConverter::Flag::Stateless);
        return utf16.decode(bytes);
    }
    if (const std::optional<QString> utf8 = StudioFiles::utf8Text(bytes))
        return *utf8;
    QStringDecoder codePage("windows-1252", QStringConverter::Flag::Stateless);
    if (!codePage.isValid())
        codePage = QStringDecoder(QStringDecoder::Latin1, QStringConverter::Flag::Stateless);
    return codePage.decode(bytes);
}

SheetReading::Period SheetReading::Period::of(const TimesheetPeriod& period,
                                              const Calendar& calendar) {
    return {calendar.date(period.start), calendar.date(period.end(calendar))};
}

std::optional<SheetReading::Period> SheetReading::Period::ofFile(QStringView path) {
    // A file name stands for the same days in every zone.
    const Calendar calendar = Calendar::iso8601(QTimeZone::utc());
    const std::optional<TimesheetPeriod> period =
        TimesheetPeriod::fromFileName(path.mid(path.lastIndexOf(u'/') + 1), calendar);
    if (!period)
        return std::nullopt;
    return of(*period, calendar);
}

std::optional<SheetReading>
SheetReading::read(QStringView text, const std::optional<Period>& period, const QTimeZone& zone) {
    const std::optional<QList<QStringList>> records = sheetRecords(text);
    if (!records)
        return std::nullopt;
    const QStringList& header = records->first();
    const QStringList& columns = SessionRow::columns();
    QList<qsizetype> positions;
    for (const QString& name : columns)
        positions << header.indexOf(name);
    std::vector<bool> programs;
    programs.reserve(size_t(header.size()));
    for (const QString& name : header)
        programs.push_back(columns.contains(name));
    SheetReading sheet;
    for (qsizetype i = 1; i < records->size(); ++i) {
        const QStringList& record = (*records)[i];
        const qsizetype number = i + 1;
        // A blank line is one empty field.
        if (record.size() == 1 && record.first().isEmpty())
            continue;
        bool broken = record.size() != header.size();
        // A cell under a column the program does not write would be lost with the next write.
        for (qsizetype column = 0; column < record.size() && !broken; ++column)
            broken = !record[column].isEmpty() && !programs[size_t(column)];
        if (record.value(positions.first()).isEmpty()) {
            if (broken || !isTotalOrBlank(record, header))
                sheet.brokenRows << number;
            // A total row in another layout, as the studio's own CSV has it, counts nothing.
            if (!isTotalOrBlank(record, header) && !record.contains(QStringLiteral("TOTAL")))
                sheet.strayRows << number;
            continue;
        }
        if (broken)
            sheet.brokenRows << number;
        QStringList cells;
        cells.reserve(positions.size());
        for (const qsizetype position : positions)
            cells << (position >= 0 ? record.value(position) : QString());
        sheet.rows << rowOf(number, std::move(cells), period, zone);
    }
    return sheet;
}

bool SheetReading::isWhole() const {
    return brokenRows.isEmpty() &&
           std::all_of(rows.begin(), rows.end(), [](const Row& row) { return row.readable; });
}

QList<qsizetype> SheetReading::uncountedRows() const {
    QList<qsizetype> numbers = strayRows;
    for (const Row& row : rows)
        if (!row.readable)
            numbers << row.number;
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QSet<QString> SheetReading::ids() const {
    QSet<QString> ids;
    for (const Row& row : rows)
        ids.insert(row.id());
    return ids;
}

std::optional<double> SheetReading::number(QStringView text) {
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    char buffer[64];
    qsizetype length = 0;
    bool point = false;
    qsizetype commas = 0;
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        point = point || c == u'.';
        commas += c == u',';
        buffer[length++] = c == u',' ? '.' : char(c.unicode());
    }
    // A comma is a decimal sign only where it is the one sign in the number.
    if (commas > 1 || (commas == 1 && point))
        return std::nullopt;
    const char* begin = buffer;
    const char* end = buffer + length;
    if (*begin == '+' && length > 1 && begin[1] != '-')
        ++begin;
    double value = 0;
    const auto [next, error] = std::from_chars(begin, end, value);
    if (next != end)
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        return *begin == '-' ? -std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::infinity();
    if (error != std::errc())
        return std::nullopt;
    return value;
}

QList<double> SheetReading::numbers(QStringView text) {
    QList<double> values;
    if (const std::optional<double> value = number(text))
        values << *value;
    // A lone sign with three digits after it may group thousands: 5,400 or 3.600.
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    const qsizetype sign = digits.size() - 4;
    if (sign < 1 || sign > 3 || (digits[sign] != u',' && digits[sign] != u'.') ||
        digits.front() == u'0')
        return values;
    double grouped = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i == sign)
            continue;
        if (digits[i] < u'0' || digits[i] > u'9')
            return values;
        grouped = grouped * 10 + (digits[i].unicode() - u'0');
    }
    values << (text.startsWith(u'-') ? -grouped : grouped);
    return values;
}

QList<QDate> SheetReading::dates(QStringView text) {
    QChar separator;
    for (const QChar c : {u'-', u'/', u'.'})
        if (text.contains(c))
            separator = c;
    if (separator.isNull())
        return {};
    const QList<QStringView> parts = text.split(separator);
    if (parts.size() != 3)
        return {};
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        if (parts[i].isEmpty() || parts[i].size() > 4)
            return {};
        int value = 0;
        for (const QChar c : parts[i]) {
            if (c < u'0' || c > u'9')
                return {};
            value = value * 10 + (c.unicode() - u'0');
        }
        numbers[i] = value;
    }
    QList<QDate> days;
    const auto add = [&](int year, int month, int day) {
        const QDate date(year, month, day);
        if (date.isValid() && year != 0 && !days.contains(date))
            days << date;
    };
    const auto shortPart = [&](int i) { return parts[i].size() <= 2; };
    if (separator == u'-' && parts[0].size() == 4 && shortPart(1) && shortPart(2)) {
        add(numbers[0], numbers[1], numbers[2]);
    } else if (parts[2].size() == 4 && shortPart(0) && shortPart(1)) {
        add(numbers[2], numbers[1], numbers[0]);
        // A US spreadsheet writes the month first.
        if (separator == u'/')
            add(numbers[2], numbers[0], numbers[1]);
    }
    std::sort(days.begin(), days.end());
    return days;
}

bool SheetReading::agree(double hours, double seconds) {
    // Rounding to hundredths of an hour moves it by up to 18 s; a little more for the
    // binary fractions of the hours.
    return std::fabs(hours * 3600 - seconds) <= 18 + 1e-9 * std::max(1.0, std::fabs(seconds));
}

std::optional<double> SheetReading::secondsOf(const QStringList& cells) {
    static const qsizetype durationColumn = programColumn("duration_seconds");
    static const qsizetype hoursColumn = programColumn("hours");
    if (const auto seconds = number(cells.value(durationColumn));
        seconds && std::isfinite(*seconds))
        return seconds;
    if (const auto hours = number(cells.value(hoursColumn));
        hours && std::isfinite(*hours) && std::isfinite(*hours * 3600))
        return *hours * 3600;
    return std::nullopt;
}

} // namespace vok
