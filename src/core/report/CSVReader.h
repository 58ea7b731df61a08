#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vok {

// Reads back the program's own CSV dialect: commas between fields, double quotes around a
// field that holds a comma, a quote or a line break, doubled quotes inside. A CR LF pair is
// one line break; text between the dialect's characters is never split.
struct CSVReader {
    struct Table {
        QStringList columns;     // the first record, as written
        QList<QStringList> rows; // every later record that is not a blank line

        bool isEmpty() const { return rows.isEmpty(); }
        // The row's field under the first column of that exact name; "" when there is no such
        // column or the row is too short.
        QString value(const QString& column, const QStringList& row) const;

        // Element by element; texts by canonical equivalence.
        bool operator==(const Table& other) const;
    };

    // Never fails: malformed quoting gives whatever the reading rules give.
    static Table parse(const QString& text);
};

} // namespace vok
