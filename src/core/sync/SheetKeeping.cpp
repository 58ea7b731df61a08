#include "sync/SheetKeeping.h"

#include "store/EntryStore.h"
#include "support/Error.h"
#include "sync/StudioFiles.h"
#include "sync/Timesheet.h"

#include <cerrno>

namespace vok {

QList<QStringList> SheetKeeping::keptRows(EntryStore& store, const QString& file,
                                          const QList<TimeEntry>& entries) {
    if (StudioFiles::type(file) != StudioFiles::Type::regular)
        return {};
    bool tooLarge = false;
    const auto contents = StudioFiles::read(file, Timesheet::maximumFileSize, &tooLarge);
    if (!contents) {
        if (tooLarge || StudioFiles::type(file) != StudioFiles::Type::regular)
            return {};
        throw FileError(QStringLiteral("Could not read"), file, EIO);
    }
    const auto text = StudioFiles::utf8Text(contents->bytes);
    const auto rows = text ? Timesheet::rows(*text) : std::nullopt;
    if (!rows)
        return {};
    QSet<QString> listed;
    for (const TimeEntry& entry : entries)
        listed.insert(entry.id);
    QList<QString> others;
    for (const QStringList& row : *rows)
        if (!listed.contains(Timesheet::idOf(row)))
            others << Timesheet::idOf(row);
    if (others.isEmpty())
        return {};
    const QSet<QString> known = store.idsKnownToSheets(others);
    QList<QStringList> kept;
    for (const QStringList& row : *rows) {
        const QString& id = Timesheet::idOf(row);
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
