/*
 * Settles which folder a computer's timesheets go to and tidies old file names inside it. The
 * marker files decide ownership: resolve looks for a folder already claimed, moves it when the
 * name calls for it, tidies it and then claims it, while existingFolder makes a similar choice
 * without writing. Renames never replace a target, so a name already taken shows up as EEXIST and
 * is handled there. The tidying removes an old file only after comparing its session ids with
 * those of the current one.
 */
#include "sync/TimesheetFolder.h"

#include "support/Fd.h"
#include "support/JsonRead.h"
#include "support/JsonWriter.h"
#include "support/TextFolding.h"
#include "sync/SheetReading.h"
#include "sync/StudioFiles.h"
#include "sync/StudioRecord.h"
#include "sync/Timesheet.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vok {

namespace {

// A marker is a few lines; anything far larger is not one.
constexpr qint64 maximumMarkerSize = 1024 * 1024;
// Person folders hold years that hold periods; deeper trees are not the program's.
constexpr int maximumTidyDepth = 8;

QString lastComponent(const QString& path) {
    // "/studio/hours/Sam" gives "Sam"; a path without a slash comes back whole.
    return path.section(u'/', -1);
}

// Exactly `count` characters, each a number.
bool allNumeric(QStringView text, qsizetype count) {
    const QStringList characters = graphemes(text);
    if (characters.size() != count)
        return false;
    for (const QString& character : characters) {
        if (!isNumber(character))
            return false;
    }
    return true;
}

// The session ids of a timesheet's contents.
std::optional<QSet<QString>> sessionIdsIn(const std::optional<StudioFiles::Contents>& contents) {
    if (!contents)
        return std::nullopt;
    const std::optional<SheetReading> sheet = SheetReading::read(contents->bytes, std::nullopt);
    // A sheet without rows counts as absent. An empty set is contained in every set, so
    // dropNamesAt would otherwise take an empty old sheet as covered and remove it.
    if (!sheet || sheet->rows.isEmpty())
        return std::nullopt;
    return sheet->ids();
}

} // namespace

QByteArray TimesheetFolder::Marker::encoded() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("machineId"), machineId);
    object.insert(QStringLiteral("name"), name);
    object.insertDate(QStringLiteral("updatedAt"), updatedAt);
    return StudioRecord::encode(object);
}

