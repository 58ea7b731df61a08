#pragma once

// Writing this person's timesheets into the studio folder, on the folder's queue: one period's
// sheet with the other kind's sheets that share its time, and finding the sheets that fell
// behind the books.
#include "app/model/FolderChoice.h"
#include "model/TimeEntry.h"
#include "support/Error.h"
#include "support/Instant.h"
#include "sync/Timesheet.h"
#include "sync/TimesheetContent.h"
#include "sync/TimesheetPeriod.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vok {

class EntryStore;

// The finished ones of the sessions.
QList<TimeEntry> finishedEntries(const QList<TimeEntry>& entries);

// The content modification date of a regular file, the file itself and not a link to one.
std::optional<Instant> modificationDate(const QString& path);

// Whether a sheet stands at the path: a regular file. A folder, a pipe or a link there is
// none, and the next write replaces it or says why it cannot.
bool isSheetFile(const QString& path);

// A period's sheet that is left as it is because it cannot be read whole: the sentence says
// what the person can do.
class SheetLeftAlone : public Error {
public:
    explicit SheetLeftAlone(const TimesheetPeriod& period);
    TimesheetPeriod period;
};

// Tests only: what runs on the studio folder's queue at points of a write.
struct SheetProbes {
    std::function<void()> sessionsRead; // a period's sessions read, the ids the books know not
    std::function<void()> written;      // the sheet in place, nothing marked yet
};

// What writing one period left in the studio folder.
struct SheetWritten {
    double hours = 0;
    bool wasWritten = false;
    QStringList filesWritten; // the period's sheet and those of the other kind brought along
    bool marked = false;
    TimesheetContent content;         // what the sheet lists now
    std::optional<Instant> modified;  // the file's date after the write
    QList<TimesheetPeriod> leftAlone; // the other kind's sheets that could not be read
};

// Puts the period's sheet, as the books make it now, in the person folder (unless `force` is
// off and the file holds that text already), brings the other kind's sheets that share its
// time up to date, and settles what the books owed them (see SheetsOwed). Throws SheetLeftAlone
// when the period's own sheet cannot be read whole, and FolderChoice::Ended before any write
// once `choice` has ended.
SheetWritten writeSheet(EntryStore& store, const QString& studioFolder, const QString& personFolder,
                        const TimesheetPeriod& period, const QString& person, bool force,
                        const FolderChoice& choice, const SheetProbes& probes = {});

// The periods of this person's sheets in the folder whose sessions differ from what the books
// make for them now, in the rows the books can speak for, and those of the files at a sheet's
// place that cannot be read whole as a sheet: whether they are behind is not known.
struct SheetsFound {
    QList<TimesheetPeriod> behind;
    QList<TimesheetPeriod> unreadable;
};
SheetsFound sheetsBehind(EntryStore& store, const QString& personFolder, const QString& person);

} // namespace vok
