// Timesheet CSV files in a person's folder: the CSV reader itself, the reading of a sheet in
// any of the forms a spreadsheet saves, the session ids of a sheet, and the renaming of sheets
// of the older naming, which reads both files.

#include "sync/Timesheet.h"
#include "FuzzSupport.h"
#include "report/CSVReader.h"
#include "sync/SheetReading.h"
#include "sync/TimesheetFolder.h"

#include <QTemporaryDir>
#include <QTimeZone>

using namespace vok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const CSVReader::Table table = CSVReader::parse(QString::fromUtf8(input));
    for (const QStringList& row : table.rows)
        for (const QString& column : table.columns)
            table.value(column, row);

    // As the sheet of no known period, and of a month and a week.
    for (const auto& period :
         {std::optional<SheetReading::Period>(), SheetReading::Period::ofFile(u"2026-03.csv"),
          SheetReading::Period::ofFile(u"2026-W11.csv")})
        if (const auto sheet = SheetReading::read(input, period, QTimeZone::utc())) {
            sheet->isWhole();
            sheet->uncountedRows();
        }
    Timesheet::rows(Timesheet::text(input), SheetReading::Period::ofFile(u"2025-W05.csv"));

    QTemporaryDir temp;
    fuzz::require(temp.isValid());
    const QString sheet = temp.filePath(QStringLiteral("2025-W05.csv"));
    fuzz::writeFile(sheet, input);
    TimesheetFolder::sessionIds(sheet);
    // A sheet of the older naming beside the current one: folded in or renamed.
    fuzz::writeFile(temp.filePath(QStringLiteral("2025-W05-Sam-Lee.csv")), input);
    fuzz::writeFile(temp.filePath(QStringLiteral("2025-W06-Sam-Lee.csv")), input);
    TimesheetFolder::dropNamesFromFiles(temp.path());
    TimesheetFolder::legacyPeriodId(QString::fromUtf8(input));
    return 0;
}
