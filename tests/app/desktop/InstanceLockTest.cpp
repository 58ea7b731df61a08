// The launch lock in the data folder: one Vok on the same books with or without a bus, and
// whatever no live Vok left at the lock's place (or at the turn to remove it) taken over,
// wherever a launch stalls.
#include "app/desktop/InstanceLock.h"
#include "BusWait.h"
#include "Launches.h"
#include "LockPlaces.h"
#include "app/desktop/SingleInstance.h"
#include "common/Printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <array>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vok;
using vok::testing::holdLock;
using vok::testing::launchBus;
using vok::testing::launchName;
using vok::testing::leaveLockOfGoneVok;
using vok::testing::lockHolder;
using vok::testing::makeOld;
using vok::testing::Pipe;
using vok::testing::processState;

namespace {

TEST(InstanceLockTest, WithoutABusTheLockInTheDataFolderKeepsOneInstance) {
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
    ASSERT_NO_FATAL_FAILURE(leaveLockOfGoneVok(path));
    ASSERT_TRUE(QFile::exists(path));
    InstanceLock afterCrash(path);
    EXPECT_TRUE(takeInstanceLock(afterCrash));

    // A folder where no lock can be made stops nothing.
    InstanceLock nowhere(QStringLiteral("/proc/vok-test/vok.lock"));
    EXPECT_TRUE(takeInstanceLock(nowhere));
    QCoreApplication::setApplicationName(executableName);
}

TEST(InstanceLockTest, TheLockIsHeldOnlyByALiveHolder) {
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

// In a forked launch: stops until a tracer holds it (see holdAtFirstCall).
void waitForTracer() {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0)
        ::raise(SIGSTOP);
}

// Lets a launch that waits for a tracer run up to its first call of `number` (its first flock
// is the one right after making its lock file), and holds it there: before the call or, when
// `returned`, once it has returned, as a debugger or a stop from the terminal would. False
// when it cannot be traced.
bool holdAtFirstCall(pid_t pid, long number, bool returned) {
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
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY && call.entry.nr == __u64(number)) {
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

TEST(InstanceLockTest, WhatNoLiveVokLeftAtTheLocksPlaceIsTakenOverAndNothingElse) {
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
        emptyKeptChanging,
        turnFolder,
        turnDanglingLink,
        turnEmptyFile,
        turnPipe,
        turnFolderReplaced,
        turnPipeBeingRemoved,
        turnHeld,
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
    const QString keptChanging = QStringLiteral(
        "Vok could not start: something keeps changing its lock, %1/Vok/vok.lock, which stays "
        "empty, so no start of Vok is making it. Stop what changes the file, or move it aside, "
        "and open Vok again.");
    const QString stuckTurn = QStringLiteral(
        "Vok could not start: another start of Vok stopped halfway while taking over its lock, "
        "%1/Vok/vok.lock. End that one (it may be paused in a terminal) and open Vok again.");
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
        // Its time keeps changing, so it never grows old: the wait for it ends.
        {"an empty lock file that stays young past the wait for it", Left::emptyKeptChanging,
         Launch::blocked, keptChanging},
        {"a folder at the turn", Left::turnFolder, Launch::run},
        {"a link to nowhere at the turn", Left::turnDanglingLink, Launch::run},
        {"an empty turn a launch killed inside it left", Left::turnEmptyFile, Launch::run},
        {"a named pipe at the turn", Left::turnPipe, Launch::run},
        // The launch held up at the folder's removal finds another launch's file there, which
        // may well have the folder's number: it goes on as for that file, and runs.
        {"a folder at the turn that another launch replaced as it was removed",
         Left::turnFolderReplaced, Launch::handedOver, handedOver, Launch::run},
        // Proven and about to be removed by a launch stopped there: no other launch acts on
        // it meanwhile, or the stopped one would remove its turn made in its place.
        {"a named pipe at the turn that a launch stopped as it removed it",
         Left::turnPipeBeingRemoved, Launch::blocked, stuckTurn, Launch::run},
        // No Vok runs to take the files: the launch says why rather than "already running".
        {"a turn a launch stopped inside it holds", Left::turnHeld, Launch::blocked, stuckTurn},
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
        int turnHolder = -1;
        switch (c.left) {
        case Left::emptyOld:
        case Left::emptyJustMade:
        case Left::emptyBeingWritten:
        case Left::emptyKeptChanging: {
            QFile left(lockPath);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            left.close();
            if (c.left == Left::emptyOld)
                makeOld(lockPath);
            if (c.left == Left::emptyKeptChanging)
                before = [] { replaceLockBeingMadeWait(std::chrono::milliseconds(0)); };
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
        case Left::turnFolderReplaced:
        case Left::turnPipeBeingRemoved:
        case Left::turnDanglingLink:
        case Left::turnEmptyFile:
        case Left::turnPipe: {
            leaveLockOfGoneVok(lockPath);
            const QByteArray turn = QFile::encodeName(turnPath);
            if (c.left == Left::turnFolder || c.left == Left::turnFolderReplaced)
                ASSERT_TRUE(QDir().mkdir(turnPath));
            else if (c.left == Left::turnDanglingLink)
                ASSERT_EQ(::symlink("/nonexistent/vok.lock.rmlock", turn.constData()), 0);
            else if (c.left == Left::turnEmptyFile)
                ASSERT_TRUE(QFile(turnPath).open(QIODevice::WriteOnly));
            else
                ASSERT_EQ(::mkfifo(turn.constData(), 0600), 0);
            break;
        }
        case Left::turnHeld:
            // Held here, standing in for the stopped launch.
            leaveLockOfGoneVok(lockPath);
            turnHolder = ::open(QFile::encodeName(turnPath).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(turnHolder, 0);
            ASSERT_EQ(::flock(turnHolder, LOCK_EX | LOCK_NB), 0);
            break;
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
        const bool replaced = c.left == Left::turnFolderReplaced;
        const bool stalls = c.left == Left::stalledBeforeLocking ||
                            c.left == Left::stalledAfterLocking || replaced ||
                            c.left == Left::turnPipeBeingRemoved;
        SingleInstance noBus(launchBus(false, false));
        std::optional<ForkedLaunch> stalled;
        char stalledOutcome = 0;
        if (stalls) {
            stalled.emplace(noBus, lockPath, drops, data.filePath(QStringLiteral("stalled.said")),
                            waitForTracer);
            const long call = replaced                               ? SYS_rmdir
                              : c.left == Left::turnPipeBeingRemoved ? SYS_unlink
                                                                     : SYS_flock;
            ASSERT_TRUE(holdAtFirstCall(stalled->pid, call, c.left == Left::stalledAfterLocking))
                << "the launch cannot be held up here";
        }
        const auto goOn = qScopeGuard([&] {
            if (stalled)
                ::ptrace(PTRACE_DETACH, stalled->pid, nullptr, 0);
        });
        if (replaced) {
            // Between its look at the folder and its removal: another launch removed the
            // folder, made its own turn there and was killed in it.
            ASSERT_TRUE(QDir().rmdir(turnPath));
            ASSERT_TRUE(QFile(turnPath).open(QIODevice::WriteOnly));
            makeOld(turnPath);
            ::ptrace(PTRACE_DETACH, stalled->pid, nullptr, 0);
            stalledOutcome = stalled->outcome();
            ASSERT_NE(stalledOutcome, 0) << "the held-up launch hung";
        } else if (c.left == Left::stalledBeforeLocking || c.left == Left::stalledAfterLocking) {
            // Over 5 s, as its file's age tells.
            makeOld(lockPath);
        }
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
            if (!replaced) {
                ::ptrace(PTRACE_DETACH, stalled->pid, nullptr, 0);
                stalledOutcome = stalled->outcome();
                ASSERT_NE(stalledOutcome, 0) << "the held-up launch hung";
            }
            EXPECT_STREQ(launchName(Launch(stalledOutcome - '0')), launchName(c.stalled));
            if (replaced) {
                EXPECT_EQ(stalled->said(), QString());
            }
        }
        if (c.launch == Launch::run) {
            EXPECT_EQ(lockHolder(lockPath), qint64(launch->pid));
        } else if (c.left == Left::emptyBeingWritten) {
            EXPECT_EQ(lockHolder(lockPath), qint64(::getpid()));
        } else if (c.left == Left::stalledAfterLocking || replaced ||
                   c.left == Left::turnPipeBeingRemoved) {
            EXPECT_EQ(lockHolder(lockPath), qint64(stalled->pid));
        } else if (c.left == Left::folderWithFiles) {
            EXPECT_TRUE(QFile::exists(lockPath + QStringLiteral("/notes.txt")));
        }
        QFile kept(target);
        EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == "the person's")
            << "a link's target is left alone";
        for (const int held : {otherComputers, writing, turnHolder})
            if (held >= 0)
                ::close(held);
        launch.reset();
        stalled.reset();
        ::chmod(QFile::encodeName(data.filePath(QStringLiteral("Vok"))).constData(), 0700);
    }
}

} // namespace
