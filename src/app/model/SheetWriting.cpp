#include "app/model/SheetWriting.h"

#include "app/model/SheetsOwed.h"

#include "store/EntryStore.h"
#include "support/Calendar.h"
#include "support/Fd.h"
#include "sync/SheetKeeping.h"
#include "sync/StudioFiles.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace vok {

QList<TimeEntry> finishedEntries(const QList<TimeEntry>& entries) {
    QList<TimeEntry> kept;
    for (const TimeEntry& entry : entries)
        if (!entry.isOpen())
            kept << entry;
    return kept;
}

std::optional<Instant> modificationDate(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Instant(info.st_mtim.tv_sec) + Instant(info.st_mtim.tv_nsec) / 1e9;
}

bool isSheetFile(const QString& path) {
    return StudioFiles::type(path) == StudioFiles::Type::regular;
}

SheetLeftAlone::SheetLeftAlone(const TimesheetPeriod& period)
    : Error(QStringLiteral("Could not hand in ") + period.title() +
            QStringLiteral(": its sheet in the studio folder was changed outside Vok and "
                           "can't be read. Move it aside to hand in again."))
    , period(period) {}

namespace {

// Removes what killed writes of the named files left in their folder below the person
// folder. That folder carries this computer's marker, so those are this computer's own. Opened
// without following a link from the person folder down.
void removeLeftovers(const QString& personFolder, const QStringList& below,
                     const QStringList& names) {
    const qsizetype slash = personFolder.lastIndexOf(u'/');
    const Fd folder(StudioFiles::openFolder(personFolder.left(slash),
                                            QStringList{personFolder.mid(slash + 1)} + below));
    if (folder.isOpen())
        StudioFiles::removeLeftoversAt(folder.get(), names);
}

// Puts the text in place through "<file>.tmp" next to it: leftovers of interrupted writes go
// first, and a share that refuses to replace a file gets the old one removed. A write that
// fails takes its temporary file with it. Nothing once the folder's choice has ended.
void putInPlace(const FolderChoice& choice, const QString& personFolder, const QString& file,
                const QByteArray& bytes) {
    choice.require();
    const QString folder = file.left(file.lastIndexOf(u'/'));
    const QStringList below = folder.mid(personFolder.size() + 1).split(u'/', Qt::SkipEmptyParts);
    StudioFiles::makeFolders(personFolder, below);
    const QString temporary = file + QStringLiteral(".tmp");
    StudioFiles::removeFile(temporary);
    removeLeftovers(personFolder, below, {file.section(u'/', -1), temporary.section(u'/', -1)});
    StudioFiles::write(bytes, temporary);
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(file);
    if (std::rename(from.constData(), to.constData()) == 0)
        return;
    StudioFiles::removeFile(file);
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        StudioFiles::removeFile(temporary);
        throw FileError(QStringLiteral("Could not replace"), file, error);
    }
}

// The periods of the other handed-in kind that share time with this one: the one or two
// months a week touches, or the weeks of a month.
QList<TimesheetPeriod> overlapping(const TimesheetPeriod& period) {
    using Kind = TimesheetPeriod::Kind;
    const Calendar calendar = TimesheetPeriod::calendar();
    const Kind other = period.kind == Kind::week ? Kind::month : Kind::week;
    const Instant last = period.end(calendar);
    QList<TimesheetPeriod> periods;
    for (TimesheetPeriod it(other, period.start, calendar); it.start <= last;
         it = it.offset(1, calendar))
        periods << it;
    return periods;
}

// The sheet of a period as the books hold it now. Up to the next period's start, so a
// session begun within the period's last second is on its sheet too.
Timesheet sheetFromBooks(EntryStore& store, const TimesheetPeriod& period, const QString& person) {
    return Timesheet(period, person,
                     finishedEntries(store.entries(period.start, period.offset(1).start)));
}

// The sheet of a period to write over the file: the books' sessions, and the rows of the file
// that these books cannot speak for. Every sheet written is made here, so a file that is not
// read whole is never written over.
Timesheet sheetToWrite(EntryStore& store, const TimesheetPeriod& period, const QString& person,
                       const QString& file, const SheetProbes& probes) {
    std::optional<QList<QStringList>> rows;
    try {
        rows = SheetKeeping::rows(file);
    } catch (const SheetKeeping::Unreadable&) {
        throw SheetLeftAlone(period);
    }
    // The sessions and the ids the books know in one read, after the file's: a session
    // committed between two reads would be known to the books and listed by neither.
    Timesheet sheet;
    store.readTogether([&] {
        sheet = sheetFromBooks(store, period, person);
        if (probes.sessionsRead)
            probes.sessionsRead();
        if (rows)
            sheet.keptRows = SheetKeeping::keptRows(store, *rows, sheet.entries);
    });
    return sheet;
}

