#include "app/desktop/SingleInstance.h"
#include "BusWait.h"
#include "app/desktop/FileDrop.h"
#include "common/Printers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gmock/gmock.h>

#include <array>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <random>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vok;
using vok::testing::SilentService;

namespace {

// A second connection to the private bus plays the second launch.
QDBusConnection secondLaunch() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
}

struct Received {
    explicit Received(SingleInstance& instance) {
        QObject::connect(&instance, &SingleInstance::filesOpened,
                         [this](const QStringList& paths) { files.append(paths); });
        QObject::connect(&instance, &SingleInstance::activateRequested, [this] { ++activations; });
    }
    explicit Received(FileDrop& drop) {
        QObject::connect(&drop, &FileDrop::filesOpened,
                         [this](const QStringList& paths) { files.append(paths); });
        QObject::connect(&drop, &FileDrop::activateRequested, [this] { ++activations; });
    }
    QList<QStringList> files;
    int activations = 0;
};

// One pass of the drop, waited for.
void takeInNow(FileDrop& drop) {
    int passes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&drop, &FileDrop::takenIn, [&passes] { ++passes; });
    drop.takeIn();
    EXPECT_TRUE(vok::testing::until([&] { return passes > 0; }));
    QObject::disconnect(counting);
}

TEST(SingleInstanceTest, TheSecondLaunchHandsItsFilesToTheFirstAsAbsolutePaths) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    SingleInstance first;
    Received received(first);
    ASSERT_TRUE(first.claim());

    SingleInstance second(secondLaunch());
    ASSERT_FALSE(second.claim());
    ASSERT_TRUE(second.handOver({QStringLiteral("week 12.vok"), QStringLiteral("/data/a.vok")}));

    EXPECT_EQ(received.files, (QList<QStringList>{{QDir::current().filePath("week 12.vok"),
                                                   QStringLiteral("/data/a.vok")}}));
    EXPECT_EQ(received.activations, 0);
}

TEST(SingleInstanceTest, ASecondLaunchWithoutFilesBringsTheFirstForward) {
    SingleInstance first;
    Received received(first);
    ASSERT_TRUE(first.claim());

    SingleInstance second(secondLaunch());
    ASSERT_FALSE(second.claim());
    ASSERT_TRUE(second.handOver({}));

    EXPECT_EQ(received.activations, 1);
    EXPECT_TRUE(received.files.isEmpty());
}

TEST(SingleInstanceTest, TheNameIsFreeAgainOnceTheFirstHasGone) {
    auto first = std::make_unique<SingleInstance>();
    ASSERT_TRUE(first->claim());
    first.reset();
    SingleInstance next(secondLaunch());
    EXPECT_TRUE(next.claim());
    EXPECT_FALSE(SingleInstance().claim());
}

TEST(SingleInstanceTest, TheNameIsFreeOnceTheFirstReleasesItAtQuit) {
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    first.release();
    SingleInstance next(secondLaunch());
    EXPECT_TRUE(next.claim());
    first.release(); // twice: nothing more happens
    EXPECT_FALSE(SingleInstance().claim());
}

TEST(SingleInstanceTest, AFirstThatDoesNotAnswerIsGivenUpOnAfterAShortWhile) {
    SilentService stuck(SingleInstance::serviceName, SingleInstance::objectPath);
    ASSERT_TRUE(stuck.registered);
    SingleInstance second(secondLaunch());
    ASSERT_FALSE(second.claim());
    // The real time-out, a few seconds rather than the bus's 25.
    EXPECT_FALSE(second.handOver({QStringLiteral("/data/a.vok")}));
    EXPECT_FALSE(second.handOver({}, 100));
    EXPECT_EQ(stuck.calls, 2);
}

TEST(SingleInstanceTest, WithoutASessionBusItRunsAlone) {
    SingleInstance alone(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                       QStringLiteral("nobus")));
    EXPECT_TRUE(alone.claim());
}

TEST(SingleInstanceTest, WithoutABusTheLockInTheDataFolderKeepsOneInstance) {
    QTemporaryDir data;
    const QString path = data.filePath(QStringLiteral("Vok/vok.lock"));
    // The program's name is not its executable's, as in the real one ("Vok" and "vok").
    const QString executableName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Vok"));
    {
        InstanceLock first(path);
        ASSERT_TRUE(takeInstanceLock(first));
        InstanceLock second(path);
        EXPECT_FALSE(takeInstanceLock(second));
    }
    // Let go when the first ends.
    InstanceLock next(path);
    EXPECT_TRUE(takeInstanceLock(next));
    next.unlock();

    // One that ended without letting go, as a crash does, leaves its lock to the next launch.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        InstanceLock crashed(path);
        ::_exit(takeInstanceLock(crashed) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path));
    InstanceLock afterCrash(path);
    EXPECT_TRUE(takeInstanceLock(afterCrash));

    // A folder where no lock can be made stops nothing.
    InstanceLock nowhere(QStringLiteral("/proc/vok-test/vok.lock"));
    EXPECT_TRUE(takeInstanceLock(nowhere));
    QCoreApplication::setApplicationName(executableName);
}

