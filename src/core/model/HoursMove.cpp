/*
 * Moves one finished session from one store to another. The checks come first and throw before
 * anything is written. Then the target gets the project, if it lacks it, and its own copy of the
 * session; only after that save does the source lose its copy. An exception on the way therefore
 * leaves the source's session in place.
 */
#include "model/HoursMove.h"

#include "model/Project.h"
#include "model/TimeEntry.h"
#include "store/EntryStore.h"
#include "support/Instant.h"

#include <QFile>

#include <limits>
#include <sys/stat.h>

namespace vok {
namespace {

QString moveErrorText(HoursMove::MoveError::Kind kind) {
    switch (kind) {
    case HoursMove::MoveError::Kind::stillRunning:
        return QStringLiteral("A session that is still running cannot move. Stop it first.");
    case HoursMove::MoveError::Kind::sameStore:
        return QStringLiteral("A session cannot move to the administration it is already in.");
    }
    return {};
}

// The source's stored copy of a session that is no longer live there but was handed in.
std::optional<TimeEntry> deletedHandedIn(EntryStore& store, const TimeEntry& entry) {
    const auto find = [&](Instant from, Instant to) -> std::optional<TimeEntry> {
        for (const TimeEntry& candidate : store.deletedEntries(from, to)) {
            if (candidate.id == entry.id)
                return candidate;
        }
        return std::nullopt;
    };
    // The start the caller knows is tried first, as a range of one instant, to avoid going through
    // all deleted entries.
    if (auto found = find(entry.startedAt, entry.startedAt))
        return found;
    // Its start may have been edited since the caller read it.
    return find(kDistantPast, std::numeric_limits<double>::max());
}

// One object, or two connections to one database file (through whatever path).
bool isSameDatabase(EntryStore& from, EntryStore& to) {
    if (&from == &to)
        return true;
    const QString fromPath = from.filePath();
    const QString toPath = to.filePath();
    // Without a path there is no file to compare, so two separate objects count as different
    // stores.
    if (fromPath.isEmpty() || toPath.isEmpty())
        return false;
    struct stat a {};
    struct stat b {};
    // Device and inode identify the file itself, so a symbolic link to the same database is
    // recognised. When either file cannot be examined, only equal path text counts as the same.
    if (::stat(QFile::encodeName(fromPath).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(toPath).constData(), &b) != 0)
        return fromPath == toPath;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

HoursMove::MoveError::MoveError(Kind kind)
    : Error(moveErrorText(kind))
    , m_kind(kind) {}

void HoursMove::move(const TimeEntry& entry, EntryStore& from, EntryStore& to,
                     const QString& machineName) {
    if (!entry.endedAt)
        throw MoveError(MoveError::Kind::stillRunning);
    if (isSameDatabase(from, to))
        throw MoveError(MoveError::Kind::sameStore);

    // A project the target already has is left as it is, even if its name there differs from the
    // session's.
    if (!entry.isInternal && !to.project(entry.projectSerial)) {
        Project project;
        project.serial = entry.projectSerial;
        project.name = entry.projectName;
        project.clientName = entry.clientName;
        project.isActive = true;
        project.updatedAt = Clock::now();
        project.createdAt = Clock::now();
        to.addManualProject(project);
    }

    TimeEntry moved = entry;
    moved.machineName = machineName;
    // The copy keeps its id but arrives as neither handed in nor deleted, whatever its state in
    // the source.
    moved.uploadedAt.reset();
    moved.deletedAt.reset();
    to.save(moved);

    // The hand-in state comes from the source's stored copy, not the caller's value.
    std::optional<TimeEntry> stored = from.entry(entry.id);
    if (!stored)
        stored = deletedHandedIn(from, entry);
    // A session the source does not hold at all also ends in purge.
    if (stored && stored->uploadedAt)
        from.deleteEntry(entry.id);
    else
        from.purge(entry.id);
}

} // namespace vok
