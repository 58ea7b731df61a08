// Launches that race for the launch lock over what was left at its place: exactly one runs,
// also beside a remover of an older Vok that takes the same turn.
#include "BusWait.h"
#include "Launches.h"
#include "LockPlaces.h"
#include "app/desktop/InstanceLock.h"
#include "app/desktop/SingleInstance.h"
#include "common/Printers.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <array>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vok;
using vok::testing::holdLock;
using vok::testing::launchBus;
using vok::testing::leaveLockOfGoneVok;
using vok::testing::lockHolder;
using vok::testing::makeOld;
using vok::testing::Pipe;
using vok::testing::processState;

namespace {

TEST(InstanceLockTest, ATakeOverWaitsWhileAnotherLaunchHasTheTurnToRemoveALeftLock) {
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

TEST(InstanceLockTest, ManyLaunchesAtOnceOverALeftLockWithoutABusRunOneVok) {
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

} // namespace
