/*
 * Turns the records of a CSV text into a table headed by the first record. Both the comparison and
 * the column lookup go by canonical equivalence, so a composed and a decomposed accent count as
 * the same name.
 */
#include "report/CSVReader.h"

#include "model/RecordText.h"
#include "support/CsvText.h"
#include "support/TextFolding.h"

namespace vok {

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
    QList<QStringList> records = CsvText::records(text);
    Table table;
    if (records.isEmpty())
        return table;
    table.columns = records.takeFirst();
    table.rows.reserve(records.size());
    for (QStringList& row : records) {
        // A record of one empty field is a blank line: "a,b", an empty line and "1,2" give one
        // row. A lone "," has two empty fields and stays.
        if (row.size() == 1 && row.first().isEmpty())
            continue;
        table.rows.append(std::move(row));
    }
    return table;
}

} // namespace vok
