/*
 * Builds the text of a person's timesheet, reads such a text back as rows and works out where the
 * file belongs. The constructor sorts the sessions by start, and csv() relies on that order when
 * it merges the kept rows in, so code that changes the public `entries` afterwards has to keep
 * them sorted. Reading is left to SheetReading, and the rows it gives have the form `keptRows`
 * needs.
 */
#include "sync/Timesheet.h"

#include "model/SessionRow.h"
#include "support/CsvText.h"
#include "support/Iso8601.h"
#include "support/NumberText.h"
#include "support/TextFolding.h"
#include "sync/SheetReading.h"
#include "sync/StudioFiles.h"
#include "sync/StudioRecord.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace vok {

// Different names can give the same result: "Jan de Vries" and "Jan, de Vries!" both become
// "Jan-de-Vries".
QString Timesheet::safeName(const QString& name) {
    QString result;
    result.reserve(name.size());
    bool pendingDash = false;
    // A character is judged by its first scalar, so a letter with combining accents stays whole.
    for (const QString& character : graphemes(name)) {
        if (isLetter(character) || isNumber(character)) {
            // A dash is written only once a letter or number follows it, which is why none ends
            // the name; the empty check keeps one from starting it.
            if (pendingDash && !result.isEmpty())
                result += QLatin1Char('-');
            pendingDash = false;
            result += character;
        } else {
            pendingDash = true;
        }
    }
    if (result.isEmpty())
        return QStringLiteral("Onbekend");
    return result;
}

// Counts UTF-8 bytes, not characters. With 5 bytes reserved there is room for 250, so a name of
// 130 two-byte letters (260 bytes) is cut to 125 of them.
QString Timesheet::personFolderName(const QString& person, qsizetype reservedBytes) {
    const QString safe = safeName(person);
    const qsizetype room = maximumNameBytes - reservedBytes;
    if (safe.toUtf8().size() <= room)
        return safe;
    QString cut;
    qsizetype bytes = 0;
    for (const QString& character : graphemes(safe)) {
        const qsizetype size = character.toUtf8().size();
        // Stops at the first character that doesn't fit, so the result stays a beginning of the
        // name even if a shorter character follows.
        if (bytes + size > room)
            break;
        cut += character;
        bytes += size;
    }
    // The cut can fall just after a dash inside the name.
    while (cut.endsWith(u'-'))
        cut.chop(1);
    // The fallback takes 8 bytes and is not measured, so at most 247 bytes may be reserved.
    return cut.isEmpty() ? QStringLiteral("Onbekend") : cut;
}

Timesheet::Timesheet(TimesheetPeriod period, QString person, QList<TimeEntry> entries)
    : period(period)
    , person(std::move(person))
    , entries(std::move(entries)) {
    // `this->` is needed: the parameter of the same name hides the field and has been moved from.
    std::stable_sort(
        this->entries.begin(), this->entries.end(),
        [](const TimeEntry& a, const TimeEntry& b) { return a.startedAt < b.startedAt; });
}

const QStringList& Timesheet::columns() {
    return SessionRow::columns();
}

namespace {

double summedSeconds(const QList<TimeEntry>& entries, Instant now) {
    double seconds = 0;
    for (const TimeEntry& entry : entries)
        seconds += entry.duration(now);
    return seconds;
}

// 5000 seconds are 1.3888… hours, so 138.88… hundredths, rounded to 139 and given as 1.39.
double hoursRounded(double seconds) {
    return roundHalfAwayFromZero(seconds / 3600.0 * 100.0) / 100.0;
}

qsizetype columnNamed(const char* name) {
    return SessionRow::columns().indexOf(QLatin1String(name));
}

// The seconds the kept rows count for; they were read whole, so each has its length.
double keptSeconds(const QList<QStringList>& rows) {
    double seconds = 0;
    for (const QStringList& row : rows)
        seconds += SheetReading::secondsOf(row).value_or(0);
    return seconds;
}

} // namespace

QString Timesheet::text(const QByteArray& bytes) {
    return SheetReading::text(bytes);
}

