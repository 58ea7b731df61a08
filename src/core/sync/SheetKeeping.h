#pragma once

#include "model/TimeEntry.h"
#include "sync/TimesheetContent.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vok {

class EntryStore;

// A sheet in the studio folder may list sessions these books hold nothing of: books emptied or
// made new since, or another computer's books under the same name. Only the books that know a
// session left a period take it off that period's sheet: it is still theirs (deleted, or with
// another date), or they removed it for good. Every other row stays as it is.
struct SheetKeeping {
    SheetKeeping() = delete;

    // The rows of the sheet file that stay when the sheet is written again with `entries`
    // (none when no sheet is there, or what is there is not a sheet). Throws FileError when a
    // sheet is there but cannot be read: nothing is written over what was not read.
    static QList<QStringList> keptRows(EntryStore& store, const QString& file,
                                       const QList<TimeEntry>& entries);

    // The ids of the content that these books cannot speak for.
    static QSet<QString> unknownIds(EntryStore& store, const TimesheetContent& content);
};

} // namespace vok