const char* launchName(Launch launch) {
    switch (launch) {
    case Launch::run:
        return "run";
    case Launch::handedOver:
        return "handed over";
    case Launch::notAnswered:
        return "not answered";
    case Launch::alreadyRunning:
        return "already running";
    case Launch::blocked:
        return "blocked";
    }
    return "?";
}

QDBusConnection launchBus(bool withBus, bool first) {
    if (!withBus)
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                             first ? QStringLiteral("nobus-first")
                                                   : QStringLiteral("nobus-second"));
    return first ? QDBusConnection::sessionBus() : secondLaunch();
}

TEST(SingleInstanceTest, EveryOrderOfLaunchesWithAndWithoutABusRunsOneVokAndKeepsTheFiles) {
    const QString alreadyRunning = QStringLiteral(
        "Vok is already running on these books, so this launch ends. The running Vok opens the "
        "files.");
    const QString notLeft = QStringLiteral(
        "Vok is already running on these books, so this launch ends. The files could not be "
        "passed to it (The folder /proc/vok-test/opening could not be made.): open them from "
        "the running Vok.");
    // A launch ends with the truth: a hand-over that reached the running Vok ends well (0),
    // one that did not says so and ends badly (1).
    const struct {
        const char* name;
        bool firstBus;
        bool secondBus;
        Launch second;
        QString said;
        bool noFolderForFiles = false;
    } cases[] = {
        {"bus, then bus", true, true, Launch::handedOver, QString()},
        {"bus, then none", true, false, Launch::handedOver, alreadyRunning},
        {"none, then bus", false, true, Launch::handedOver, alreadyRunning},
        {"none, then none", false, false, Launch::handedOver, alreadyRunning},
        {"none, then none, no folder for the files", false, false, Launch::alreadyRunning, notLeft,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        const QString lockPath = data.filePath(QStringLiteral("Vok/vok.lock"));
        const QString drops = c.noFolderForFiles ? QStringLiteral("/proc/vok-test/opening")
                                                 : data.filePath(QStringLiteral("Vok/opening"));

        SingleInstance first(launchBus(c.firstBus, true));
        InstanceLock firstLock(lockPath);
        ASSERT_EQ(startLaunch(first, firstLock, drops, {}, nullptr, 0), Launch::run);
        FileDrop drop(drops);
        Received overBus(first);
        Received leftInFolder(drop);
        drop.watch();

        SingleInstance second(launchBus(c.secondBus, false));
        InstanceLock secondLock(lockPath);
        QString said;
        EXPECT_STREQ(launchName(startLaunch(second, secondLock, drops,
                                            {QStringLiteral("/data/a.vok")}, &said, 0)),
                     launchName(c.second));
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(exitStatus(c.second), c.second == Launch::handedOver ? 0 : 1);
        EXPECT_FALSE(secondLock.isLocked());
        // Without files the running one comes forward.
        SingleInstance third(launchBus(c.secondBus, false));
        InstanceLock thirdLock(lockPath);
        EXPECT_NE(startLaunch(third, thirdLock, drops, {}, nullptr, 0), Launch::run);

        takeInNow(drop);
        const QList<QStringList> files = overBus.files + leftInFolder.files;
        if (c.noFolderForFiles) {
            EXPECT_TRUE(files.isEmpty());
            continue;
        }
        EXPECT_EQ(files, QList<QStringList>{{QStringLiteral("/data/a.vok")}});
        EXPECT_EQ(overBus.activations + leftInFolder.activations, 1);
        // Taken in once.
        takeInNow(drop);
        EXPECT_EQ(leftInFolder.files.size() + overBus.files.size(), 1);
        // A launch that did not run holds no name: the first still answers, or none does.
        if (c.firstBus) {
            SingleInstance later(secondLaunch());
            EXPECT_FALSE(later.claim());
        } else if (c.secondBus) {
            SingleInstance later(secondLaunch());
            EXPECT_TRUE(later.claim());
        }
    }
}

// A lock file naming another process as its holder, locked by this process as its holder's
// open file would be: as a holder that ended while the kernel still holds its files. The
// returned descriptor keeps the lock.
int holdLock(const QString& lockPath, qint64 pid, const QString& host) {
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    const int fd = ::open(QFile::encodeName(lockPath).constData(),
                          O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const QByteArray lines = QByteArray::number(pid) + "\nVok\n" + host.toUtf8() + '\n';
    if (fd < 0 || ::write(fd, lines.constData(), size_t(lines.size())) != lines.size() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        ADD_FAILURE() << "no lock file to hold";
    return fd;
}

char processState(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readLine();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state >= 2 && state < line.size() ? line.at(state) : '?';
}

TEST(SingleInstanceTest, TheLockIsHeldOnlyByALiveHolder) {
    // Every kind of holder the lock file can name, while its file stays locked (by this
    // process, standing in for the kernel that keeps an ended process's files): a live one
    // keeps the books to itself, a zombie or a process that is gone does not. A holder on
    // another computer cannot be asked, so it keeps them.
    enum class Holder { live, zombie, gone, elsewhere };
    const struct {
        const char* name;
        Holder holder;
        Launch launch;
    } cases[] = {
        {"a live Vok", Holder::live, Launch::handedOver},
        {"a zombie whose files the kernel holds", Holder::zombie, Launch::run},
        {"a process that is gone", Holder::gone, Launch::run},
        {"a Vok on another computer", Holder::elsewhere, Launch::handedOver},
    };
    const QString executableName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Vok"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        const QString lockPath = data.filePath(QStringLiteral("Vok/vok.lock"));
        pid_t child = -1;
        if (c.holder != Holder::live) {
            child = ::fork();
            ASSERT_NE(child, -1);
            if (child == 0)
                ::_exit(0);
            if (c.holder == Holder::zombie)
                ASSERT_TRUE(vok::testing::until([&] { return processState(child) == 'Z'; }));
            else
                ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        }
        const int held = holdLock(lockPath, c.holder == Holder::live ? ::getpid() : child,
                                  c.holder == Holder::elsewhere ? QStringLiteral("elsewhere")
                                                                : QSysInfo::machineHostName());

        SingleInstance launch(launchBus(false, false));
        InstanceLock lock(lockPath);
        QString said;
        EXPECT_STREQ(launchName(startLaunch(launch, lock, data.filePath(QStringLiteral("drops")),
                                            {QStringLiteral("/data/a.vok")}, &said, 0)),
                     launchName(c.launch));
        EXPECT_EQ(lock.isLocked(), c.launch == Launch::run);
        ::close(held);
        if (c.holder == Holder::zombie)
            ::waitpid(child, nullptr, 0);
    }
    QCoreApplication::setApplicationName(executableName);
}

// One way between this process and a forked launch, a record at a time. A reader never waits
// for ever on a launch that died without a word.
struct Pipe {
    struct Word {
        pid_t from = 0;
        char what = 0;
    };
    Pipe() {
        if (::pipe2(fds, O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipe";
    }
    ~Pipe() {
        closeWriting();
        ::close(fds[0]);
    }
    void send(char what) const {
        const Word word{::getpid(), what};
        if (::write(fds[1], &word, sizeof word) != sizeof word)
            ::_exit(3);
    }
    // A word with what 0 when the writers have all gone or none spoke within a minute.
    Word receive() const {
        Word word;
        pollfd wait{fds[0], POLLIN, 0};
        if (::poll(&wait, 1, 60'000) != 1 || ::read(fds[0], &word, sizeof word) != sizeof word)
            return {};
        return word;
    }
    // Every writer closing its end tells every reader at once.
    void closeWriting() {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

// A lock file left by a Vok that ended without letting go, as a killed one leaves it.
void leaveLockOfGoneVok(const QString& lockPath) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        InstanceLock killed(lockPath);
        ::_exit(takeInstanceLock(killed) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

qint64 lockHolder(const QString& lockPath) {
    qint64 pid = 0;
    return QLockFile(lockPath).getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

// Sets a file's times an hour back, as for one a launch left long ago.
void makeOld(const QString& path) {
    const timespec hourAgo{::time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Runs a launch without a bus in a process of its own, which stays (holding the lock when it
// runs) until the returned stop is closed; a launch that hangs is killed after a minute.
// `before` runs in that process first.
struct ForkedLaunch {
    // The instance is made before the fork: a connection needs the bus's thread, which the
    // forked process lacks.
    ForkedLaunch(SingleInstance& noBus, const QString& lockPath, const QString& drops,
                 const QString& saidFile, const std::function<void()>& before = {})
        : saidFile(saidFile) {
        pid = ::fork();
        if (pid == 0) {
            stop.closeWriting();
            if (before)
                before();
            InstanceLock lock(lockPath);
            QString said;
            const Launch launch =
                startLaunch(noBus, lock, drops, {QStringLiteral("/data/a.vok")}, &said, 0);
            QFile out(saidFile);
            if (out.open(QIODevice::WriteOnly))
                out.write(said.toUtf8());
            out.close();
            result.send(char('0' + int(launch)));
            stop.receive();
            ::_exit(0);
        }
        result.closeWriting();
    }
    // The launch's end, 0 when it said nothing within a minute (it was stopped).
    char outcome() {
        const char what = result.receive().what;
        if (what == 0)
            ::kill(pid, SIGKILL);
        return what;
    }
    QString said() const {
        QFile in(saidFile);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QStringLiteral("?");
    }
    ~ForkedLaunch() {
        stop.closeWriting();
        ::waitpid(pid, nullptr, 0);
    }
    QString saidFile;
    Pipe result;
    Pipe stop;
    pid_t pid = -1;
};

// In a forked launch: stops until a tracer holds it (see holdAtFirstLock).
void waitForTracer() {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0)
        ::raise(SIGSTOP);
}

// Lets a launch that waits for a tracer run up to its first flock, the one right after making
// its lock file, and holds it there: before the call or, when `returned`, once it has returned,
// as a debugger or a stop from the terminal would. False when it cannot be traced.
bool holdAtFirstLock(pid_t pid, bool returned) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        return false;
    bool entered = false;
    int signal = 0;
    while (true) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
            return false;
        signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
        if (signal != 0)
            continue; // a signal of its own, passed on
        __ptrace_syscall_info call = {};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) <= 0)
            return false;
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY && call.entry.nr == SYS_flock) {
            if (!returned)
                return true;
            entered = true;
        } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && entered) {
            return true;
        }
    }
}

// Makes a folder read-only for a forked launch, also when it runs as root: a read-only view of
// it in a mount namespace of its own, or else its mode.
void makeReadOnly(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    if (::geteuid() != 0) {
        ::chmod(name.constData(), 0555);
        return;
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        ::_exit(4);
}

// A lock file naming a holder, unlocked, as a Vok that ended left it.
void leaveLockNaming(const QString& lockPath, qint64 pid, const QString& host) {
    ::close(holdLock(lockPath, pid, host));
}

TEST(SingleInstanceTest, WhatNoLiveVokLeftAtTheLocksPlaceIsTakenOverAndNothingElse) {
    // Every kind of thing that can stand at the lock's place or at the turn to remove it
    // (<lock>.rmlock), with a lock a Vok left. Whatever no live Vok holds goes and the launch
    // runs; nothing there is waited on (a pipe) or followed (a link). What is not Vok's to
    // remove (a folder with files in it) stays, and a launch that ends without a Vok to take
    // its files says why and ends badly. A launch held up for long while making its lock
    // never runs beside another one, wherever it stalls.
    enum class Left {
        emptyOld,
        emptyJustMade,
        emptyBeingWritten,
        danglingLink,
        linkToAFile,
        emptyFolder,
        folderWithFiles,
        pipe,
        stalledBeforeLocking,
        stalledAfterLocking,
        turnFolder,
        turnDanglingLink,
        turnEmptyFile,
        turnPipe,
        otherComputer,
        otherComputerHolding,
        ownProcessId,
        readOnlyFolder,
    };
    const QString handedOver = QStringLiteral(
        "Vok is already running on these books, so this launch ends. The running Vok opens the "
        "files.");
    const QString notVoks = QStringLiteral(
        "Vok could not start: something it did not make stands where it keeps its lock, "
        "%1/Vok/vok.lock. Move it aside and open Vok again.");
    const QString readOnly = QStringLiteral(
        "Vok could not start: its data folder, %1/Vok, cannot be written, so neither the books "
        "nor its lock can be kept there. Make the folder writable and open Vok again.");
    const struct {
        const char* name;
        Left left;
        Launch launch;
        QString said = {};
        // How the launch held up ends, once it goes on.
        Launch stalled = Launch::run;
    } cases[] = {
        {"an empty lock file a launch died before writing", Left::emptyOld, Launch::run},
        // No launch writes it within its few seconds: it died doing so.
        {"an empty lock file just made, whose launch died", Left::emptyJustMade, Launch::run},
        // The launch writing it is live and keeps it.
        {"an empty lock file a live launch is writing", Left::emptyBeingWritten, Launch::handedOver,
         handedOver},
        {"a link to nowhere", Left::danglingLink, Launch::run},
        {"a link to a file of the person's", Left::linkToAFile, Launch::run},
        {"an empty folder", Left::emptyFolder, Launch::run},
        {"a folder with files in it", Left::folderWithFiles, Launch::blocked, notVoks},
        {"a named pipe", Left::pipe, Launch::run},
        {"a lock file whose launch stalled for long before locking it", Left::stalledBeforeLocking,
         Launch::run, QString(), Launch::handedOver},
        {"a lock file whose launch stalled for long after locking it", Left::stalledAfterLocking,
         Launch::handedOver, handedOver, Launch::run},
        {"a folder at the turn", Left::turnFolder, Launch::run},
        {"a link to nowhere at the turn", Left::turnDanglingLink, Launch::run},
        {"an empty turn a launch killed inside it left", Left::turnEmptyFile, Launch::run},
        {"a named pipe at the turn", Left::turnPipe, Launch::run},
        // The computer was renamed since its Vok ended.
        {"a lock naming another computer that nothing holds", Left::otherComputer, Launch::run},
        {"a lock a Vok on another computer holds", Left::otherComputerHolding, Launch::handedOver,
         QStringLiteral("Vok is already running on these books on the computer elsewhere, so this "
                        "launch ends. The running Vok opens the files.")},
        // A Vok in a sandbox of its own gets the same process id at every start.
        {"a lock naming the launch's own process id", Left::ownProcessId, Launch::run},
        {"a lock left in a read-only data folder", Left::readOnlyFolder, Launch::blocked, readOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        const QString lockPath = data.filePath(QStringLiteral("Vok/vok.lock"));
        const QString turnPath = lockPath + QStringLiteral(".rmlock");
        const QByteArray name = QFile::encodeName(lockPath);
        const QString target = data.filePath(QStringLiteral("kept.txt"));
        ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("Vok"))));
        {
            QFile kept(target);
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("the person's") > 0);
        }
        std::function<void()> before;
        switch (c.left) {
        case Left::emptyOld:
        case Left::emptyJustMade:
        case Left::emptyBeingWritten: {
            QFile left(lockPath);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            left.close();
            if (c.left == Left::emptyOld)
                makeOld(lockPath);
            break;
        }
        case Left::danglingLink:
            ASSERT_EQ(::symlink("/nonexistent/vok.lock", name.constData()), 0);
            break;
        case Left::linkToAFile:
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
            break;
        case Left::emptyFolder:
        case Left::folderWithFiles:
            ASSERT_TRUE(QDir().mkpath(lockPath));
            if (c.left == Left::folderWithFiles) {
                ASSERT_TRUE(QFile::copy(target, lockPath + QStringLiteral("/notes.txt")));
            }
            break;
        case Left::pipe:
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
            break;
        case Left::stalledBeforeLocking:
        case Left::stalledAfterLocking:
            break;
        case Left::turnFolder:
        case Left::turnDanglingLink:
        case Left::turnEmptyFile:
        case Left::turnPipe: {
            leaveLockOfGoneVok(lockPath);
            const QByteArray turn = QFile::encodeName(turnPath);
            if (c.left == Left::turnFolder)
                ASSERT_TRUE(QDir().mkdir(turnPath));
            else if (c.left == Left::turnDanglingLink)
                ASSERT_EQ(::symlink("/nonexistent/vok.lock.rmlock", turn.constData()), 0);
            else if (c.left == Left::turnEmptyFile)
                ASSERT_TRUE(QFile(turnPath).open(QIODevice::WriteOnly));
            else
                ASSERT_EQ(::mkfifo(turn.constData(), 0600), 0);
            break;
        }
        case Left::otherComputer:
            leaveLockNaming(lockPath, ::getpid(), QStringLiteral("elsewhere"));
            break;
        case Left::otherComputerHolding:
            break;
        case Left::ownProcessId:
            // As Qt writes it for this process, then left.
            before = [lockPath] {
                QLockFile made(lockPath + QStringLiteral(".made"));
                QFile copy(made.fileName());
                if (!made.tryLock(0) || !copy.open(QIODevice::ReadOnly))
                    ::_exit(4);
                const QByteArray lines = copy.readAll();
                made.unlock();
                QFile left(lockPath);
                if (!left.open(QIODevice::WriteOnly) || left.write(lines) != lines.size())
                    ::_exit(4);
            };
            break;
        case Left::readOnlyFolder: {
            leaveLockOfGoneVok(lockPath);
            const QString folder = data.filePath(QStringLiteral("Vok"));
            before = [folder] { makeReadOnly(folder); };
            break;
        }
        }
        // Held by this process, standing in for the other computer's.
        const int otherComputers = c.left == Left::otherComputerHolding
                                       ? holdLock(lockPath, ::getpid(), QStringLiteral("elsewhere"))
                                       : -1;
        const QString drops = data.filePath(QStringLiteral("Vok/opening"));
        const bool stalls =
            c.left == Left::stalledBeforeLocking || c.left == Left::stalledAfterLocking;
        SingleInstance noBus(launchBus(false, false));
        std::optional<ForkedLaunch> stalled;
        if (stalls) {
            // Over 5 s, as its file's age tells.
            stalled.emplace(noBus, lockPath, drops, data.filePath(QStringLiteral("stalled.said")),
                            waitForTracer);
            ASSERT_TRUE(holdAtFirstLock(stalled->pid, c.left == Left::stalledAfterLocking))
                << "the launch cannot be held up here";
            makeOld(lockPath);
        }
        const auto goOn = qScopeGuard([&] {
            if (stalled)
                ::ptrace(PTRACE_DETACH, stalled->pid, nullptr, 0);
        });
        std::optional<ForkedLaunch> launch;
        launch.emplace(noBus, lockPath, drops, data.filePath(QStringLiteral("said")), before);
        int writing = -1;
        if (c.left == Left::emptyBeingWritten) {
            // Locked and written as Qt does, in the file the launch found empty.
            writing = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(writing, LOCK_EX | LOCK_NB), 0);
            const QByteArray lines =
                QByteArray::number(::getpid()) + "\nVok\n" + QSysInfo::machineHostName().toUtf8();
            ASSERT_EQ(::write(writing, lines.constData(), size_t(lines.size())), lines.size());
        }
        const char outcome = launch->outcome();
        if (outcome == 0) {
            ADD_FAILURE() << "the launch hung";
            continue;
        }
        EXPECT_STREQ(launchName(Launch(outcome - '0')), launchName(c.launch));
        EXPECT_EQ(launch->said(),
                  c.said.contains(QStringLiteral("%1")) ? c.said.arg(data.path()) : c.said);
        EXPECT_EQ(exitStatus(Launch(outcome - '0')),
                  c.launch == Launch::run || c.launch == Launch::handedOver ? 0 : 1);
        if (stalls) {
            ::ptrace(PTRACE_DETACH, stalled->pid, nullptr, 0);
            const char stalledOutcome = stalled->outcome();
            ASSERT_NE(stalledOutcome, 0) << "the held-up launch hung";
            EXPECT_STREQ(launchName(Launch(stalledOutcome - '0')), launchName(c.stalled));
        }
        if (c.launch == Launch::run) {
            EXPECT_EQ(lockHolder(lockPath), qint64(launch->pid));
        } else if (c.left == Left::emptyBeingWritten) {
            EXPECT_EQ(lockHolder(lockPath), qint64(::getpid()));
        } else if (c.left == Left::stalledAfterLocking) {
            EXPECT_EQ(lockHolder(lockPath), qint64(stalled->pid));
        } else if (c.left == Left::folderWithFiles) {
            EXPECT_TRUE(QFile::exists(lockPath + QStringLiteral("/notes.txt")));
        }
        QFile kept(target);
        EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == "the person's")
            << "a link's target is left alone";
        for (const int held : {otherComputers, writing})
            if (held >= 0)
                ::close(held);
        launch.reset();
        stalled.reset();
        ::chmod(QFile::encodeName(data.filePath(QStringLiteral("Vok"))).constData(), 0700);
    }
}

TEST(SingleInstanceTest, ATakeOverWaitsWhileAnotherLaunchHasTheTurnToRemoveALeftLock) {
    // Another launch is inside the removal of a lock left behind: it holds the turn Qt's own
    // removal takes (<lock>.rmlock), has read the holder and is about to remove that file and
    // make its own lock. A take-over meanwhile must not remove the lock it makes: one of the
    // two runs, and it keeps its lock file.
    const struct {
        const char* name;
        bool zombie;
    } cases[] = {
        {"a lock left by a Vok that is gone", false},
        {"a lock whose holder is a zombie", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        const QString lockPath = data.filePath(QStringLiteral("Vok/vok.lock"));
        pid_t zombie = -1;
        int held = -1;
        if (c.zombie) {
            zombie = ::fork();
            ASSERT_NE(zombie, -1);
            if (zombie == 0)
                ::_exit(0);
            ASSERT_TRUE(vok::testing::until([&] { return processState(zombie) == 'Z'; }));
            held = holdLock(lockPath, zombie, QSysInfo::machineHostName());
        } else {
            leaveLockOfGoneVok(lockPath);
        }

        Pipe ready;
        Pipe go;
        Pipe result;
        const pid_t remover = ::fork();
        ASSERT_NE(remover, -1);
        if (remover == 0) {
            go.closeWriting();
            // As Qt's removal does: the turn, then the left file opened (and, where nothing
            // holds it, locked), then removed by name.
            QLockFile turn(lockPath + QStringLiteral(".rmlock"));
            const bool hasTurn = turn.tryLock(0);
            const int fd = ::open(QFile::encodeName(lockPath).constData(), O_WRONLY | O_CLOEXEC);
            ready.send(hasTurn && fd >= 0 && (c.zombie || ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                           ? 'y'
                           : 'n');
            go.receive();
            ::unlink(QFile::encodeName(lockPath).constData());
            ::close(fd);
            turn.unlock();
            QLockFile own(lockPath);
            own.setStaleLockTime(0);
            result.send(own.tryLock(0) ? 'r' : 'n');
            go.receive(); // runs on until the test has looked
            ::_exit(0);
        }
        EXPECT_EQ(ready.receive().what, 'y');

        InstanceLock lock(lockPath);
        const bool ran = takeInstanceLock(lock);
        go.send('g');
        const bool removerRan = result.receive().what == 'r';
        EXPECT_EQ(int(ran) + int(removerRan), 1);
        EXPECT_EQ(lockHolder(lockPath), ran ? qint64(::getpid()) : qint64(remover));

        go.closeWriting();
        ::waitpid(remover, nullptr, 0);
        if (c.zombie) {
            ::close(held);
            ::waitpid(zombie, nullptr, 0);
        }
    }
}

TEST(SingleInstanceTest, ManyLaunchesAtOnceOverALeftLockWithoutABusRunOneVok) {
    // Launches racing over what a killed Vok (or a launch, or the person) left at the lock's
    // place and at the turn to remove it, round after round: exactly one runs, and the lock
    // file names it. The launches are
    // forked once and race again every round.
    constexpr int rounds = 40;
    constexpr int launches = 8;
    QTemporaryDir data;
    const auto lockPath = [&data](int round) {
        return data.filePath(QStringLiteral("%1/Vok/vok.lock").arg(round));
    };
    leaveLockOfGoneVok(lockPath(0));
    QFile killed(lockPath(0));
    ASSERT_TRUE(killed.open(QIODevice::ReadOnly));
    const QByteArray left = killed.readAll();
    killed.close();
    ASSERT_TRUE(killed.remove());

    SingleInstance noBus(launchBus(false, false));
    std::array<Pipe, rounds> starts;
    std::array<Pipe, rounds> ends;
    Pipe results;
    std::vector<pid_t> children;
    for (int k = 0; k < launches; ++k) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            for (int round = 0; round < rounds; ++round) {
                starts[round].closeWriting();
                ends[round].closeWriting();
            }
            for (int round = 0; round < rounds; ++round) {
                starts[round].receive(); // all set off together
                InstanceLock lock(lockPath(round));
                const Launch launch =
                    startLaunch(noBus, lock, data.filePath(QString::number(round)), {}, nullptr, 0);
                results.send(launch == Launch::run ? 'r' : 'n');
                ends[round].receive(); // the one that runs holds its lock until looked at
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        QDir().mkpath(QFileInfo(lockPath(round)).absolutePath());
        const QByteArray name = QFile::encodeName(lockPath(round));
        switch (round % 6) {
        case 0:
        case 1:
        case 5: {
            QFile stale(lockPath(round));
            // A killed Vok's lock, one a launch died before writing, or one whose computer was
            // renamed since.
            const QByteArray lines = round % 6 == 0   ? left
                                     : round % 6 == 1 ? QByteArray()
                                                      : QByteArray("4242\nvok\nelsewhere\n");
            EXPECT_TRUE(stale.open(QIODevice::WriteOnly) && stale.write(lines) == lines.size());
            stale.close();
            makeOld(lockPath(round));
            break;
        }
        case 2:
            EXPECT_EQ(::symlink("/nonexistent/vok.lock", name.constData()), 0);
            break;
        case 3:
            EXPECT_TRUE(QDir().mkdir(lockPath(round)));
            break;
        case 4:
            EXPECT_EQ(::mkfifo(name.constData(), 0600), 0);
            break;
        }
        // And what a crash left at the turn to remove it, in every mix with the above.
        const QString turnPath = lockPath(round) + QStringLiteral(".rmlock");
        const QByteArray turn = QFile::encodeName(turnPath);
        switch (round % 5) {
        case 0:
            break;
        case 1:
            EXPECT_TRUE(QFile(turnPath).open(QIODevice::WriteOnly));
            break;
        case 2:
            EXPECT_EQ(::symlink("/nonexistent/vok.lock.rmlock", turn.constData()), 0);
            break;
        case 3:
            EXPECT_EQ(::mkfifo(turn.constData(), 0600), 0);
            break;
        case 4:
            EXPECT_TRUE(QDir().mkdir(turnPath));
            break;
        }
        starts[round].closeWriting();
        std::vector<pid_t> ran;
        for (int k = 0; k < launches; ++k) {
            const Pipe::Word word = results.receive();
            EXPECT_NE(word.what, 0) << "a launch ended without a word";
            if (word.what == 'r')
                ran.push_back(word.from);
        }
        EXPECT_EQ(ran.size(), 1u);
        if (ran.size() == 1) {
            EXPECT_EQ(lockHolder(lockPath(round)), qint64(ran[0]));
        }
        ends[round].closeWriting();
    }
    for (const pid_t child : children)
        EXPECT_EQ(::waitpid(child, nullptr, 0), child);
}

TEST(SingleInstanceTest, NothingInTheOpeningFolderIsReadOnThisThreadOrThroughALink) {
    // Every kind of thing that can lie in the folder under a launch's name, beside what a
    // launch left: only a small regular file is read; the rest is never opened through a link,
    // never waited on, and goes unread (a folder stays).
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("opening"));
    ASSERT_FALSE(FileDrop::leave(folder, {QStringLiteral("/data/left.vok")}));
    const QDir drops(folder);
    // What another launch left, outside the folder: a link to it must not pass it on.
    ASSERT_FALSE(FileDrop::leave(data.filePath(QStringLiteral("elsewhere")),
                                 {QStringLiteral("/data/linked.vok")}));
    const QString elsewhere =
        QDir(data.filePath(QStringLiteral("elsewhere"))).entryInfoList(QDir::Files)[0].filePath();
    ASSERT_EQ(::symlink(elsewhere.toUtf8().constData(),
                        drops.filePath(QStringLiteral("0-link.open")).toUtf8().constData()),
              0);
    // A link to a gibibyte, and a gibibyte itself (sparse: it takes no room).
    const QString huge = data.filePath(QStringLiteral("huge"));
    for (const QString& path : {huge, drops.filePath(QStringLiteral("2-huge.open"))}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(1) << 30));
    }
    ASSERT_EQ(::symlink(huge.toUtf8().constData(),
                        drops.filePath(QStringLiteral("1-huge-link.open")).toUtf8().constData()),
              0);
    // Just over what a launch leaves.
    {
        QFile file(drops.filePath(QStringLiteral("3-large.open")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(QByteArray(FileDrop::mostBytes + 1, '/')) > 0);
    }
    // A named pipe nobody writes to: a blocking open would wait for ever.
    ASSERT_EQ(::mkfifo(drops.filePath(QStringLiteral("4-pipe.open")).toUtf8().constData(), 0600),
              0);
    ASSERT_TRUE(drops.mkdir(QStringLiteral("5-folder.open")));

    // The reading waits for a free thread: until then, this one has read nothing.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore busy;
    pool.start([&busy] { busy.acquire(); });
    FileDrop drop(folder, nullptr, &pool);
    Received received(drop);
    int passes = 0;
    QObject::connect(&drop, &FileDrop::takenIn, [&passes] { ++passes; });
    drop.takeIn();
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(received.files.isEmpty());
    EXPECT_EQ(drops.entryList({QStringLiteral("*.open")}, QDir::Files | QDir::System).size(), 6);
    busy.release();
    ASSERT_TRUE(vok::testing::until([&] { return passes == 1; }));

    EXPECT_EQ(received.files, QList<QStringList>{{QStringLiteral("/data/left.vok")}});
    EXPECT_EQ(received.activations, 0);
    EXPECT_EQ(drops.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("5-folder.open")});
    EXPECT_TRUE(QFile::exists(elsewhere)) << "a link's target is left alone";
    EXPECT_TRUE(QFile::exists(huge));
}

TEST(SingleInstanceTest, ALaunchWithManyFilesLeavesThemInSmallFilesInTheirOrder) {
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("opening"));
    QStringList paths;
    for (int i = 0; i < 300; ++i)
        paths.append(QStringLiteral("/data/%1/").arg(i) + QString(60, u'x') +
                     QStringLiteral(".vok"));
    ASSERT_FALSE(FileDrop::leave(folder, paths));
    const QFileInfoList left = QDir(folder).entryInfoList(QDir::Files);
    EXPECT_GT(left.size(), 1);
    for (const QFileInfo& file : left)
        EXPECT_LE(file.size(), FileDrop::mostBytes);
    FileDrop drop(folder);
    Received received(drop);
    takeInNow(drop);
    QStringList taken;
    for (const QStringList& files : received.files)
        taken += files;
    EXPECT_EQ(taken, paths);
}

