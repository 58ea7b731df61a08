#pragma once

#include "common/Printers.h"
#include "common/Records.h"
#include "common/TestFiles.h"
#include "model/Project.h"
#include "model/TaskList.h"
#include "store/EntryStore.h"
#include "support/Instant.h"
#include "sync/SharedFolderSync.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace vok::syncpasstest {

// A pinned "now" for every test of the pass: 2024-06-01T00:00:00Z.
inline constexpr Instant kNow = 1'717'200'000;
inline constexpr double kDay = 86'400;

// A project as this suite's computers hold it: created 100 days and last changed 10 days before
// kNow unless the test names its times.
inline Project project(test::ProjectFields f) {
    f.updatedAt = f.updatedAt.value_or(kNow - 10 * kDay);
    f.createdAt = f.createdAt.value_or(kNow - 100 * kDay);
    return test::project(f);
}

using testfiles::readFile;
using testfiles::writeFile;

inline bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Sets a file's or folder's modification time without following a link.
inline void setModifiedNoFollow(const QString& path, Instant t) {
    struct timespec times[2];
    times[0].tv_sec = time_t(t);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Rewrites a file and gives it back its exact old modification time.
inline void rewriteKeepingStamp(const QString& path, const QByteArray& bytes) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        throw std::runtime_error("cannot stat test file");
    writeFile(path, bytes);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// One simulated computer: its own store file and its own sync object on the shared folder.
struct Computer {
    QString id;
    QString name;
    std::shared_ptr<EntryStore> store;
    std::unique_ptr<SharedFolderSync> sync;

    Computer(const QString& dataFolder, const QString& studio, QString machineId,
             QString machineName)
        : id(std::move(machineId))
        , name(std::move(machineName))
        , store(std::make_shared<EntryStore>(dataFolder + u'/' + id + QStringLiteral(".sqlite3")))
        , sync(std::make_unique<SharedFolderSync>(store, studio, id, name)) {}

    // A new sync object on the same store: empty caches, as after a relaunch.
    void restart(const QString& studio) {
        sync = std::make_unique<SharedFolderSync>(store, studio, id, name);
    }
    QString folder() const { return sync->ownDirectory(); }
};

} // namespace vok::syncpasstest
