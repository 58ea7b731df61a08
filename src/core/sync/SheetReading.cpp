#include "sync/SheetReading.h"

#include "model/SessionRow.h"
#include "support/Calendar.h"
#include "support/CsvText.h"
#include "support/Iso8601.h"
#include "support/NumberText.h"
#include "support/ZoneOffsets.h"
#include "sync/StudioFiles.h"
#include "sync/TimesheetPeriod.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace vok {

namespace {

qsizetype programColumn(const char* name) {
    return SessionRow::columns().indexOf(QLatin1String(name));
}

// The separator a sheet's header is written with: a comma or, where only it makes a header
// with an "id" column, a semicolon; none when neither does.
std::optional<QChar> sheetSeparator(QStringView text) {
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QStringView firstLine = text.left(lineEnd < 0 ? text.size() : lineEnd);
    for (const QChar separator : {u',', u';'}) {
        CsvText::Reader header(firstLine, separator);
        if (!header.next())
            continue;
        const std::vector<QStringView>& names = header.fields();
        if (std::find(names.begin(), names.end(), QStringView(u"id")) != names.end())
            return separator;
    }
    return std::nullopt;
}

// What each column of a sheet's header is to the program, worked out once per sheet.
struct SheetLayout {
    // Where each of the program's columns is in the sheet; -1 where it is not.
    std::array<qsizetype, SessionRow::columnCount> positions{};
    // Per column of the sheet: whether the program writes it, and whether a total has it.
    std::vector<char> programs;
    std::vector<char> totals;

    explicit SheetLayout(const std::vector<QStringView>& header) {
        static const QStringList totalColumns = {QStringLiteral("end"), QStringLiteral("hours"),
                                                 QStringLiteral("duration_seconds"),
                                                 QStringLiteral("who")};
        const QStringList& columns = SessionRow::columns();
        for (qsizetype column = 0; column < columns.size(); ++column) {
            const auto found = std::find(header.begin(), header.end(), columns[column]);
            positions[size_t(column)] = found == header.end() ? -1 : found - header.begin();
        }
        for (const QStringView name : header) {
            programs.push_back(columns.contains(name));
            totals.push_back(totalColumns.contains(name));
        }
    }

