/*
 * Lists, reads, writes, renames and removes files through POSIX calls that work from an open
 * folder descriptor and a native name. Listing hands out names as raw bytes, and the walk, the
 * reads and the removal use those bytes relative to the same descriptor, so renaming a parent
 * folder meanwhile does not divert them. Links are looked at as links, and O_NOFOLLOW refuses them
 * where a file or an inner folder is opened. Writing goes through a temporary file in the target's
 * folder, which is renamed over the target; removeLeftoversAt() later recognises temporaries left
 * behind. Failures come back as an errno, an empty optional or false, while the writing and
 * folder-making calls throw FileError.
 */
#include "sync/StudioFiles.h"

#include "support/Fd.h"
#include "support/Uuid.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {

namespace {

// Points into the living AfterListing object, or is null when there is none. It is atomic because
// listAt() may load it on another thread than the one that set it.
std::atomic<const std::function<void(int)>*> g_afterListing = nullptr;

// Loops because write() may take fewer bytes than it was given. `error` is set only when false is
// returned, and empty data succeeds without a call.
bool writeAll(int fd, const QByteArray& data, int* error) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        done += written;
    }
    return true;
}

StudioFiles::Type typeOf(mode_t mode) {
    if (S_ISDIR(mode))
        return StudioFiles::Type::directory;
    if (S_ISREG(mode))
        return StudioFiles::Type::regular;
    if (S_ISLNK(mode))
        return StudioFiles::Type::symlink;
    return StudioFiles::Type::other;
}

} // namespace

// Uses lstat, so a link is reported as a symlink even when its target is gone. Only ENOENT and
// ENOTDIR count as missing; a path that cannot be examined, say for lack of permission, is
// `other`, so callers don't take it for a free name.
StudioFiles::Type StudioFiles::type(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Type::missing : Type::other;
    return typeOf(info.st_mode);
}

// For showing and comparing only: decoding a name that is not valid in the file system's encoding
// may not lead back to the same bytes, so opening and removing use `native`.
QString StudioFiles::NativeEntry::name() const {
    return QFile::decodeName(native);
}

