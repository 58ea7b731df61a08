#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>

#include <optional>

namespace vok {

// A timesheet file as the studio may have saved it again in a spreadsheet program: in another
// encoding, with semicolons between fields, decimal commas and days written the local way.
// Everything that reads a sheet back (keeping rows, comparing, the studio's figures, the ids of
// a folder) reads it here, so they all agree on what a sheet says.
struct SheetReading {
    // One record of the sheet that names a session.
    struct Row {
        // The row's number as a spreadsheet shows it: the header is row 1.
        qsizetype number = 0;
        // Cells in the program's columns' order ("" for a column the sheet lacks), with numbers
        // and the day written as the program writes them wherever that says the same.
        QStringList cells;
        std::optional<QDate> day;
        std::optional<double> seconds;
        // A day and a length were read and every number in it could be.
        bool readable = false;

        const QString& id() const { return cells.first(); }
    };

    QList<Row> rows;
    // Numbers of the records that are not a session's row, a blank line or a total, that hold
    // a cell under a column the program does not write, or whose cells do not match the
    // header: a write of the sheet would lose them.
    QList<qsizetype> brokenRows;
    // Those of them that name no session and are more than a total.
    QList<qsizetype> strayRows;

    // A sheet file's bytes as text: UTF-16 after its byte order mark, UTF-8 (with or without
    // one), or else the one-byte code page spreadsheet programs save in (Windows-1252, which
    // Latin-1's letters are part of).
    static QString text(const QByteArray& bytes);

    // The sheet in the text; none when it is not a timesheet (neither a comma nor a semicolon
    // makes a header with an "id" column) or a quote is left open. A row whose day can't be
    // read takes the day in `zone` of its start.
    static std::optional<SheetReading> read(QStringView text,
                                            const QTimeZone& zone = QTimeZone::systemTimeZone());
    static std::optional<SheetReading> read(const QByteArray& bytes,
                                            const QTimeZone& zone = QTimeZone::systemTimeZone()) {
        return read(text(bytes), zone);
    }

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
    // A day as spreadsheet programs write one: yyyy-M-d, d-M-yyyy, d/M/yyyy or d.M.yyyy.
    static std::optional<QDate> date(QStringView text);
    // The seconds a row counts for: its duration, or else its hours; none when neither is a
    // finite number.
    static std::optional<double> secondsOf(const QStringList& cells);
};

} // namespace vok