    // Whether a record without an id is a blank line or the total row: cells only where the
    // total has them.
    bool isTotalOrBlank(const std::vector<QStringView>& record) const {
        for (size_t i = 0; i < record.size(); ++i)
            if (!record[i].isEmpty() && !(i < totals.size() && totals[i]))
                return false;
        return true;
    }
};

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
std::optional<Instant> momentOf(QStringView cell) {
    const std::optional<Instant> moment = parseIso8601(cell);
    if (!moment || !std::isfinite(*moment) || std::fabs(*moment) > 1e12)
        return std::nullopt;
    return moment;
}

// The day in the zone of the moment a row's session started. Rows start on a few days, in
// order, so the zone's offsets are looked up once per stretch between its changes.
std::optional<QDate> dayOfStart(QStringView startedAt, ZoneOffsets* offsets,
                                const QTimeZone& zone) {
    const std::optional<Instant> start = momentOf(startedAt);
    if (!start)
        return std::nullopt;
    const qint64 second = qint64(std::floor(*start));
    if (!offsets) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(second * 1000, zone).date();
        return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    }
    constexpr qint64 julianDayOf1970 = 2440588;
    const QDate day =
        QDate::fromJulianDay(julianDayOf1970 + floorDiv(second + offsets->at(second), 86400));
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// The readings of a cell, which are at most two: kept without a heap allocation, as every
// row of every sheet has them.
using NumberReadings = QVarLengthArray<double, 2>;
using DateReadings = QVarLengthArray<QDate, 2>;

NumberReadings numberReadings(QStringView text) {
    NumberReadings values;
    if (const std::optional<double> value = SheetReading::number(text))
        values.append(*value);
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
    values.append(text.startsWith(u'-') ? -grouped : grouped);
    return values;
}

DateReadings dateReadings(QStringView text) {
    // The program's own yyyy-MM-dd, as nearly every day cell is, reads one way.
    const auto digit = [&](qsizetype i) { return text[i] >= u'0' && text[i] <= u'9'; };
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-' && digit(0) && digit(1) &&
        digit(2) && digit(3) && digit(5) && digit(6) && digit(8) && digit(9)) {
        const auto value = [&](qsizetype from, qsizetype length) {
            int number = 0;
            for (qsizetype i = from; i < from + length; ++i)
                number = number * 10 + (text[i].unicode() - u'0');
            return number;
        };
        const QDate day(value(0, 4), value(5, 2), value(8, 2));
        if (day.isValid() && day.year() != 0)
            return {day};
        return {};
    }
    // The separator is a point where there is one, else a slash, else a hyphen.
    bool hyphen = false, slash = false, point = false;
    for (const QChar c : text) {
        hyphen = hyphen || c == u'-';
        slash = slash || c == u'/';
        point = point || c == u'.';
    }
    if (!hyphen && !slash && !point)
        return {};
    const QChar separator = point ? u'.' : slash ? u'/' : u'-';
    QStringView parts[3];
    qsizetype count = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != separator)
            continue;
        if (count == 3)
            return {};
        parts[count++] = text.sliced(from, i - from);
        from = i + 1;
    }
    if (count != 3)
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
    DateReadings days;
    const auto add = [&](int year, int month, int day) {
        const QDate date(year, month, day);
        if (date.isValid() && year != 0 && !days.contains(date))
            days.append(date);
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

// The one of the values that holds; none when none does or more than one.
template <typename Values, typename Holds>
std::optional<typename Values::value_type> theOne(const Values& values, Holds holds) {
    std::optional<typename Values::value_type> found;
    for (const auto& value : values) {
        if (!holds(value))
            continue;
        if (found)
            return std::nullopt;
        found = value;
    }
    return found;
}

// Where the program's columns that a row's reading looks at are.
struct ReadColumns {
    qsizetype date = programColumn("date");
    qsizetype start = programColumn("started_at_utc");
    qsizetype end = programColumn("ended_at_utc");
    qsizetype hours = programColumn("hours");
    qsizetype duration = programColumn("duration_seconds");
    qsizetype paused = programColumn("paused_seconds");
    qsizetype wall[2] = {programColumn("start"), programColumn("end")};
    // The number columns in the order of a row's numbers, and whether each holds whole numbers.
    std::pair<qsizetype, bool> numbers[3] = {{hours, false}, {duration, true}, {paused, true}};

    static const ReadColumns& get() {
        static const ReadColumns columns;
        return columns;
    }
};

// The seconds a row counts for, of its duration and hours as read.
std::optional<double> secondsOfNumbers(std::optional<double> duration,
                                       std::optional<double> hours) {
    if (duration && std::isfinite(*duration))
        return duration;
    if (hours && std::isfinite(*hours) && std::isfinite(*hours * 3600))
        return *hours * 3600;
    return std::nullopt;
}

// What a row's cells prove: each number and the day the one way the row confirms, its
// length, and whether it can be counted.
void proveRow(SheetReading::RowView& row, const std::optional<SheetReading::Period>& period,
              ZoneOffsets* offsets, const QTimeZone& zone) {
    const ReadColumns& columns = ReadColumns::get();
    const auto cell = [&](qsizetype column) { return row.cells[size_t(column)]; };

    // Each number the one way the row proves: hours and seconds written both agree, and the
    // time paused is what the start and end leave beside the seconds. A number that is not
    // finite counts as missing.
    const auto finite = [&](qsizetype column) {
        NumberReadings values = numberReadings(cell(column));
        values.removeIf([](double value) { return !std::isfinite(value); });
        return values;
    };
    const NumberReadings hours = finite(columns.hours);
    const NumberReadings seconds = finite(columns.duration);
    const NumberReadings paused = finite(columns.paused);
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
        const std::optional<Instant> start = momentOf(cell(columns.start));
        const std::optional<Instant> end = momentOf(cell(columns.end));
        if (start && end && secondsRead)
            pausedRead = theOne(paused, [&](double p) {
                // Each of the four is written to the whole second.
                return std::fabs(*end - *start - *secondsRead - p) <= 2;
            });
    }
    bool numbersRead = true;
    row.numbers[0] = hoursRead;
    row.numbers[1] = secondsRead;
    row.numbers[2] = pausedRead;
    const NumberReadings* readings[3] = {&hours, &seconds, &paused};
    for (size_t i = 0; i < 3; ++i) {
        const QStringView text = cell(columns.numbers[i].first);
        if (!row.numbers[i] &&
            (!readings[i]->isEmpty() || (!text.isEmpty() && !SheetReading::number(text))))
            numbersRead = false;
    }

    // The day: the one reading of the day cell its start and the sheet's period confirm.
    const std::optional<QDate> started = dayOfStart(cell(columns.start), offsets, zone);
    const DateReadings days = dateReadings(cell(columns.date));
    if (days.isEmpty())
        row.day = started;
    else
        row.day = theOne(days, [&](QDate day) {
            return (!period || period->contains(day)) &&
                   (!started || std::abs(started->daysTo(day)) <= 1);
        });
    // As the cells are written back: a number the row proves, else the cell as it is.
    const auto written = [&](size_t i) {
        return row.numbers[i] ? row.numbers[i]
                              : SheetReading::number(cell(columns.numbers[i].first));
    };
    row.seconds = secondsOfNumbers(written(1), written(0));
    row.readable = numbersRead && row.day && row.seconds;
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

SheetReading::Row SheetReading::RowView::row() const {
    Row row;
    row.number = number;
    row.day = day;
    row.seconds = seconds;
    row.readable = readable;
    row.cells.reserve(qsizetype(cells.size()));
    for (const QStringView cell : cells)
        row.cells.append(cell.toString());
    const ReadColumns& columns = ReadColumns::get();
    for (size_t i = 0; i < 3; ++i) {
        const auto& [column, whole] = columns.numbers[i];
        if (numbers[i])
            row.cells[column] = numberAsWritten(row.cells[column], *numbers[i], whole);
    }
    if (day) {
        QString& dateCell = row.cells[columns.date];
        const QString own = day->toString(u"yyyy-MM-dd");
        if (dateCell != own)
            dateCell = own;
    }
    // A wall time as the program writes it: 9:00 is 09:00.
    for (const qsizetype column : columns.wall) {
        QString& time = row.cells[column];
        if (time.size() == 4 && time[1] == u':' && QTime::fromString(time, u"H:mm").isValid())
            time.prepend(u'0');
    }
    return row;
}

std::optional<SheetReading>
SheetReading::read(QStringView text, const std::optional<Period>& period, const QTimeZone& zone) {
    QList<Row> rows;
    std::optional<SheetReading> sheet =
        read(text, period, zone, [&](const RowView& row) { rows.append(row.row()); });
    if (sheet)
        sheet->rows = std::move(rows);
    return sheet;
}

std::optional<SheetReading> SheetReading::read(QStringView text,
                                               const std::optional<Period>& period,
                                               const QTimeZone& zone,
                                               const std::function<void(const RowView&)>& take) {
    const std::optional<QChar> separator = sheetSeparator(text);
    if (!separator)
        return std::nullopt;
    CsvText::Reader reader(text, *separator);
    if (!reader.next())
        return std::nullopt;
    const SheetLayout layout(reader.fields());
    const size_t width = reader.fields().size();
    const size_t idPosition = size_t(layout.positions[0]);
    SheetReading sheet;
    RowView row;
    // An invalid zone places no moment on a day; its offsets would say 0.
    const std::shared_ptr<ZoneOffsets> offsets =
        zone.isValid() ? ZoneOffsets::of(zone) : std::shared_ptr<ZoneOffsets>();
    // The header is row 1.
    for (qsizetype number = 2; reader.next(); ++number) {
        const std::vector<QStringView>& record = reader.fields();
        // A blank line is one empty field.
        if (record.size() == 1 && record.front().isEmpty())
            continue;
        bool broken = record.size() != width;
        // A cell under a column the program does not write would be lost with the next write.
        for (size_t column = 0; column < record.size() && !broken; ++column)
            broken = !record[column].isEmpty() && !layout.programs[column];
        if (idPosition >= record.size() || record[idPosition].isEmpty()) {
            const bool totalOrBlank = layout.isTotalOrBlank(record);
            if (broken || !totalOrBlank)
                sheet.brokenRows << number;
            // A total row in another layout, as the studio's own CSV has it, counts nothing.
            if (!totalOrBlank &&
                std::find(record.begin(), record.end(), QStringView(u"TOTAL")) == record.end())
                sheet.strayRows << number;
            continue;
        }
        if (broken)
            sheet.brokenRows << number;
        row.number = number;
        for (size_t column = 0; column < row.cells.size(); ++column) {
            const qsizetype position = layout.positions[column];
            row.cells[column] = position >= 0 && size_t(position) < record.size()
                                    ? record[size_t(position)]
                                    : QStringView();
        }
        proveRow(row, period, offsets.get(), zone);
        if (!row.readable)
            sheet.unreadableRows << number;
        take(row);
    }
    if (!reader.closed())
        return std::nullopt;
    return sheet;
}

bool SheetReading::isWhole() const {
    return brokenRows.isEmpty() && unreadableRows.isEmpty();
}

QList<qsizetype> SheetReading::uncountedRows() const {
    QList<qsizetype> numbers = strayRows + unreadableRows;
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
    // Most cells are whole numbers, which up to 15 digits are exact as they are summed.
    if (text.size() <= 15) {
        qint64 whole = 0;
        bool digits = true;
        for (const QChar c : text) {
            digits = c >= u'0' && c <= u'9';
            if (!digits)
                break;
            whole = whole * 10 + (c.unicode() - u'0');
        }
        if (digits)
            return double(whole);
    }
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
    const NumberReadings values = numberReadings(text);
    return QList<double>(values.begin(), values.end());
}

QList<QDate> SheetReading::dates(QStringView text) {
    const DateReadings days = dateReadings(text);
    return QList<QDate>(days.begin(), days.end());
}

bool SheetReading::agree(double hours, double seconds) {
    // Rounding to hundredths of an hour moves it by up to 18 s; a little more for the
    // binary fractions of the hours.
    return std::fabs(hours * 3600 - seconds) <= 18 + 1e-9 * std::max(1.0, std::fabs(seconds));
}

std::optional<double> SheetReading::secondsOf(const QStringList& cells) {
    const ReadColumns& columns = ReadColumns::get();
    return secondsOfNumbers(number(cells.value(columns.duration)),
                            number(cells.value(columns.hours)));
}

} // namespace vok
