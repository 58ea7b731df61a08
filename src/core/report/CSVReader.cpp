#include "report/CSVReader.h"

#include <QTextBoundaryFinder>

namespace vok {

namespace {

// The meaning of one user-perceived character to the reader.
enum class Symbol { quote, comma, lineBreak, other };

Symbol symbolOf(QStringView character) {
    if (character.size() == 1) {
        switch (character[0].unicode()) {
        case u'"':
            return Symbol::quote;
        case u',':
            return Symbol::comma;
        case u'\n':
        case u'\r':
            return Symbol::lineBreak;
        default:
            return Symbol::other;
        }
    }
    if (character == u"\r\n")
        return Symbol::lineBreak;
    // A quote or comma with a combining mark after it is another character altogether.
    return Symbol::other;
}

} // namespace

QString CSVReader::Table::value(const QString& column, const QStringList& row) const {
    const qsizetype index = columns.indexOf(column);
    if (index < 0 || index >= row.size())
        return QString();
    return row.at(index);
}

CSVReader::Table CSVReader::parse(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // A quote inside a quoted run waits for the next character to learn whether it is doubled.
    bool quotePending = false;

    const auto endRecord = [&] {
        record.append(field);
        field.clear();
        records.append(record);
        record.clear();
    };
    const auto readOutside = [&](QStringView character) {
        switch (symbolOf(character)) {
        case Symbol::quote:
            quoted = true;
            break;
        case Symbol::comma:
            record.append(field);
            field.clear();
            break;
        case Symbol::lineBreak:
            endRecord();
            break;
        case Symbol::other:
            field += character;
            break;
        }
    };

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = graphemes.toNextBoundary();
        if (end <= start)
            end = text.size();
        const QStringView character = QStringView(text).mid(start, end - start);
        start = end;

        if (quotePending) {
            quotePending = false;
            if (symbolOf(character) == Symbol::quote) {
                field += u'"';
                continue;
            }
            quoted = false;
            readOutside(character);
        } else if (quoted) {
            if (symbolOf(character) == Symbol::quote)
                quotePending = true;
            else
                field += character;
        } else {
            readOutside(character);
        }
    }

    if (!field.isEmpty() || !record.isEmpty())
        endRecord();

    Table table;
    if (records.isEmpty())
        return table;
    table.columns = records.takeFirst();
    table.rows.reserve(records.size());
    for (QStringList& row : records) {
        if (row.size() == 1 && row.first().isEmpty())
            continue;
        table.rows.append(std::move(row));
    }
    return table;
}

} // namespace vok
