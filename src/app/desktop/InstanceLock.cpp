#include "app/desktop/InstanceLock.h"

#include "platform/OwnerOnly.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vok {

namespace {

// An open file, closed when this goes (and with it the kernel lock taken on it).
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(int fd)
        : m_fd(fd) {}
    OpenFile(OpenFile&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    OpenFile& operator=(OpenFile&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

// Whether the process runs and can still act: a zombie (its program ended while the kernel
// holds its files, as a read of a hung share does) never will again.
bool isLiveProcess(qint64 pid) {
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // no process file system to ask: the holder is taken at its word
    // "pid (name) state ...": the name may hold any character, the state follows its end.
    const QByteArray line = stat.readLine();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0 || nameEnd + 2 >= line.size())
        return true;
    const char state = line.at(nameEnd + 2);
    return state != 'Z' && state != 'X';
}

// Whether two looks saw one thing. Its number alone proves nothing once the thing is gone: a
// file made in its place may get the same number, so one side is always an open descriptor,
// which keeps the number from going to another file while it is open, and the type must agree.
bool isSameThing(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino &&
           (one.st_mode & S_IFMT) == (other.st_mode & S_IFMT);
}

// Whether the file open at `fd` is still the one at `name`, not removed or replaced.
bool isAtPath(const QByteArray& name, int fd) {
    struct stat atPath = {};
    struct stat opened = {};
    return fd >= 0 && ::lstat(name.constData(), &atPath) == 0 && ::fstat(fd, &opened) == 0 &&
           isSameThing(atPath, opened);
}

// The lines Qt's QLockFile writes, so that an older Vok reads who holds the lock.
QByteArray holderLines() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QByteArray::number(qint64(::getpid())) + '\n' + QFileInfo(program).fileName().toUtf8() +
           '\n' + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n';
}

// A lock file with no holder written in it that no one has locked may be a launch between
// making it and locking it, which takes an instant; one older than this was left by a launch
// that died there.
constexpr qint64 freshLockMilliseconds = 5000;

// How long a launch waits for a lock that is being made: past the age at which one a launch
// died making counts as left, so only a lock whose time keeps changing runs it out.
std::chrono::milliseconds lockBeingMadeWait{freshLockMilliseconds + 2000};

// What the kernel says of a file's lock: no one holds it (and now this process does), another
// open file holds it, or the file system keeps no such locks.
enum class Kernel { free, held, unknown };

// What stands at a place, looked at without following a link and without waiting on it: only
// a regular file is opened for reading; a named pipe or a device is held only as a place.
struct Place {
    enum Kind { nothing, file, folder, other, unreadable } kind = nothing;
    // The holder a file names (the lines Qt writes: process id, program, computer), 0 when it
    // names none.
    qint64 holder = 0;
    QString host;
    qint64 ageMs = 0;
    Kernel kernel = Kernel::unknown;
    // What was looked at, kept open until it is judged and removed: only it is ever removed.
    // A file is open for reading (and locked, when no one else held it, so no one who asks
    // the kernel takes it meanwhile); anything else only as a place, never waited on.
    OpenFile open;
};

Place lookAt(const QByteArray& name) {
    Place place;
    struct stat seen = {};
    if (::lstat(name.constData(), &seen) != 0) {
        place.kind = errno == EACCES ? Place::unreadable : Place::nothing;
        return place;
    }
    const qint64 modified = qint64(seen.st_mtim.tv_sec) * 1000 + seen.st_mtim.tv_nsec / 1'000'000;
    // A clock set back since counts as old too.
    place.ageMs = qAbs(QDateTime::currentMSecsSinceEpoch() - modified);
    const bool isFile = S_ISREG(seen.st_mode);
    OpenFile open(::open(name.constData(),
                         (isFile ? O_RDONLY | O_NONBLOCK : O_PATH) | O_NOFOLLOW | O_CLOEXEC));
    const int openError = errno;
    struct stat opened = {};
    if (open.fd() < 0 || ::fstat(open.fd(), &opened) != 0 || !isSameThing(opened, seen)) {
        // Replaced since it was looked at: looked at again on the next try.
        place.kind = open.fd() < 0 && openError == EACCES ? Place::unreadable : Place::nothing;
        return place;
    }
    if (!isFile) {
        place.kind = S_ISDIR(seen.st_mode) ? Place::folder : Place::other;
        place.open = std::move(open);
        return place;
    }
    place.kind = Place::file;
    QByteArray contents(4096, '\0');
    const ssize_t size = ::read(open.fd(), contents.data(), size_t(contents.size()));
    contents.truncate(qMax<qsizetype>(size, 0));
    const QList<QByteArray> lines = contents.split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).toLongLong(&isNumber);
    if (isNumber && pid > 0 && lines.size() >= 3) {
        place.holder = pid;
        place.host = QString::fromUtf8(lines.value(2));
    }
    if (::flock(open.fd(), LOCK_EX | LOCK_NB) == 0)
        place.kernel = Kernel::free;
    else
        place.kernel = errno == EWOULDBLOCK ? Kernel::held : Kernel::unknown;
    place.open = std::move(open);
    return place;
}

