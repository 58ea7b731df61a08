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
#include <poll.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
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
        QLockFile first(path);
        ASSERT_TRUE(takeInstanceLock(first));
        QLockFile second(path);
        EXPECT_FALSE(takeInstanceLock(second));
    }
    // Let go when the first ends.
    QLockFile next(path);
    EXPECT_TRUE(takeInstanceLock(next));
    next.unlock();

    // One that ended without letting go, as a crash does, leaves its lock to the next launch.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        QLockFile crashed(path);
        ::_exit(takeInstanceLock(crashed) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path));
    QLockFile afterCrash(path);
    EXPECT_TRUE(takeInstanceLock(afterCrash));

    // A folder where no lock can be made stops nothing.
    QLockFile nowhere(QStringLiteral("/proc/vok-test/vok.lock"));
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
        QLockFile firstLock(lockPath);
        ASSERT_EQ(startLaunch(first, firstLock, drops, {}, nullptr, 0), Launch::run);
        FileDrop drop(drops);
        Received overBus(first);
        Received leftInFolder(drop);
        drop.watch();

        SingleInstance second(launchBus(c.secondBus, false));
        QLockFile secondLock(lockPath);
        QString said;
        EXPECT_STREQ(launchName(startLaunch(second, secondLock, drops,
                                            {QStringLiteral("/data/a.vok")}, &said, 0)),
                     launchName(c.second));
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(exitStatus(c.second), c.second == Launch::handedOver ? 0 : 1);
        EXPECT_FALSE(secondLock.isLocked());
        // Without files the running one comes forward.
        SingleInstance third(launchBus(c.secondBus, false));
        QLockFile thirdLock(lockPath);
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
        QLockFile lock(lockPath);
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
        QLockFile killed(lockPath);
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
struct ForkedLaunch {
    // The instance is made before the fork: a connection needs the bus's thread, which the
    // forked process lacks.
    ForkedLaunch(SingleInstance& noBus, const QString& lockPath, const QString& drops) {
        pid = ::fork();
        if (pid == 0) {
            stop.closeWriting();
            QLockFile lock(lockPath);
            QString said;
            const Launch launch =
                startLaunch(noBus, lock, drops, {QStringLiteral("/data/a.vok")}, &said, 0);
            QFile out(drops + QStringLiteral(".said"));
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
    ~ForkedLaunch() {
        stop.closeWriting();
        ::waitpid(pid, nullptr, 0);
    }
    Pipe result;
    Pipe stop;
    pid_t pid = -1;
};

TEST(SingleInstanceTest, WhatNoLiveVokLeftAtTheLocksPlaceIsTakenOverAndNothingElse) {
    // Every kind of thing that can stand at the lock's place. Whatever no live Vok left goes
    // and the launch runs; nothing there is waited on (a pipe) or followed (a link). What is
    // not Vok's to remove (a folder with files in it) stays, and the launch ends saying why.
    enum class Left {
        emptyOld,
        emptyJustMade,
        emptyBeingWritten,
        danglingLink,
        linkToAFile,
        emptyFolder,
        folderWithFiles,
        pipe,
    };
    const struct {
        const char* name;
        Left left;
        Launch launch;
    } cases[] = {
        {"an empty lock file a launch died before writing", Left::emptyOld, Launch::run},
        // No launch writes it within its few seconds: it died doing so.
        {"an empty lock file just made, whose launch died", Left::emptyJustMade, Launch::run},
        // The launch writing it is live and keeps it.
        {"an empty lock file a live launch is writing", Left::emptyBeingWritten,
         Launch::handedOver},
        {"a link to nowhere", Left::danglingLink, Launch::run},
        {"a link to a file of the person's", Left::linkToAFile, Launch::run},
        {"an empty folder", Left::emptyFolder, Launch::run},
        {"a folder with files in it", Left::folderWithFiles, Launch::blocked},
        {"a named pipe", Left::pipe, Launch::run},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        const QString lockPath = data.filePath(QStringLiteral("Vok/vok.lock"));
        const QByteArray name = QFile::encodeName(lockPath);
        const QString target = data.filePath(QStringLiteral("kept.txt"));
        ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("Vok"))));
        {
            QFile kept(target);
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("the person's") > 0);
        }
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
        }
        const QString drops = data.filePath(QStringLiteral("Vok/opening"));
        SingleInstance noBus(launchBus(false, false));
        ForkedLaunch launch(noBus, lockPath, drops);
        int writing = -1;
        if (c.left == Left::emptyBeingWritten) {
            // Written as Qt writes it, in the file the launch found empty.
            writing = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
            const QByteArray lines =
                QByteArray::number(::getpid()) + "\nVok\n" + QSysInfo::machineHostName().toUtf8();
            ASSERT_EQ(::write(writing, lines.constData(), size_t(lines.size())), lines.size());
            ASSERT_EQ(::flock(writing, LOCK_EX | LOCK_NB), 0);
        }
        const char outcome = launch.outcome();
        ASSERT_NE(outcome, 0) << "the launch hung";
        EXPECT_STREQ(launchName(Launch(outcome - '0')), launchName(c.launch));
        if (c.launch == Launch::run) {
            EXPECT_EQ(lockHolder(lockPath), qint64(launch.pid));
        } else if (c.left == Left::emptyBeingWritten) {
            EXPECT_EQ(lockHolder(lockPath), qint64(::getpid()));
        } else {
            QFile said(drops + QStringLiteral(".said"));
            ASSERT_TRUE(said.open(QIODevice::ReadOnly));
            EXPECT_EQ(said.readAll(), QStringLiteral("Vok could not start: something it did "
                                                     "not make stands where it keeps its lock, "
                                                     "%1. Move it aside and open Vok again.")
                                          .arg(lockPath)
                                          .toUtf8());
            EXPECT_TRUE(QFile::exists(lockPath + QStringLiteral("/notes.txt")));
            EXPECT_EQ(exitStatus(c.launch), 1);
        }
        QFile kept(target);
        EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == "the person's")
            << "a link's target is left alone";
        if (writing >= 0)
            ::close(writing);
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

        QLockFile lock(lockPath);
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
    // place, round after round: exactly one runs, and the lock file names it. The launches are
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
                QLockFile lock(lockPath(round));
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
        switch (round % 5) {
        case 0:
        case 1: {
            QFile stale(lockPath(round));
            // A killed Vok's lock, or one a launch died before writing.
            const QByteArray lines = round % 5 == 0 ? left : QByteArray();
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
    QLockFile lock(lockPath);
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
