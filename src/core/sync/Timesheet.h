#pragma once

#include "model/TimeEntry.h"
#include "support/Calendar.h"
#include "sync/SheetReading.h"
#include "sync/TimesheetPeriod.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>
#include <optional>

namespace vok {

// One person's finished sessions of one week or month, as the CSV file handed in to the studio
// folder: the export's rows and cells (without the formula guard) and a closing total row.
struct Timesheet {
    TimesheetPeriod period;
    QString person;
    QList<TimeEntry> entries; // by start, earliest first; equal starts keep their given order
    // Rows a sheet listed for sessions these books hold nothing of (other books handed them
    // in): written again as they were, cells in the columns' order, among the sessions by
    // their start, and counted in the total.
    QList<QStringList> keptRows;

    // The folder under the studio folder's hidden container that holds every person's folder.
    static constexpr QStringView folderName = u"hours";
    // A sheet larger than this is not read back.
    static constexpr qint64 maximumFileSize = 32 * 1024 * 1024;

    Timesheet() = default;
    Timesheet(TimesheetPeriod period, QString person, QList<TimeEntry> entries);

    bool operator==(const Timesheet&) const = default;

    // The same 19 columns as the CSV export.
    static const QStringList& columns();

    // A sheet file's bytes as text, as SheetReading decodes them.
    static QString text(const QByteArray& bytes);
    // The rows of a sheet's text that name a session, cells in the columns' order (a column
    // the text lacks is empty, numbers and days as the program writes them), when the text
    // is read whole (SheetReading::isWhole) as the sheet of `period`; none otherwise.
    static std::optional<QList<QStringList>>
    rows(const QString& csv, const std::optional<SheetReading::Period>& period);
    static std::optional<QList<QStringList>> rows(const QString& csv,
                                                  const TimesheetPeriod& period);
    // The session id of a row as rows() gives it.
    static const QString& idOf(const QStringList& row) { return row.first(); }

    // The summed durations in whole seconds, and those in hours, rounded half away from zero
    // to two decimals: the total row's two figures.
    double totalSeconds() const;
    double totalHours() const;

    // The file's text: header, one line per session, the total line; LF line ends and a final
    // LF. Days and times are local to the given zone (the system's by default).
    QString csv() const { return csv(QTimeZone::systemTimeZone()); }
    QString csv(const QTimeZone& zone) const;

    // The period id and ".csv".
    static QString fileName(const TimesheetPeriod& period) {
        return fileName(period, TimesheetPeriod::calendar());
    }
    static QString fileName(const TimesheetPeriod& period, const Calendar& calendar);
    // studio folder/.vok/hours
    static QString root(const QString& studioFolder);
    // person folder/<filing year>/<"weeks", "months" or "years">
    static QString folder(const QString& personFolder, const TimesheetPeriod& period) {
        return folder(personFolder, period, TimesheetPeriod::calendar());
    }
    static QString folder(const QString& personFolder, const TimesheetPeriod& period,
                          const Calendar& calendar);
    static QString file(const QString& personFolder, const TimesheetPeriod& period) {
        return file(personFolder, period, TimesheetPeriod::calendar());
    }
    static QString file(const QString& personFolder, const TimesheetPeriod& period,
                        const Calendar& calendar);

    // The period a file name stands for; the inverse of fileName.
    static std::optional<TimesheetPeriod> periodOfFileNamed(QStringView name,
                                                            const Calendar& calendar) {
        return TimesheetPeriod::fromFileName(name, calendar);
    }

    // A person's name in a form that can stand in a file or folder name: letters and numbers
    // stay, every run of anything else becomes one "-", none at either end; never empty.
    static QString safeName(const QString& name);

    // The longest name a folder may have, in bytes: what every file system of a share takes.
    static constexpr qsizetype maximumNameBytes = 255;
    // The name of a person's folder: the safe form, cut at a character boundary so that it
    // and `reservedBytes` more fit in one folder name; no "-" left at its end.
    static QString personFolderName(const QString& person, qsizetype reservedBytes = 0);
};

} // namespace vok
