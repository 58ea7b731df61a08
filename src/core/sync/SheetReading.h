#pragma once

#include "model/SessionRow.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace vok {

struct Calendar;
struct TimesheetPeriod;

// A timesheet file as the studio may have saved it again in a spreadsheet program: in another
// encoding, with semicolons between fields, decimal commas and days written the local way.
// Everything that reads a sheet back (keeping rows, comparing, the studio's figures, the ids of
// a folder) reads it here, so they all agree on what a sheet says.
struct SheetReading {
    // The days a sheet is for: the week, month or year its file is named after.
    struct Period {
        QDate first;
        QDate last;

        bool contains(QDate day) const { return first <= day && day <= last; }
        bool operator==(const Period&) const = default;

        static Period of(const TimesheetPeriod& period, const Calendar& calendar);
        // The period a sheet file's name stands for ("2026-03.csv", also at the end of a
        // path); none for any other name.
        static std::optional<Period> ofFile(QStringView path);
    };

    // One record of the sheet that names a session.
    struct Row {
        // The row's number as a spreadsheet shows it: the header is row 1.
        qsizetype number = 0;
        // Cells in the program's columns' order ("" for a column the sheet lacks), with numbers,
        // the day and wall times written as the program writes them wherever that says the
        // same.
        QStringList cells;
        // The reading of the day cell that the row confirms, or the day of its start where that
        // cell is no day.
        std::optional<QDate> day;
        std::optional<double> seconds;
        // A day and a length were read, every number in it could be, and each reads one way.
        bool readable = false;

        const QString& id() const { return cells.first(); }
    };

    // A row that names a session as it is read: its cells still view the sheet's text and
    // hold only while it is handed on, so a reader of many sheets copies only what it keeps.
    struct RowView {
        qsizetype number = 0;
        // Cells in the program's columns' order ("" for a column the sheet lacks), as written.
        SessionRow::Fields cells;
        std::optional<QDate> day;
        std::optional<double> seconds;
        bool readable = false;
        // The hours, duration and paused seconds as the row proves each, where it does.
        std::optional<double> numbers[3];

        QStringView id() const { return cells[0]; }
        // The row as kept: its cells copied, with numbers, the day and wall times written as
        // the program writes them wherever that says the same.
        Row row() const;
    };

    QList<Row> rows;
    // Numbers of the records that are not a session's row, a blank line or a total, that hold
    // a cell under a column the program does not write, or whose cells do not match the
    // header: a write of the sheet would lose them.
    QList<qsizetype> brokenRows;
    // Those of them that name no session and are more than a total.
    QList<qsizetype> strayRows;
    // Numbers of the rows that name a session and cannot be counted.
    QList<qsizetype> unreadableRows;

    // A sheet file's bytes as text: UTF-16 after its byte order mark, UTF-8 (with or without
    // one), or else the one-byte code page spreadsheet programs save in (Windows-1252, which
    // Latin-1's letters are part of).
    static QString text(const QByteArray& bytes);

    // The sheet in the text; none when it is not a timesheet (neither a comma nor a semicolon
    // makes a header with an "id" column) or a quote is left open. Sheets are written in
    // `zone`; `period` is what the sheet's file is for, when known.
    //
    // A day cell may read two ways (10/3 and 3/10): a row's day is the reading that is the day
    // of its start in `zone` (or a day either side, for a sheet written in another zone) and in
    // the period; with no start to read, the one in the period. A row whose day cell is no day
    // takes the day of its start. Hours and seconds written both must agree within the hours'
    // rounding, and a number that reads two ways (5,400) is read the way they agree; the time
    // paused, the way its start and end leave beside the seconds. A row where no reading, or
    // more than one, holds is not readable.
    static std::optional<SheetReading> read(QStringView text, const std::optional<Period>& period,
                                            const QTimeZone& zone = QTimeZone::systemTimeZone());
    static std::optional<SheetReading> read(const QByteArray& bytes,
                                            const std::optional<Period>& period,
                                            const QTimeZone& zone = QTimeZone::systemTimeZone()) {
        return read(text(bytes), period, zone);
    }
    // The same, handing each row that names a session to `take` as it is read instead of
    // keeping it in `rows`, which stays empty. A quote left open is found at the end: rows
    // taken before it are then of no sheet, and none is returned.
    static std::optional<SheetReading> read(QStringView text, const std::optional<Period>& period,
                                            const QTimeZone& zone,
                                            const std::function<void(const RowView&)>& take);

    // Whether every record was read and every row is readable: only then may the sheet be
    // written over.
    bool isWhole() const;
    // The numbers of the rows that name a session and cannot be counted, and of the records
    // that are neither such a row, a blank line nor a total; in order.
    QList<qsizetype> uncountedRows() const;
    // The session ids of the rows, readable or not.
    QSet<QString> ids() const;

    // A number with a point or a comma as its decimal sign; none when the text is no number.
    // Too large a number is infinite.
    static std::optional<double> number(QStringView text);
    // The values a number cell may be: with a point or a comma as its decimal sign, and where
    // that one sign stands between one to three digits (not led by a 0) and three more
    // (5,400 or 3.600), also as a thousands sign.
    static QList<double> numbers(QStringView text);
    // The days a day cell may be, as spreadsheet programs write days: yyyy-M-d, d-M-yyyy,
    // d.M.yyyy, and d/M/yyyy or M/d/yyyy; earliest first, each once.
    static QList<QDate> dates(QStringView text);
    // Hours and seconds that say the same length: no further apart than rounding the hours to
    // two decimals moves them (18 s).
    static bool agree(double hours, double seconds);
    // The seconds a row counts for: its duration, or else its hours; none when neither is a
    // finite number.
    static std::optional<double> secondsOf(const QStringList& cells);
};

} // namespace vok
