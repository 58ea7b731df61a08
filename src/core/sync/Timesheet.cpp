#include "sync/Timesheet.h"

#include "model/SessionRow.h"
#include "support/CsvText.h"
#include "support/NumberText.h"
#include "support/TextFolding.h"
#include "sync/StudioRecord.h"

#include <QStringList>

namespace vok {

QString Timesheet::safeName(const QString& name) {
    QString result;
    result.reserve(name.size());
    bool pendingDash = false;
    // A character is judged by its first scalar, so a letter with combining accents stays whole.
    for (const QString& character : graphemes(name)) {
        if (isLetter(character) || isNumber(character)) {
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

QString Timesheet::personFolderName(const QString& person, qsizetype reservedBytes) {
    const QString safe = safeName(person);
    const qsizetype room = maximumNameBytes - reservedBytes;
    if (safe.toUtf8().size() <= room)
        return safe;
    QString cut;
    qsizetype bytes = 0;
    for (const QString& character : graphemes(safe)) {
        const qsizetype size = character.toUtf8().size();
        if (bytes + size > room)
            break;
        cut += character;
        bytes += size;
    }
    while (cut.endsWith(u'-'))
        cut.chop(1);
    return cut.isEmpty() ? QStringLiteral("Onbekend") : cut;
}

Timesheet::Timesheet(TimesheetPeriod period, QString person, QList<TimeEntry> entries)
    : period(period)
    , person(std::move(person))
    , entries(std::move(entries)) {
    std::stable_sort(
        this->entries.begin(), this->entries.end(),
        [](const TimeEntry& a, const TimeEntry& b) { return a.startedAt < b.startedAt; });
}

const QStringList& Timesheet::columns() {
    return SessionRow::columns();
}

namespace {

double totalSeconds(const QList<TimeEntry>& entries, Instant now) {
    double seconds = 0;
    for (const TimeEntry& entry : entries)
        seconds += entry.duration(now);
    return seconds;
}

double hoursRounded(double seconds) {
    return roundHalfAwayFromZero(seconds / 3600.0 * 100.0) / 100.0;
}

} // namespace

double Timesheet::totalHours() const {
    return hoursRounded(totalSeconds(entries, Clock::now()));
}

QString Timesheet::csv(const QTimeZone& zone) const {
    const QStringList& names = columns();
    QString text = names.join(u',') + u'\n';
    const Instant now = Clock::now();
    for (const QStringList& cells : SessionRow::texts(entries, person, zone, now))
        CsvText::appendLine(text, cells);

    const double seconds = totalSeconds(entries, now);
    QStringList total(names.size());
    total[names.indexOf(QStringLiteral("end"))] = QStringLiteral("TOTAL");
    total[names.indexOf(QStringLiteral("hours"))] = fixed2(hoursRounded(seconds));
    total[names.indexOf(QStringLiteral("duration_seconds"))] =
        QString::number(roundedToInt64(seconds).value_or(0));
    total[names.indexOf(QStringLiteral("who"))] = person;
    CsvText::appendLine(text, total);
    return text;
}

QString Timesheet::fileName(const TimesheetPeriod& period, const Calendar& calendar) {
    return period.id(calendar) + QStringLiteral(".csv");
}

QString Timesheet::root(const QString& studioFolder) {
    return studioFolder + u'/' + StudioRecord::containerName + u'/' + folderName;
}

QString Timesheet::folder(const QString& personFolder, const TimesheetPeriod& period,
                          const Calendar& calendar) {
    return personFolder + u'/' + QString::number(period.year(calendar)) + u'/' +
           TimesheetPeriod::folderName(period.kind);
}

QString Timesheet::file(const QString& personFolder, const TimesheetPeriod& period,
                        const Calendar& calendar) {
    return folder(personFolder, period, calendar) + u'/' + fileName(period, calendar);
}

} // namespace vok
