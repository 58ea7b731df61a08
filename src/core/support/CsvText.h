#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vok {

// The program's own CSV dialect, which its writers and its readers share: commas between fields,
// double quotes around a field that holds a comma, a quote or a line break, doubled quotes
// inside. A CR LF pair is one line break; text between the dialect's characters is never split.
struct CsvText {
    // Whether the field holds a comma, a double quote, a line feed or a carriage return.
    static bool needsQuotes(QStringView field);
    // The field in double quotes, inner quotes doubled, when it needs them; otherwise unchanged.
    static QString quoted(const QString& field);
    // Appends the fields, quoted as needed and separated by commas, and a line feed.
    static void appendLine(QString& text, const QStringList& fields);

    // Every record of the text, blank lines included (as one empty field). Never fails:
    // malformed quoting gives whatever the reading rules give.
    static QList<QStringList> records(QStringView text);
    // The same with another character between fields; `closed` tells whether every quoted
    // field was closed before the text ended.
    static QList<QStringList> records(QStringView text, QChar separator, bool* closed);
};

} // namespace vok