std::optional<TimesheetFolder::Marker> TimesheetFolder::Marker::decode(const QByteArray& data) {
    // An Error from parsing or from a missing key becomes "no marker". To resolve, a folder with a
    // damaged marker is then one that exists but belongs to nobody, and it is not taken over.
    try {
        const QJsonObject object = parseJsonObject(data);
        Marker marker;
        marker.machineId = requiredString(object, "machineId");
        marker.name = requiredString(object, "name");
        marker.updatedAt = requiredDate(object, "updatedAt");
        return marker;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<TimesheetFolder::Marker> TimesheetFolder::Marker::of(const QString& folder) {
    if (!StudioFiles::isDirectory(folder))
        return std::nullopt;
    const auto contents = StudioFiles::read(folder + u'/' + markerName, maximumMarkerSize);
    if (!contents)
        return std::nullopt;
    return decode(contents->bytes);
}

// A folder that cannot be listed gives the same answer as one in which nothing is claimed. The
// search stops at the first match, so a second folder with the same machine id goes unnoticed
// here.
std::optional<QString> TimesheetFolder::folderClaimed(const QString& machineId,
                                                      const QString& hoursFolder) {
    const auto entries = StudioFiles::list(hoursFolder);
    if (!entries)
        return std::nullopt;
    for (const StudioFiles::Entry& entry : *entries) {
        if (entry.type != StudioFiles::Type::directory)
            continue;
        const QString folder = hoursFolder + u'/' + entry.name;
        const auto marker = Marker::of(folder);
        if (marker && marker->machineId == machineId)
            return folder;
    }
    return std::nullopt;
}

QString TimesheetFolder::existingFolder(const QString& studioFolder, const QString& person,
                                        const QString& machineId) {
    const QString hours = Timesheet::root(studioFolder);
    // A claimed folder is returned under its present name, even when resolve would rename it to
    // suit a changed person name.
    if (auto claimed = folderClaimed(machineId, hours))
        return *claimed;
    // As resolve picks: the name is this computer's only while no folder stands there; one
    // that does is another computer's, or older and nobody's.
    const QString wanted = hours + u'/' + Timesheet::personFolderName(person);
    if (const auto marker = Marker::of(wanted);
        marker ? marker->machineId == machineId : !StudioFiles::exists(wanted))
        return wanted;
    // Must be built exactly as in resolve, or the two would point to different folders. The length
    // is passed in UTF-8 bytes: a dash and eight ASCII characters make 9.
    const QString suffix = QStringLiteral("-") + machineId.left(8);
    return hours + u'/' + Timesheet::personFolderName(person, suffix.toUtf8().size()) + suffix;
}

TimesheetFolder::Resolution TimesheetFolder::resolve(const QString& studioFolder,
                                                     const QString& person,
                                                     const QString& machineId) {
    // The studio folder itself is never made: a share that is not mounted must not turn into
    // a local folder that silently collects the hours.
    const QString hours = StudioFiles::makeFolders(
        studioFolder, {StudioRecord::containerName.toString(), Timesheet::folderName.toString()});

    const QString wantedName = Timesheet::personFolderName(person);
    const QString wanted = hours + u'/' + wantedName;
    const std::optional<QString> claimed = folderClaimed(machineId, hours);

    // The folder already has the right name, but the person's name as typed may still have changed
    // without altering the folder name. claim then brings the marker up to date.
    if (claimed && lastComponent(*claimed) == wantedName) {
        dropNamesIn(studioFolder, wantedName);
        claim(hours, wantedName, machineId, person);
        return {wanted, std::nullopt};
    }

    // The wanted name is free when its marker is this computer's or when nothing stands there. A
    // folder without a readable marker is not free, since its owner is unknown.
    bool free = false;
    if (const auto marker = Marker::of(wanted))
        free = marker->machineId == machineId;
    else
        free = !StudioFiles::exists(wanted);

    if (free) {
        if (claimed) {
            // The move comes first, so that the tidying and the marker both apply to the folder
            // under its new name.
            move(*claimed, wanted);
            dropNamesIn(studioFolder, wantedName);
            claim(hours, wantedName, machineId, person);
            return {wanted, lastComponent(*claimed)};
        }
        dropNamesIn(studioFolder, wantedName);
        claim(hours, wantedName, machineId, person);
        return {wanted, std::nullopt};
    }

    // The wanted name is taken, so part of the machine id sets this folder apart: with "Sam-Lee"
    // owned by another computer, the machine id "1a2b3c4d5e" leads to "Sam-Lee-1a2b3c4d".
    const QString suffix = QStringLiteral("-") + machineId.left(8);
    const QString suffixedName =
        Timesheet::personFolderName(person, suffix.toUtf8().size()) + suffix;
    const QString suffixed = hours + u'/' + suffixedName;
    if (claimed && lastComponent(*claimed) != suffixedName) {
        move(*claimed, suffixed);
        dropNamesIn(studioFolder, suffixedName);
        claim(hours, suffixedName, machineId, person);
        return {suffixed, lastComponent(*claimed)};
    }
    // Reached when this computer has no folder yet or when its folder already carries the suffixed
    // name; neither case needs a move.
    dropNamesIn(studioFolder, suffixedName);
    claim(hours, suffixedName, machineId, person);
    return {suffixed, std::nullopt};
}

void TimesheetFolder::claim(const QString& hoursFolder, const QString& name,
                            const QString& machineId, const QString& person) {
    // Refuses a link or a file in place of the folder.
    const QString folder = StudioFiles::makeFolders(hoursFolder, {name});
    const auto marker = Marker::of(folder);
    // A marker that already says the same is left alone, so updatedAt changes only when the marker
    // is written anew, not at each call.
    if (marker && marker->machineId == machineId && marker->name == person)
        return;
    Marker fresh;
    fresh.machineId = machineId;
    fresh.name = person;
    fresh.updatedAt = Clock::now();
    StudioFiles::write(fresh.encoded(), folder + u'/' + markerName);
}

void TimesheetFolder::move(const QString& from, const QString& to) {
    // With no source there is nothing to move, and the caller goes on with the target.
    if (!StudioFiles::exists(from))
        return;
    // An existing target is refused by the rename itself.
    const int error = StudioFiles::renameNoReplace(from, to);
    // Both folders stay as they are. Any other failure is thrown, so the caller does not go on to
    // claim a folder that was never moved.
    if (error == EEXIST)
        return;
    if (error != 0)
        throw FileError(QStringLiteral("Could not rename"), from, error);
}

void TimesheetFolder::dropNamesFromFiles(const QString& folder) {
    // O_NOFOLLOW refuses a link only in the last part of the path, and O_DIRECTORY refuses a plain
    // file. A folder that does not open is passed over in silence.
    const Fd folderFd(::open(QFile::encodeName(folder).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folderFd.isOpen())
        dropNamesAt(folderFd.get());
}

void TimesheetFolder::dropNamesIn(const QString& studioFolder, const QString& name) {
    // Opens the path piece by piece from the studio folder, which dropNamesFromFiles does not do
    // for the parts above its folder.
    const Fd folderFd(
        StudioFiles::openFolder(studioFolder, {StudioRecord::containerName.toString(),
                                               Timesheet::folderName.toString(), name}));
    if (folderFd.isOpen())
        dropNamesAt(folderFd.get());
}

void TimesheetFolder::dropNamesAt(int folderFd) {
    // Files are renamed and removed by their own bytes, never by a name decoded and encoded
    // again: a name that is not UTF-8 would come back as another file's.
    StudioFiles::walkCsvFiles(folderFd, maximumTidyDepth, [](const StudioFiles::CsvFile& file) {
        const QString name = file.entry.name();
        const qsizetype dot = name.lastIndexOf(u'.');
        // A file that already has the current name, such as "2025-W05.csv", has no second dash and
        // gives no id here, so it is never renamed onto itself.
        const auto periodId = legacyPeriodId(QStringView(name).left(dot));
        if (!periodId)
            return;
        const QByteArray target = QFile::encodeName(*periodId + QStringLiteral(".csv"));
        const QByteArray& native = file.entry.native;
        // Anything but EEXIST ends the work on this file: either the rename succeeded, or it
        // failed and the old file stays where it is.
        if (StudioFiles::renameNoReplaceAt(file.folderFd, native, file.folderFd, target) != EEXIST)
            return;
        const auto legacyIds =
            sessionIdsIn(StudioFiles::readAt(file.folderFd, native, Timesheet::maximumFileSize));
        const auto currentIds =
            sessionIdsIn(StudioFiles::readAt(file.folderFd, target, Timesheet::maximumFileSize));
        // If either sheet cannot be read, nothing shows that the old one is covered, so both stay.
        if (!legacyIds || !currentIds)
            return;
        // An old sheet with sessions a and b is removed when the current one lists a, b and c, but
        // kept when it lists only a and c.
        if (currentIds->contains(*legacyIds))
            ::unlinkat(file.folderFd, native.constData(), 0);
    });
}

std::optional<QString> TimesheetFolder::legacyPeriodId(QStringView stem) {
    const qsizetype first = stem.indexOf(u'-');
    if (first < 0)
        return std::nullopt;
    // In "2025-W05-Sam-Lee" the dashes are at 4 and 8, so the year is "2025" and the unit the 3
    // characters from 5, "W05". The rest may hold further dashes, as only the first two count.
    const qsizetype second = stem.indexOf(u'-', first + 1);
    if (second < 0)
        return std::nullopt;
    const QStringView year = stem.left(first);
    const QStringView unit = stem.mid(first + 1, second - first - 1);
    if (!allNumeric(year, 4))
        return std::nullopt;
    const bool month = allNumeric(unit, 2);
    const bool week = unit.startsWith(u'W') && allNumeric(unit.mid(1), 2);
    // "2025-Sam-Lee" ends here, because "Sam" is neither two digits nor a W with two digits.
    if (!month && !week)
        return std::nullopt;
    return year.toString() + u'-' + unit.toString();
}

std::optional<QSet<QString>> TimesheetFolder::sessionIds(const QString& file) {
    // The size limit is the one dropNamesAt uses, so a sheet too large for one is too large for
    // the other.
    return sessionIdsIn(StudioFiles::read(file, Timesheet::maximumFileSize));
}

} // namespace vok