// A launch of its own: this test program started again with the lock, the drop folder and
// whether it has the session bus in its environment. It says how the launch went in a line
// "launch: <how>" and, when it runs, takes hand-overs on the bus and from the folder until its
// standard input closes.
TEST(SingleInstanceTest, DISABLED_ALaunchOfItsOwn) {
    const QString lockPath = qEnvironmentVariable("VOK_TEST_LOCK");
    ASSERT_FALSE(lockPath.isEmpty());
    const QString drops = qEnvironmentVariable("VOK_TEST_DROPS");
    SingleInstance instance(qEnvironmentVariableIsSet("VOK_TEST_NO_BUS")
                                ? launchBus(false, false)
                                : QDBusConnection::sessionBus());
    InstanceLock lock(lockPath);
    const Launch launch =
        startLaunch(instance, lock, drops, {QStringLiteral("/data/raced.vok")}, nullptr);
    std::printf("launch: %s\n", launchName(launch));
    std::fflush(stdout);
    if (launch != Launch::run)
        return;
    FileDrop drop(drops);
    drop.watch();
    bool open = true;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&open, &input] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            open = false;
        }
    });
    while (open)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 200);
}

// The launch above, started; whether it has the bus is for the caller to say.
std::unique_ptr<QProcess> startOwnLaunch(const QString& lockPath, const QString& drops,
                                         bool withBus) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VOK_TEST_LOCK"), lockPath);
    environment.insert(QStringLiteral("VOK_TEST_DROPS"), drops);
    if (!withBus)
        environment.insert(QStringLiteral("VOK_TEST_NO_BUS"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=SingleInstanceTest.DISABLED_ALaunchOfItsOwn")});
    return process;
}

// How the launch went, from its "launch:" line; empty when it said nothing within a minute.
QString ownLaunchOutcome(QProcess& process) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60'000) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("launch: ")))
                return line.mid(8);
        }
        if (process.state() == QProcess::NotRunning && !process.canReadLine())
            return {};
        process.waitForReadyRead(200);
    }
    return {};
}