bool isThisComputer(const Place& place) {
    return place.host.isEmpty() || place.host == QSysInfo::machineHostName();
}

enum class Verdict { left, live, young };

// Whether a live process holds a file. A holder on this computer that ended is gone, also
// while the kernel still keeps its files; one that is this very process (a Vok in a sandbox of
// its own gets the same process id at every start) is not holding it. Otherwise the kernel
// says: a lock a live process holds is never taken, whatever its age or content, also when it
// names another computer. Where the file system keeps no locks, a live holder on this computer
// is taken at its word. An unheld file that names no holder and is younger than `freshMs` is
// being made.
Verdict judge(const Place& place, qint64 freshMs) {
    const bool here = isThisComputer(place);
    const bool self = here && place.holder == qint64(::getpid());
    if (place.holder > 0 && here && !self && !isLiveProcess(place.holder))
        return Verdict::left;
    if (place.kernel == Kernel::held ||
        (place.kernel == Kernel::unknown && place.holder > 0 && here && !self))
        return Verdict::live;
    return place.holder == 0 && place.ageMs <= freshMs ? Verdict::young : Verdict::left;
}

// Removes what was looked at, never what was put in its place since: only what is proven to
// be the thing still held open. 0 once it is gone or was replaced (the place is looked at
// again), or why it could not be removed.
int remove(const QByteArray& name, const Place& place) {
    if (!isAtPath(name, place.open.fd()))
        return 0;
    // Removed and replaced between the proof and here, as another launch does (a folder by
    // its turn file): what stands there now is not of the kind looked at.
    if (place.kind != Place::folder)
        return ::unlink(name.constData()) == 0 || errno == ENOENT || errno == EISDIR ? 0 : errno;
    return ::rmdir(name.constData()) == 0 || errno == ENOENT || errno == ENOTDIR ? 0 : errno;
}

