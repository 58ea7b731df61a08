#include "report/CSVReader.h"

#include "model/RecordText.h"
#include "support/TextFolding.h"

namespace vok {

namespace {

// The meaning of one character to the reader. Only the four ASCII characters of the dialect
// have a meaning, whatever follows them: a comma or quote followed by a combining mark is
// still a separator, so a field that begins with a combining mark reads back as it was
// written. A CR LF pair is one line break.
enum class Symbol { quote, comma, lineBreak, other };

bool isSpecial(QChar c) {
    const char16_t u = c.unicode();
    return u == u'"' || u == u',' || u == u'\r' || u == u'\n';
}

} // namespace

bool CSVReader::Table::operator==(const Table& other) const {
    if (!sameTexts(columns, other.columns) || rows.size() != other.rows.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!sameTexts(rows.at(i), other.rows.at(i)))
            return false;
    return true;
}

QString CSVReader::Table::value(const QString& column, const QStringList& row) const {
    // Exact apart from canonical equivalence: a name in another normal form is the same name.
    for (qsizetype index = 0; index < columns.size(); ++index)
        if (canonicallyEqual(columns.at(index), column))
            return index < row.size() ? row.at(index) : QString();
    return QString();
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
    const auto readOutside = [&](Symbol symbol, QStringView character) {
        switch (symbol) {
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

    const qsizetype size = text.size();
    const QChar* data = text.constData();
    qsizetype i = 0;
    while (i < size) {
        // The next character: a CR LF pair counts as one, other text runs up to the next
        // character of the dialect so it is copied in one piece.
        Symbol symbol;
        qsizetype next = i + 1;
        switch (data[i].unicode()) {
        case u'"':
            symbol = Symbol::quote;
            break;
        case u',':
            symbol = Symbol::comma;
            break;
        case u'\r':
            if (next < size && data[next] == u'\n')
                ++next;
            symbol = Symbol::lineBreak;
            break;
        case u'\n':
            symbol = Symbol::lineBreak;
            break;
        default:
            symbol = Symbol::other;
            while (next < size && !isSpecial(data[next]))
                ++next;
            break;
        }
        const QStringView character(data + i, next - i);
        i = next;

        if (quotePending) {
            quotePending = false;
            if (symbol == Symbol::quote) {
                field += u'"';
                continue;
            }
            quoted = false;
            readOutside(symbol, character);
        } else if (quoted) {
            if (symbol == Symbol::quote)
                quotePending = true;
            else
                field += character;
        } else {
            readOutside(symbol, character);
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