void endOwnLaunch(QProcess& process) {
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000))
        process.kill();
}

TEST(SingleInstanceTest, LaunchesRacingWithAndWithoutABusNeverSayNoVokAnswersWhileOneDoes) {
    QTemporaryDir data;
    const QString lockPath = data.filePath(QStringLiteral("Vok/vok.lock"));
    const QString drops = data.filePath(QStringLiteral("Vok/opening"));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    {
        // A Vok runs without the bus; a launch with the bus owns the name while it waits for
        // that Vok's lock, and does not answer meanwhile. A third launch hands its files on.
        auto running = startOwnLaunch(lockPath, drops, false);
        ASSERT_EQ(ownLaunchOutcome(*running), QStringLiteral("run"));
        auto deciding = startOwnLaunch(lockPath, drops, true);
        ASSERT_TRUE(vok::testing::until(
            [&] { return bus->isServiceRegistered(SingleInstance::serviceName).value(); }));
        auto third = startOwnLaunch(lockPath, drops, true);
        EXPECT_EQ(ownLaunchOutcome(*third), QStringLiteral("handed over"));
        EXPECT_EQ(ownLaunchOutcome(*deciding), QStringLiteral("handed over"));
        for (QProcess* process : {third.get(), deciding.get(), running.get()})
            endOwnLaunch(*process);
    }
    // Launches at once, with and without the bus in every mix: one runs, and every other hands
    // its files over.
    std::mt19937 random(58);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<QProcess>> launches;
        for (int k = 0; k < 6; ++k)
            launches.push_back(startOwnLaunch(lockPath, drops, random() % 2 == 0));
        int ran = 0;
        for (auto& launch : launches) {
            const QString outcome = ownLaunchOutcome(*launch);
            EXPECT_TRUE(outcome == QStringLiteral("run") ||
                        outcome == QStringLiteral("handed over"))
                << outcome.toStdString();
            ran += outcome == QStringLiteral("run");
        }
        EXPECT_EQ(ran, 1);
        for (auto& launch : launches)
            endOwnLaunch(*launch);
    }
}

} // namespace
