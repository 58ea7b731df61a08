#include "store/HoursMove.h"

#include "model/Project.h"
#include "model/TimeEntry.h"
#include "store/EntryStore.h"
#include "support/Instant.h"

#include <QFile>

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

// One object, or two connections to one database file (through whatever path).
bool isSameDatabase(EntryStore& from, EntryStore& to) {
    if (&from == &to)
        return true;
    const QString fromPath = from.filePath();
    const QString toPath = to.filePath();
    if (fromPath.isEmpty() || toPath.isEmpty())
        return false;
    struct stat a {};
    struct stat b {};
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

    if (!entry.isInternal && !to.project(entry.projectSerial))
        to.addManualProject(entry.project(Clock::now()));

    TimeEntry moved = entry;
    moved.machineName = machineName;
    moved.uploadedAt.reset();
    moved.deletedAt.reset();
    // A row the target already held under this id (one moved there before and deleted) comes
    // back as it was when the source refuses.
    const std::optional<TimeEntry> replaced = to.storedEntry(entry.id);
    to.save(moved);

    try {
        // The hand-in state comes from the source's stored copy (a deleted one too), not the
        // caller's value.
        const std::optional<TimeEntry> stored = from.storedEntry(entry.id);
        if (stored && stored->uploadedAt)
            from.deleteEntry(entry.id);
        else
            from.purge(entry.id);
    } catch (...) {
        // The session stays where it was: the copy in the target goes, or its hours would
        // count in both books.
        if (replaced)
            to.save(*replaced);
        else
            to.purge(entry.id);
        throw;
    }
}

} // namespace vok
