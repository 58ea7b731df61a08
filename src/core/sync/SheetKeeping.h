#pragma once

#include "model/TimeEntry.h"
#include "support/Error.h"
#include "sync/TimesheetContent.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vok {

class EntryStore;

// A sheet in the studio folder may list sessions these books hold nothing of: books emptied or
// made new since, or another computer's books under the same name. Only the books that know a
// session left a period take it off that period's sheet: it is still theirs (deleted, or with
// another date), or they removed it for good. Every other row stays as it is.
struct SheetKeeping {
    SheetKeeping() = delete;

    // A file at a sheet's place that cannot be read whole as a sheet: not a timesheet, a row
    // that does not parse, or too large. It is never written over.
    class Unreadable : public Error {
    public:
        explicit Unreadable(const QString& file);
    };

    // Every row of the sheet file, cells in the columns' order, read as the sheet of the
    // period its name stands for; none when nothing regular is at its place (a write replaces that
    // or says why it cannot). Throws Unreadable when the file cannot be read whole as a sheet,
    // FileError when it cannot be read at all.
    static std::optional<QList<QStringList>> rows(const QString& file);

    // The rows of the sheet file that stay when the sheet is written again with `entries`.
    // The one place that decides whether a sheet may be written: it throws as rows() does, so
    // nothing is written over what was not read whole.
    static QList<QStringList> keptRows(EntryStore& store, const QString& file,
                                       const QList<TimeEntry>& entries);
    // The same of rows already read whole from the file.
    static QList<QStringList> keptRows(EntryStore& store, const QList<QStringList>& rows,
                                       const QList<TimeEntry>& entries);

    // The ids of the content that these books cannot speak for.
    static QSet<QString> unknownIds(EntryStore& store, const TimesheetContent& content);
};

} // namespace vok