// Removing what no lock can be taken on (a folder, a link, a pipe) is a proof by name and then
// a removal by name: two launches removing the same thing could each prove it, and the later
// one remove what the earlier made in its place between its two calls. The data folder's own
// lock, held across them, keeps such removals one at a time. Where the file system keeps no
// such locks, nothing waits on it.
class FolderHold {
public:
    explicit FolderHold(const QByteArray& name)
        : m_folder(::open(
              QFile::encodeName(QFileInfo(QFile::decodeName(name)).absolutePath()).constData(),
              O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    // False while another launch is inside such a removal.
    bool take() {
        return m_folder.fd() < 0 || ::flock(m_folder.fd(), LOCK_EX | LOCK_NB) == 0 ||
               errno != EWOULDBLOCK;
    }

private:
    OpenFile m_folder;
};

bool isReadOnlyError(int error) {
    return error == EACCES || error == EROFS || error == EPERM;
}

QString notVoksSentence(const QByteArray& name) {
    return QStringLiteral("Vok could not start: something it did not make stands where it keeps "
                          "its lock, %1. Move it aside and open Vok again.")
        .arg(QDir::toNativeSeparators(QFile::decodeName(name)));
}

QString readOnlySentence(const QByteArray& name) {
    return QStringLiteral("Vok could not start: its data folder, %1, cannot be written, so "
                          "neither the books nor its lock can be kept there. Make the folder "
                          "writable and open Vok again.")
        .arg(QDir::toNativeSeparators(QFileInfo(QFile::decodeName(name)).absolutePath()));
}

// A lock is made in milliseconds: one that stays empty past the wait for it while its time
// keeps changing is no launch's, and not Vok's to remove either.
QString keptChangingSentence(const QByteArray& name) {
    return QStringLiteral("Vok could not start: something keeps changing its lock, %1, which "
                          "stays empty, so no start of Vok is making it. Stop what changes the "
                          "file, or move it aside, and open Vok again.")
        .arg(QDir::toNativeSeparators(QFile::decodeName(name)));
}

// A launch takes the turn only to remove what no live Vok holds, which takes a moment: one that
// holds it for long was stopped halfway (in a terminal, say) and may never go on.
QString stuckTurnSentence(const QByteArray& name) {
    return QStringLiteral("Vok could not start: another start of Vok stopped halfway while "
                          "taking over its lock, %1. End that one (it may be paused in a "
                          "terminal) and open Vok again.")
        .arg(QDir::toNativeSeparators(QFile::decodeName(name)));
}

enum class Made { made, exists, lost, refused, impossible };

// Makes the file and locks it, then writes this process in it. Lost when it was removed, or is
// being looked at for long, before it was locked: a launch that stalled there finds its file
// gone and never goes on as its holder.
Made make(const QByteArray& name, OpenFile& made) {
    OpenFile open(
        ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (open.fd() < 0)
        return errno == EEXIST          ? Made::exists
               : isReadOnlyError(errno) ? Made::refused
                                        : Made::impossible;
    // A launch that looks at it holds its lock for an instant.
    const QDeadlineTimer looking(1000);
    while (::flock(open.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        if (looking.hasExpired())
            return Made::lost;
        QThread::msleep(5);
    }
    if (!isAtPath(name, open.fd()))
        return Made::lost;
    const QByteArray lines = holderLines();
    if (::write(open.fd(), lines.constData(), size_t(lines.size())) != lines.size()) {
        ::unlink(name.constData()); // a full disk: as if no lock could be made here
        return Made::impossible;
    }
    made = std::move(open);
    return Made::made;
}

enum class LockTry { taken, held, again, beingMade, blocked, stuck };

// The turn to remove what was left at the lock's place, taken by one launch at a time (the
// file beside the lock that Qt's own removal of a stale lock takes, so an older Vok takes
// turns too): no launch removes a lock another has just made in place of what both looked at.
// Whatever no live process holds there goes, as at the lock's place.
class Turn {
public:
    explicit Turn(QByteArray name)
        : m_name(std::move(name)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() {
        if (m_open.fd() >= 0 && isAtPath(m_name, m_open.fd()))
            ::unlink(m_name.constData());
    }

    // Taken, held by another launch for over a second (stuck), or blocked with `why` set.
    LockTry take(QString& why) {
        const QDeadlineTimer patience(1000);
        while (true) {
            switch (make(m_name, m_open)) {
            case Made::made:
                return LockTry::taken;
            case Made::refused:
                why = readOnlySentence(m_name);
                return LockTry::blocked;
            case Made::impossible:
            case Made::lost:
                break;
            case Made::exists: {
                const Place place = lookAt(m_name);
                if (place.kind == Place::unreadable) {
                    why = notVoksSentence(m_name);
                    return LockTry::blocked;
                }
                if (place.kind == Place::file && judge(place, 0) != Verdict::left)
                    break;
                // A file is removed only by the launch that holds its lock; anything else by
                // one launch at a time.
                FolderHold hold(m_name);
                if (place.kind != Place::file && !hold.take())
                    break;
                if (const int failed = remove(m_name, place)) {
                    why = isReadOnlyError(failed) ? readOnlySentence(m_name)
                                                  : notVoksSentence(m_name);
                    return LockTry::blocked;
                }
                continue;
            }
            }
            if (patience.hasExpired())
                return LockTry::stuck;
            QThread::msleep(10);
        }
    }

private:
    QByteArray m_name;
    OpenFile m_open;
};

// What to do about what stands at the lock's place: held, again (being made, or gone since),
// blocked, or taken when it is left and may go.
LockTry weigh(const QByteArray& name, const Place& place, QString& why) {
    switch (place.kind) {
    case Place::nothing:
        return LockTry::again;
    case Place::unreadable:
        why = notVoksSentence(name);
        return LockTry::blocked;
    case Place::file:
        switch (judge(place, freshLockMilliseconds)) {
        case Verdict::live:
            return LockTry::held;
        case Verdict::young:
            return LockTry::beingMade;
        case Verdict::left:
            break;
        }
        break;
    case Place::folder:
    case Place::other:
        break;
    }
    return LockTry::taken;
}

} // namespace

InstanceLock::InstanceLock(QString fileName)
    : m_fileName(std::move(fileName)) {}

InstanceLock::~InstanceLock() {
    unlock();
}

void InstanceLock::unlock() {
    if (m_fd < 0)
        return;
    const QByteArray name = QFile::encodeName(m_fileName);
    if (isAtPath(name, m_fd))
        ::unlink(name.constData());
    ::close(std::exchange(m_fd, -1));
}

namespace {

LockTry tryInstanceLock(const QByteArray& name, int& fd, QString& why) {
    OpenFile made;
    switch (make(name, made)) {
    case Made::made:
        fd = made.release();
        return LockTry::taken;
    case Made::refused:
    case Made::impossible:
        return LockTry::taken; // no lock can be made here: it stops nothing
    case Made::lost:
        return LockTry::again;
    case Made::exists:
        break;
    }
    // A lock a live Vok holds is the usual case: told without taking the turn.
    if (const LockTry first = weigh(name, lookAt(name), why); first != LockTry::taken)
        return first;
    Turn turn(name + ".rmlock");
    if (const LockTry taken = turn.take(why); taken != LockTry::taken)
        return taken;
    const Place place = lookAt(name);
    if (const LockTry again = weigh(name, place, why); again != LockTry::taken)
        return again;
    if (const int failed = remove(name, place)) {
        why = isReadOnlyError(failed) ? readOnlySentence(name) : notVoksSentence(name);
        return LockTry::blocked;
    }
    // Made on the next try: a race for it is settled by its exclusive creation.
    return LockTry::again;
}

} // namespace

bool takeInstanceLock(InstanceLock& lock, int waitMs, QString* blocked) {
    if (lock.isLocked())
        return true;
    OwnerOnly::makeFolder(QFileInfo(lock.fileName()).absolutePath());
    const QByteArray name = QFile::encodeName(lock.fileName());
    const QDeadlineTimer ending(qMax(waitMs, 0));
    // Counted from the first lock seen being made.
    std::optional<QDeadlineTimer> making;
    while (true) {
        QString why;
        switch (tryInstanceLock(name, lock.m_fd, why)) {
        case LockTry::taken:
            return true;
        case LockTry::blocked:
            if (blocked)
                *blocked = why;
            return false;
        case LockTry::beingMade:
            // A launch is making it, or died doing so: which, its age shows within a few
            // seconds, unless something keeps changing it.
            if (!making)
                making.emplace(lockBeingMadeWait);
            if (making->hasExpired()) {
                if (blocked)
                    *blocked = keptChangingSentence(name);
                return false;
            }
            QThread::msleep(20);
            break;
        case LockTry::again:
            QThread::msleep(20);
            break;
        case LockTry::held:
            if (ending.hasExpired())
                return false;
            QThread::msleep(50);
            break;
        case LockTry::stuck:
            // No live Vok holds the lock, so none can be told of this launch.
            if (ending.hasExpired()) {
                if (blocked)
                    *blocked = stuckTurnSentence(name);
                return false;
            }
            QThread::msleep(50);
            break;
        }
    }
}

std::chrono::milliseconds replaceLockBeingMadeWait(std::chrono::milliseconds wait) {
    return std::exchange(lockBeingMadeWait, wait);
}

std::optional<LockHolder> liveLockHolder(const QString& path) {
    const Place place = lookAt(QFile::encodeName(path));
    if (place.kind != Place::file || place.holder <= 0 ||
        judge(place, freshLockMilliseconds) != Verdict::live)
        return std::nullopt;
    return LockHolder{place.holder, isThisComputer(place) ? QString() : place.host};
}

} // namespace vok