// Whether the file already holds exactly this text.
bool holds(const QString& file, const QString& text) {
    const auto contents = StudioFiles::read(file, Timesheet::maximumFileSize);
    const auto held = contents ? StudioFiles::utf8Text(contents->bytes) : std::nullopt;
    return held && held->normalized(QString::NormalizationForm_C) ==
                       text.normalized(QString::NormalizationForm_C);
}

// A past period with nothing tracked in it gets no new sheet from a pass: nothing there is
// handed in, and nothing is behind. The current week and month are always written.
bool nothingToWrite(const Timesheet& sheet, const QString& file) {
    return sheet.entries.isEmpty() && !sheet.period.isCurrent() && !isSheetFile(file);
}

} // namespace

// Then every sheet that holds any moment of the period holds what the books make, save
// those left alone, and what the books owed them is settled.
SheetWritten writeSheet(EntryStore& store, const QString& studioFolder, const QString& personFolder,
                        const TimesheetPeriod& period, const QString& person, bool force,
                        const FolderChoice& choice, const SheetProbes& probes) {
    // Read before the books: a change noted from here on is seen by a later write.
    const std::int64_t noted = store.timesheetNotes().upTo;
    const QString file = Timesheet::file(personFolder, period);
    const Timesheet sheet = sheetToWrite(store, period, person, file, probes);
    const bool nothing = !force && nothingToWrite(sheet, file);
    QStringList filesWritten;
    bool write = false;
    if (!nothing) {
        const QString text = sheet.csv();
        write = force || !holds(file, text);
        if (write) {
            putInPlace(choice, personFolder, file, text.toUtf8());
            filesWritten << file;
            if (probes.written)
                probes.written();
        }
    }
    // One mark per session stands for both its week's and its month's sheet: the sheets of
    // the other kind handed in before are brought up to date before anything is marked.
    // One that cannot be read whole is left as it is, with what it is owed.
    QList<TimesheetPeriod> leftAlone;
    for (const TimesheetPeriod& other : overlapping(period)) {
        const QString otherFile = Timesheet::file(personFolder, other);
        if (!isSheetFile(otherFile))
            continue;
        QString otherText;
        try {
            otherText = sheetToWrite(store, other, person, otherFile, probes).csv();
        } catch (const SheetLeftAlone&) {
            leftAlone << other;
            continue;
        }
        if (!holds(otherFile, otherText)) {
            putInPlace(choice, personFolder, otherFile, otherText.toUtf8());
            filesWritten << otherFile;
        }
    }
    const bool marked =
        SheetsOwed::settle(store, studioFolder, noted, period, sheet.entries, leftAlone);
    if (nothing)
        return {.filesWritten = filesWritten,
                .content = TimesheetContent(sheet),
                .leftAlone = leftAlone};
    return {.hours = sheet.totalHours(),
            .wasWritten = write,
            .filesWritten = filesWritten,
            .marked = marked,
            .content = TimesheetContent(sheet),
            .modified = modificationDate(file),
            .leftAlone = leftAlone};
}

SheetsFound sheetsBehind(EntryStore& store, const QString& personFolder, const QString& person) {
    const Calendar calendar = TimesheetPeriod::calendar();
    SheetsFound found;
    StudioFiles::walkCsvFiles(personFolder, 2, [&](const StudioFiles::CsvFile& file) {
        const QString name = file.entry.name();
        const std::optional<TimesheetPeriod> period = TimesheetPeriod::fromFileName(name, calendar);
        // Only a sheet in its own place: year, then its kind's folder.
        if (!period || period->kind == TimesheetPeriod::Kind::year ||
            Timesheet::file(personFolder, *period, calendar) !=
                personFolder + u'/' + file.folder + name)
            return;
        const auto contents =
            StudioFiles::readAt(file.folderFd, file.entry.native, Timesheet::maximumFileSize);
        const auto content = contents
                                 ? TimesheetContent::read(Timesheet::text(contents->bytes), *period)
                                 : std::nullopt;
        if (!content)
            found.unreadable << *period;
        else if (content->without(SheetKeeping::unknownIds(store, *content))
                     .differences(TimesheetContent(sheetFromBooks(store, *period, person))) > 0)
            found.behind << *period;
    });
    return found;
}

} // namespace vok