std::optional<QList<QStringList>> Timesheet::rows(const QString& csv,
                                                  const TimesheetPeriod& period) {
    return rows(csv, SheetReading::Period::of(period, TimesheetPeriod::calendar()));
}

std::optional<QList<QStringList>>
Timesheet::rows(const QString& csv, const std::optional<SheetReading::Period>& period) {
    const std::optional<SheetReading> sheet = SheetReading::read(csv, period);
    // All or nothing, so that a caller can't take part of a sheet for the whole. A whole sheet
    // without sessions gives an empty list, which is not the same as none.
    if (!sheet || !sheet->isWhole())
        return std::nullopt;
    QList<QStringList> found;
    found.reserve(sheet->rows.size());
    for (const SheetReading::Row& row : sheet->rows)
        found << row.cells;
    return found;
}

// Rounded once, after summing: two sessions of 0.4 seconds count as 1 second, not 0. A sum that
// doesn't fit in 64 bits gives 0.
double Timesheet::totalSeconds() const {
    return double(
        roundedToInt64(summedSeconds(entries, Clock::now()) + keptSeconds(keptRows)).value_or(0));
}

double Timesheet::totalHours() const {
    // The hours of the seconds the total gives, as each row's hours are its seconds'.
    return hoursRounded(totalSeconds());
}

QString Timesheet::csv(const QTimeZone& zone) const {
    const QStringList& names = columns();
    QString text = names.join(u',') + u'\n';
    const Instant now = Clock::now();
    // Kept rows go among the sessions by their start; one without a readable start goes last.
    static const qsizetype startColumn = columnNamed("started_at_utc");
    QList<std::pair<Instant, const QStringList*>> kept;
    // Holds pointers into `keptRows` instead of copies. An unreadable start becomes infinity,
    // which sorts after every real one.
    for (const QStringList& row : keptRows)
        kept.append({parseIso8601(row.value(startColumn))
                         .value_or(std::numeric_limits<Instant>::infinity()),
                     &row});
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    qsizetype next = 0;
    const QList<QStringList> sessions = SessionRow::texts(entries, person, zone, now);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        // With sessions at 9:30 and 10:00 and kept rows at 9:00 and 10:00, the order is kept 9:00,
        // both sessions, kept 10:00: at equal starts the session goes first. `sessions[i]` has to
        // be the row of `entries[i]`.
        for (; next < kept.size() && kept[next].first < entries[i].startedAt; ++next)
            CsvText::appendLine(text, *kept[next].second);
        CsvText::appendLine(text, sessions[i]);
    }
    // The kept rows that start no earlier than the last session, or all of them when there are no
    // sessions.
    for (; next < kept.size(); ++next)
        CsvText::appendLine(text, *kept[next].second);

    // As many cells as the header has; those not set below stay empty, the session id among them.
    QStringList total(names.size());
    total[names.indexOf(QStringLiteral("end"))] = QStringLiteral("TOTAL");
    total[names.indexOf(QStringLiteral("hours"))] = fixed2(totalHours());
    // Through an integer, as a large double would be written with an exponent.
    total[names.indexOf(QStringLiteral("duration_seconds"))] =
        QString::number(qint64(totalSeconds()));
    total[names.indexOf(QStringLiteral("who"))] = person;
    CsvText::appendLine(text, total);
    return text;
}

QString Timesheet::fileName(const TimesheetPeriod& period, const Calendar& calendar) {
    return period.id(calendar) + QStringLiteral(".csv");
}

// Only joins text: nothing is checked or created.
QString Timesheet::root(const QString& studioFolder) {
    return studioFolder + u'/' + StudioRecord::containerName + u'/' + folderName;
}

QString Timesheet::folder(const QString& personFolder, const TimesheetPeriod& period,
                          const Calendar& calendar) {
    return personFolder + u'/' + QString::number(period.year(calendar)) + u'/' +
           TimesheetPeriod::folderName(period.kind);
}

// Both parts get the same calendar, so the year folder and the period id in the name agree.
QString Timesheet::file(const QString& personFolder, const TimesheetPeriod& period,
                        const Calendar& calendar) {
    return folder(personFolder, period, calendar) + u'/' + fileName(period, calendar);
}

} // namespace vok
