#include "sync/TimesheetFolder.h"

#include "report/CSVReader.h"
#include "support/JsonRead.h"
#include "support/JsonWriter.h"
#include "support/TextFolding.h"
#include "sync/SharedFolderSync.h"
#include "sync/StudioFiles.h"
#include "sync/Timesheet.h"

#include <cerrno>

namespace vok {

namespace {

// A marker is a few lines; anything far larger is not one.
constexpr qint64 maximumMarkerSize = 1024 * 1024;

QString lastComponent(const QString& path) {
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

} // namespace

QByteArray TimesheetFolder::Marker::encoded() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("machineId"), machineId);
    object.insert(QStringLiteral("name"), name);
    object.insertDate(QStringLiteral("updatedAt"), updatedAt);
    return SharedFolderSync::encode(object);
}

std::optional<TimesheetFolder::Marker> TimesheetFolder::Marker::decode(const QByteArray& data) {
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
    if (auto claimed = folderClaimed(machineId, hours))
        return *claimed;
    return hours + u'/' + Timesheet::safeName(person);
}

TimesheetFolder::Resolution TimesheetFolder::resolve(const QString& studioFolder,
                                                     const QString& person,
                                                     const QString& machineId) {
    // The studio folder itself is never made: a share that is not mounted must not turn into
    // a local folder that silently collects the hours.
    const QString hours =
        StudioFiles::makeFolders(studioFolder, {SharedFolderSync::containerName.toString(),
                                                Timesheet::folderName.toString()});

    const QString wantedName = Timesheet::safeName(person);
    const QString wanted = hours + u'/' + wantedName;
    const std::optional<QString> claimed = folderClaimed(machineId, hours);

    if (claimed && lastComponent(*claimed) == wantedName) {
        dropNamesFromFiles(wanted);
        claim(hours, wantedName, machineId, person);
        return {wanted, std::nullopt};
    }

    bool free = false;
    if (const auto marker = Marker::of(wanted))
        free = marker->machineId == machineId;
    else
        free = !StudioFiles::exists(wanted);

    if (free) {
        if (claimed) {
            move(*claimed, wanted);
            dropNamesFromFiles(wanted);
            claim(hours, wantedName, machineId, person);
            return {wanted, lastComponent(*claimed)};
        }
        dropNamesFromFiles(wanted);
        claim(hours, wantedName, machineId, person);
        return {wanted, std::nullopt};
    }

    const QString suffixedName = wantedName + u'-' + machineId.left(8);
    const QString suffixed = hours + u'/' + suffixedName;
    if (claimed && lastComponent(*claimed) != suffixedName) {
        move(*claimed, suffixed);
        dropNamesFromFiles(suffixed);
        claim(hours, suffixedName, machineId, person);
        return {suffixed, lastComponent(*claimed)};
    }
    dropNamesFromFiles(suffixed);
    claim(hours, suffixedName, machineId, person);
    return {suffixed, std::nullopt};
}

void TimesheetFolder::claim(const QString& hoursFolder, const QString& name,
                            const QString& machineId, const QString& person) {
    // Refuses a link or a file in place of the folder.
    const QString folder = StudioFiles::makeFolders(hoursFolder, {name});
    const auto marker = Marker::of(folder);
    if (marker && marker->machineId == machineId && marker->name == person)
        return;
    Marker fresh;
    fresh.machineId = machineId;
    fresh.name = person;
    fresh.updatedAt = Clock::now();
    SharedFolderSync::write(fresh.encoded(), folder + u'/' + markerName);
}

void TimesheetFolder::move(const QString& from, const QString& to) {
    if (!StudioFiles::exists(from))
        return;
    // An existing target is refused by the rename itself.
    const int error = StudioFiles::renameNoReplace(from, to);
    if (error == EEXIST)
        return;
    if (error != 0)
        throw FileError(QStringLiteral("Could not rename"), from, error);
}

void TimesheetFolder::dropNamesFromFiles(const QString& folder) {
    const auto entries = StudioFiles::list(folder);
    if (!entries)
        return;
    for (const StudioFiles::Entry& entry : *entries) {
        const QString path = folder + u'/' + entry.name;
        if (entry.type == StudioFiles::Type::directory) {
            dropNamesFromFiles(path);
            continue;
        }
        if (entry.type != StudioFiles::Type::regular)
            continue;
        const qsizetype dot = entry.name.lastIndexOf(u'.');
        if (dot <= 0 || entry.name.mid(dot + 1).toLower() != QLatin1String("csv"))
            continue;
        const auto periodId = legacyPeriodId(QStringView(entry.name).left(dot));
        if (!periodId)
            continue;
        const QString target = folder + u'/' + *periodId + QStringLiteral(".csv");
        if (StudioFiles::renameNoReplace(path, target) != EEXIST)
            continue;
        const auto legacyIds = sessionIds(path);
        const auto currentIds = sessionIds(target);
        if (!legacyIds || !currentIds)
            continue;
        if (currentIds->contains(*legacyIds))
            StudioFiles::removeFile(path);
    }
}

std::optional<QString> TimesheetFolder::legacyPeriodId(QStringView stem) {
    const qsizetype first = stem.indexOf(u'-');
    if (first < 0)
        return std::nullopt;
    const qsizetype second = stem.indexOf(u'-', first + 1);
    if (second < 0)
        return std::nullopt;
    const QStringView year = stem.left(first);
    const QStringView unit = stem.mid(first + 1, second - first - 1);
    if (!allNumeric(year, 4))
        return std::nullopt;
    const bool month = allNumeric(unit, 2);
    const bool week = unit.startsWith(u'W') && allNumeric(unit.mid(1), 2);
    if (!month && !week)
        return std::nullopt;
    return year.toString() + u'-' + unit.toString();
}

std::optional<QSet<QString>> TimesheetFolder::sessionIds(const QString& file) {
    const auto contents = StudioFiles::read(file, Timesheet::maximumFileSize);
    if (!contents)
        return std::nullopt;
    const auto text = StudioFiles::utf8Text(contents->bytes);
    if (!text)
        return std::nullopt;
    const CSVReader::Table table = CSVReader::parse(*text);
    const qsizetype column = table.columns.indexOf(QStringLiteral("id"));
    QSet<QString> ids;
    if (column >= 0) {
        for (const QStringList& row : table.rows) {
            if (column < row.size() && !row[column].isEmpty())
                ids.insert(row[column]);
        }
    }
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

} // namespace vok
