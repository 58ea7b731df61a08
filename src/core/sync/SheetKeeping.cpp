/*
 * Decides which rows of an existing sheet survive when it is written again. The file is read whole
 * or an exception stops the caller; then ids missing from the new entries are looked up in the
 * store, and rows the store does not know are kept. unknownIds() asks the store the same question
 * of a sheet's content.
 */
#include "sync/SheetKeeping.h"

#include "store/EntryStore.h"
#include "support/Error.h"
#include "sync/StudioFiles.h"
#include "sync/Timesheet.h"

#include <cerrno>

namespace vok {

SheetKeeping::Unreadable::Unreadable(const QString& file)
    : Error(QStringLiteral("The sheet “%1” cannot be read whole.").arg(file)) {}

std::optional<QList<QStringList>> SheetKeeping::rows(const QString& file) {
    if (StudioFiles::type(file) != StudioFiles::Type::regular)
        return std::nullopt;
    bool tooLarge = false;
    int failure = 0;
    const auto contents = StudioFiles::read(file, Timesheet::maximumFileSize, &tooLarge, &failure);
    if (!contents) {
        if (tooLarge)
            throw Unreadable(file);
        // The file may have gone or been replaced since the first check; that counts as no sheet,
        // not as a failed read.
        if (StudioFiles::type(file) != StudioFiles::Type::regular)
            return std::nullopt;
        // EIO stands in when the read reported no error number.
        throw FileError(QStringLiteral("Could not read"), file, failure != 0 ? failure : EIO);
    }
    std::optional<QList<QStringList>> rows =
        Timesheet::rows(Timesheet::text(contents->bytes), SheetReading::Period::ofFile(file));
    if (!rows)
        throw Unreadable(file);
    return rows;
}

QList<QStringList> SheetKeeping::keptRows(EntryStore& store, const QString& file,
                                          const QList<TimeEntry>& entries) {
    // The local variable hides the function of the same name, hence the class name.
    const std::optional<QList<QStringList>> rows = SheetKeeping::rows(file);
    if (!rows)
        return {};
    return keptRows(store, *rows, entries);
}

QList<QStringList> SheetKeeping::keptRows(EntryStore& store, const QList<QStringList>& rows,
                                          const QList<TimeEntry>& entries) {
    QSet<QString> listed;
    for (const TimeEntry& entry : entries)
        listed.insert(entry.id);
    QList<QString> others;
    for (const QStringList& row : rows)
        if (!listed.contains(Timesheet::idOf(row)))
            others << Timesheet::idOf(row);
    // With every row listed in the entries, the store is not asked.
    if (others.isEmpty())
        return {};
    const QSet<QString> known = store.idsKnownToSheets(others);
    QList<QStringList> kept;
    for (const QStringList& row : rows) {
        const QString& id = Timesheet::idOf(row);
        // With entries {a}, rows a, b, c and a store that knows b, only c is kept, in its sheet
        // order.
        if (!listed.contains(id) && !known.contains(id))
            kept << row;
    }
    return kept;
}

QSet<QString> SheetKeeping::unknownIds(EntryStore& store, const TimesheetContent& content) {
    const QList<QString> ids = content.ids();
    if (ids.isEmpty())
        return {};
    const QSet<QString> known = store.idsKnownToSheets(ids);
    QSet<QString> unknown;
    for (const QString& id : ids)
        if (!known.contains(id))
            unknown.insert(id);
    return unknown;
}

} // namespace vok
