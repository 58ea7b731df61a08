#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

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

    // The records of a text one at a time, as records() reads them, each field a view: of the
    // text where the field is written in one piece, else of a copy the reader keeps. Reading a
    // large sheet so copies only the few fields written in pieces (a doubled quote inside).
    class Reader {
    public:
        explicit Reader(QStringView text, QChar separator = u',')
            : m_text(text)
            , m_separator(separator) {}

        // Reads the next record; false at the end of the text. The previous record's fields
        // are gone then.
        bool next();
        const std::vector<QStringView>& fields() const { return m_fields; }
        // Whether every quoted field was closed before the text ended; known once next() has
        // returned false.
        bool closed() const { return m_closed; }

    private:
        void append(QStringView piece);
        void endField();

        QStringView m_text;
        QChar m_separator;
        qsizetype m_position = 0;
        bool m_closed = true;
        std::vector<QStringView> m_fields;
        // Fields not written in one piece, which the views of the record's fields point into.
        std::vector<QString> m_copies;
        // The field being read: a run of the text until a piece does not follow it there.
        const QChar* m_start = nullptr;
        qsizetype m_length = 0;
        bool m_copied = false;
        QString m_copy;
    };
};

} // namespace vok