// None means the folder could not be opened or listed, which is distinct from an empty list for an
// empty folder. A link as the last part of the path is refused.
std::optional<std::vector<StudioFiles::Entry>> StudioFiles::list(const QString& folder) {
    const Fd fd(::open(QFile::encodeName(folder).constData(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen())
        return std::nullopt;
    const auto listed = listAt(fd.get());
    if (!listed)
        return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(listed->size());
    for (const NativeEntry& entry : *listed)
        entries.push_back(Entry{entry.name(), entry.type});
    return entries;
}

// Entries come in the order readdir() gives, unsorted, without "." and "..". The caller still owns
// `folderFd`.
std::optional<std::vector<StudioFiles::NativeEntry>> StudioFiles::listAt(int folderFd) {
    // A description of its own, so the caller's descriptor keeps its offset.
    const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return std::nullopt;
    // On success the stream owns `listed` and closedir() closes it; only on failure must it be
    // closed here.
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return std::nullopt;
    }
    std::vector<NativeEntry> entries;
    while (const dirent* item = ::readdir(dir)) {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        Type type = Type::other;
        switch (item->d_type) {
        case DT_DIR:
            type = Type::directory;
            break;
        case DT_REG:
            type = Type::regular;
            break;
        case DT_LNK:
            type = Type::symlink;
            break;
        // Some file systems don't fill in d_type, so the entry is looked up itself. If that fails,
        // for instance because it has just been removed, it stays `other`.
        case DT_UNKNOWN: {
            struct stat info {};
            if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = typeOf(info.st_mode);
            break;
        }
        default:
            break;
        }
        entries.push_back(NativeEntry{QByteArray(name), type});
    }
    ::closedir(dir);
    // Runs once the names are read but before the caller acts on them, so whatever the probe
    // changes in the folder is not in the returned entries.
    if (const auto* probe = g_afterListing.load())
        (*probe)(folderFd);
    return entries;
}

namespace {

// `folder` is the path below the starting folder, empty or ending in a slash, as in "2026/March/".
// With a `depthLeft` of 1, files of this folder and of its direct subfolders are visited. A folder
// that cannot be listed is skipped silently.
void walkCsvFilesAt(int folderFd, const QString& folder, int depthLeft,
                    const std::function<void(const StudioFiles::CsvFile&)>& visit) {
    const auto entries = StudioFiles::listAt(folderFd);
    if (!entries)
        return;
    for (const StudioFiles::NativeEntry& entry : *entries) {
        if (entry.type == StudioFiles::Type::directory) {
            if (depthLeft <= 0)
                continue;
            // Opened from the parent's descriptor without following links, so a folder swapped for
            // a link since the listing is not entered. `inner` closes when its subtree is done: a
            // visitor must not keep the descriptor it is handed.
            if (const Fd inner(StudioFiles::openFolderAt(folderFd, entry.native)); inner.isOpen())
                walkCsvFilesAt(inner.get(), folder + entry.name() + u'/', depthLeft - 1, visit);
            continue;
        }
        // The dot rule holds for files only; folders with a leading dot were already entered
        // above. It also keeps replaceAt()'s temporaries out of the walk.
        if (entry.type != StudioFiles::Type::regular || entry.native.startsWith('.'))
            continue;
        const QString name = entry.name();
        const qsizetype dot = name.lastIndexOf(u'.');
        // The suffix counts in either case: "2026-03.CSV" has its last dot at 7 and leaves "csv".
        // A name without a dot gives -1 and is passed over.
        if (dot > 0 && name.mid(dot + 1).toLower() == QLatin1String("csv"))
            visit(StudioFiles::CsvFile{folderFd, folder, entry});
    }
}

} // namespace

void StudioFiles::walkCsvFiles(int folderFd, int maximumDepth,
                               const std::function<void(const CsvFile&)>& visit) {
    walkCsvFilesAt(folderFd, QString(), maximumDepth, visit);
}

// A folder that cannot be opened, or is itself a link, visits nothing and reports nothing.
void StudioFiles::walkCsvFiles(const QString& folder, int maximumDepth,
                               const std::function<void(const CsvFile&)>& visit) {
    const Fd folderFd(::open(QFile::encodeName(folder).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folderFd.isOpen())
        walkCsvFilesAt(folderFd.get(), QString(), maximumDepth, visit);
}

std::optional<StudioFiles::Contents> StudioFiles::read(const QString& path, qint64 maxSize,
                                                       bool* tooLarge, int* failure) {
    return readAt(AT_FDCWD, QFile::encodeName(path), maxSize, tooLarge, failure);
}

// None has three causes the caller can tell apart: `tooLarge` is set for a file above `maxSize`,
// `failure` holds the errno of a failed open or read, and with neither set it was no regular file
// or could not be examined. Both pointers may be null.
std::optional<StudioFiles::Contents> StudioFiles::readAt(int folderFd, const QByteArray& name,
                                                         qint64 maxSize, bool* tooLarge,
                                                         int* failure) {
    if (tooLarge)
        *tooLarge = false;
    if (failure)
        *failure = 0;
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer, and O_NOCTTY
    // keeps a terminal from becoming the controlling one. Such things are then turned away by the
    // regular file check below.
    const Fd fd(::openat(folderFd, name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.isOpen()) {
        if (failure)
            *failure = errno;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (info.st_size > maxSize) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    Contents contents;
    // Time and size come from the fstat before the read, so `size` can differ from the number of
    // bytes returned when the file changes meanwhile.
    contents.modified = Instant(info.st_mtim.tv_sec) + Instant(info.st_mtim.tv_nsec) / 1e9;
    contents.size = info.st_size;
    // One byte more than the file holds, so its end is seen in the same read.
    contents.bytes.resize(qsizetype(info.st_size) + 1);
    qint64 done = 0;
    while (true) {
        // A file of 100 bytes gets a buffer of 101: the first read usually fills 100, and the next
        // one finds the end in the spare byte, so this branch is not reached. If the file grew,
        // the buffer grows by up to 65536 bytes but never beyond `maxSize` + 1. That one byte over
        // the limit is enough to show that the file is too large.
        if (done == contents.bytes.size()) {
            // The file has grown since fstat; read on up to the limit.
            if (contents.bytes.size() > maxSize)
                break;
            contents.bytes.resize(std::min<qint64>(maxSize + 1, done + 65536));
        }
        const ssize_t got =
            ::read(fd.get(), contents.bytes.data() + done, size_t(contents.bytes.size() - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (failure)
                *failure = errno;
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    if (done > maxSize) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    contents.bytes.truncate(done);
    return contents;
}

// Stateless makes a sequence cut off at the end an error too, rather than one waiting for more
// input. Empty input gives an empty string, not none.
std::optional<QString> StudioFiles::utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Makes one level at a time below `base`, which must exist if there are components. Folders
// already there are fine, but a link is refused even when it leads to a folder, as lstat sees the
// link. After a throw, the levels made so far remain.
QString StudioFiles::makeFolders(const QString& base, const QStringList& components) {
    QString path = base;
    for (const QString& component : components) {
        path += u'/' + component;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0777) == 0)
            continue;
        // Kept at once, because lstat below may overwrite errno.
        const int error = errno;
        struct stat info {};
        if (error == EEXIST && ::lstat(native.constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                continue;
            throw FileError(QStringLiteral("Could not use the folder"), path, ENOTDIR);
        }
        throw FileError(QStringLiteral("Could not create the folder"), path, error);
    }
    return path;
}

int StudioFiles::renameNoReplace(const QString& from, const QString& to) {
    return renameNoReplaceAt(AT_FDCWD, QFile::encodeName(from), AT_FDCWD, QFile::encodeName(to));
}

// Returns 0 or an errno, with EEXIST when `to` is taken. The flag makes the kernel check and
// rename in one step.
int StudioFiles::renameNoReplaceAt(int fromFd, const QByteArray& from, int toFd,
                                   const QByteArray& to) {
    if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS can mean that the file system or the kernel lacks the flag; other errors
    // are final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // Some network file systems cannot refuse a replacement themselves.
    struct stat info {};
    // A dangling link counts as taken as well, since it is not followed.
    if (::fstatat(toFd, to.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (::renameat(fromFd, from.constData(), toFd, to.constData()) == 0)
        return 0;
    return errno;
}

// Returns 0 or an errno. A link is removed itself and its target stays.
int StudioFiles::removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return 0;
    return errno;
}

// Returns a descriptor the caller must close, or -1 with errno set. `base` may be a link; the
// components below it may not.
int StudioFiles::openFolder(const QString& base, const QStringList& components) {
    int folder = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QString& component : components) {
        if (folder < 0)
            return -1;
        const int next = openFolderAt(folder, QFile::encodeName(component));
        // close() may change errno, and openToWrite() reports the one from the failed open.
        const int error = errno;
        ::close(folder);
        errno = error;
        folder = next;
    }
    return folder;
}

int StudioFiles::openFolderAt(int folderFd, const QByteArray& name) {
    return ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

namespace {

// Deeper trees than anyone makes are left alone rather than held open a level at a time.
constexpr int kMaximumRemovalDepth = 64;

// True only when `name` itself is gone. Unlinking comes first, so files and links go without being
// opened, and a link's target is never entered. A missing name gives false.
bool removeAtDepth(int folderFd, const QByteArray& name, int depth) {
    if (::unlinkat(folderFd, name.constData(), 0) == 0)
        return true;
    // For a folder, unlinkat fails with EISDIR on Linux and EPERM by POSIX. `name` starts at depth
    // 0, so a folder at depth 64 is not entered.
    if ((errno != EISDIR && errno != EPERM) || depth >= kMaximumRemovalDepth)
        return false;
    {
        // Whatever is there now is entered only when it is still a real folder.
        const Fd folder(StudioFiles::openFolderAt(folderFd, name));
        if (!folder.isOpen())
            return false;
        const auto entries = StudioFiles::listAt(folder.get());
        if (!entries)
            return false;
        // Results are not checked here: anything that stays behind makes the final AT_REMOVEDIR
        // fail, and that failure passes up through the parents. What could be removed is gone by
        // then.
        for (const StudioFiles::NativeEntry& entry : *entries)
            removeAtDepth(folder.get(), entry.native, depth + 1);
    }
    return ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

bool StudioFiles::removeAt(int folderFd, const QByteArray& name) {
    return removeAtDepth(folderFd, name, 0);
}

// A dangling link exists; a name that cannot be examined counts as absent.
bool StudioFiles::existsAt(int folderFd, const QByteArray& name) {
    struct stat info {};
    return ::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Opens the folder, not the file: the descriptor is meant for calls such as replaceAt(), and the
// caller closes it. `target` serves only as the path named in the error.
int StudioFiles::openToWrite(const QString& base, const QStringList& components,
                             const QString& target) {
    const int fd = openFolder(base, components);
    if (fd < 0)
        throw FileError(QStringLiteral("Could not write"), target, errno);
    return fd;
}

int StudioFiles::openToWriteAt(int folderFd, const QString& name, const QString& target) {
    const int fd = openFolderAt(folderFd, QFile::encodeName(name));
    if (fd < 0)
        throw FileError(QStringLiteral("Could not write"), target, errno);
    return fd;
}

void StudioFiles::write(const QByteArray& data, const QString& target) {
    const qsizetype slash = target.lastIndexOf(u'/');
    // "a.csv" goes to ".", "/a.csv" to "/" and "x/y/a.csv" to "x/y". With no slash the index is
    // -1, so mid(slash + 1) below still takes the whole name.
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : target.left(slash);
    // The folder is opened without following a link, and every later step works inside it.
    const Fd directory(::open(QFile::encodeName(folder).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0)
        throw FileError(QStringLiteral("Could not write"), target, errno);
    replaceAt(directory.get(), target.mid(slash + 1), data, true, target);
}

// Up to the rename, the old file stays untouched, and a failed write removes only the temporary.
// `target` is used for error messages alone; the work happens in `folderFd`.
void StudioFiles::replaceAt(int folderFd, const QString& fileName, const QByteArray& data,
                            bool syncFolder, const QString& target) {
    const QByteArray name = QFile::encodeName(fileName);
    // "a.csv" becomes ".a.csv.", eight characters of a new id and ".tmp". isTemporaryOf() must
    // match this shape, so change both together. Sharing the folder keeps the rename within one
    // file system.
    const QByteArray temporary = '.' + name + '.' + newUuidString().left(8).toLatin1() + ".tmp";
    {
        Fd file(::openat(folderFd, temporary.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.get() < 0)
            throw FileError(QStringLiteral("Could not write"), target, errno);
        int error = 0;
        bool written = writeAll(file.get(), data, &error);
        // The data must reach the disk before the rename; otherwise a crash could leave the name
        // on a file whose contents were never stored.
        if (written && ::fsync(file.get()) != 0) {
            error = errno;
            written = false;
        }
        // Some file systems report a failed write only on close, so its result counts too. An
        // earlier error is kept in preference to this one.
        if (const int closeError = file.reset(); written && closeError != 0) {
            error = closeError;
            written = false;
        }
        if (!written) {
            ::unlinkat(folderFd, temporary.constData(), 0);
            throw FileError(QStringLiteral("Could not write"), target, error);
        }
    }

    if (::renameat(folderFd, temporary.constData(), folderFd, name.constData()) == 0) {
        // Syncing the folder makes the new name itself last through a crash. Its result is not
        // checked, as the file is already in place.
        if (syncFolder)
            ::fsync(folderFd);
        return;
    }
    const int replaceError = errno;
    struct stat info {};
    // The old file is only removed below while the new one is still there to take its place. If
    // the temporary has vanished, the first error is reported and the target is left alone.
    if (::fstatat(folderFd, temporary.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw FileError(QStringLiteral("Could not replace"), target, replaceError);

    // Some shares refuse to replace a file in place; the new file is complete, so make room.
    if (::unlinkat(folderFd, name.constData(), 0) != 0 && errno == EISDIR)
        ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR);
    if (::renameat(folderFd, temporary.constData(), folderFd, name.constData()) != 0) {
        const int moveError = errno;
        ::unlinkat(folderFd, temporary.constData(), 0);
        throw FileError(QStringLiteral("Could not replace"), target, moveError);
    }
    if (syncFolder)
        ::fsync(folderFd);
}

namespace {

// Whether the name is one replaceAt() gives the temporary file of `name`.
bool isTemporaryOf(const QByteArray& entry, const QByteArray& name) {
    // For "a.csv" the head is ".a.csv." with 7 bytes, so a match is exactly 7 + 8 + 4 = 19 bytes
    // long. The fixed length also keeps the temporaries of longer names from matching.
    const QByteArray head = '.' + name + '.';
    const QByteArray tail = ".tmp";
    constexpr qsizetype digits = 8;
    if (entry.size() != head.size() + digits + tail.size() || !entry.startsWith(head) ||
        !entry.endsWith(tail))
        return false;
    const QByteArray middle = entry.mid(head.size(), digits);
    // Only upper case hex digits count, so a name with lower case letters here is not taken for a
    // temporary.
    return std::all_of(middle.begin(), middle.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

} // namespace

// `names` are the final file names, not those of the temporaries. One still being written by
// replaceAt() matches as well, so call this only when no write of these names is under way in the
// folder.
void StudioFiles::removeLeftoversAt(int folderFd, const QStringList& names) {
    QList<QByteArray> natives;
    for (const QString& name : names)
        natives << QFile::encodeName(name);
    const auto entries = listAt(folderFd);
    if (!entries)
        return;
    for (const NativeEntry& entry : *entries) {
        if (std::none_of(natives.begin(), natives.end(), [&](const QByteArray& native) {
                return isTemporaryOf(entry.native, native);
            }))
            continue;
        // Looked up afresh before removal: only regular files owned by the effective user go, so
        // in a shared folder the temporaries of others stay.
        struct stat info {};
        if (::fstatat(folderFd, entry.native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlinkat(folderFd, entry.native.constData(), 0);
    }
}

// Publishes the address of the member, not a copy, so the object must stay where it is and outlive
// any listing that may call the probe.
StudioFiles::AfterListing::AfterListing(std::function<void(int)> probe)
    : m_probe(std::move(probe)) {
    g_afterListing = &m_probe;
}

// Resets to null rather than to an earlier probe, so these objects are not meant to nest.
StudioFiles::AfterListing::~AfterListing() {
    g_afterListing = nullptr;
}

} // namespace vok
