#include "app/desktop/SingleInstance.h"
#include "BusWait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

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
    QList<QStringList> files;
    int activations = 0;
};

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

} // namespace
