// Quit while the studio folder's share hangs: the program ends within a few seconds and gives
// its bus name and its instance lock back. The program (its model, bus name and end) runs as a
// child process: this test program again, running only the child's part.
#include "BusWait.h"
#include "app/desktop/ProcessEnd.h"
#include "app/desktop/SingleInstance.h"
#include "app/model/AppModel.h"

#include "AdministrationRegistry.h"

#include "app/desktop/InstanceLock.h"
#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <gmock/gmock.h>

#include <cerrno>
#include <unistd.h>

using namespace vok;
using namespace vok::testing;

namespace {

constexpr const char* kChildFolder = "VOK_QUIT_CHILD_FOLDER";
// The two ends of a pipe the child inherits: what keeps its files open reads until the test
// closes the writing end.
constexpr const char* kKeeperPipe = "VOK_QUIT_KEEPER_PIPE";

bool nameTaken() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        SingleInstance::serviceName);
}

// The child: studio books whose share never answers, a session running, then Quit.
TEST(QuitChild, RunsOnAHungShareUntilItQuits) {
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as the child of QuitTest only";
    const Administration studio{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};
    auto defaults = std::make_shared<Defaults>(folder + QStringLiteral("/settings.json"));
    AdministrationRegistry::saveAdministrations(
        {Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")}, studio},
        *defaults);
    AdministrationRegistry::setCurrentAdministration(studio.id, *defaults);
    AdministrationRegistry::completeSetup(*defaults);
    const QString share = folder + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(share));
    {
        AppSettings settings(studio.id, defaults);
        settings.setSharedFolderPath(share);
        settings.setSharedSyncEnabled(true);
        settings.setAutoUploadEnabled(true);
    }

    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    InstanceLock lock(folder + QStringLiteral("/data/vok.lock"));
    ASSERT_TRUE(takeInstanceLock(lock));
    // The kernel keeps an ended process's files open while one of its reads of a hung share
    // never returns: here a child that has copies of them all does, until the test is done.
    const QStringList pipe = qEnvironmentVariable(kKeeperPipe).split(u' ');
    ASSERT_EQ(pipe.size(), 2);
    const pid_t keeper = ::fork();
    ASSERT_NE(keeper, -1);
    if (keeper == 0) {
        ::close(pipe[1].toInt());
        char byte = 0;
        while (::read(pipe[0].toInt(), &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    AppModel model(defaults, Desktop{}, folder + QStringLiteral("/data"));
    // The share hangs from the start: nothing on its queue ever ends.
    auto never = std::make_shared<QSemaphore>();
    auto hang = [never] { never->acquire(); };
    QCoro::Task<> held = model.studioQueue(share)->run(hang);
    QCoro::Task<> starting = model.bootstrap();
    QTimer::singleShot(500, &model, [&model] {
        QCoro::Task<> stopping = model.stop();
        Q_UNUSED(stopping);
        QCoreApplication::quit();
    });
    const int result = QApplication::exec();
    // What the program does after its event loop: the name first, then the end.
    instance.release();
    endProcess(result, &lock);
}

TEST(QuitTest, QuitEndsSoonWhileTheShareHangsAndGivesTheBusNameAndTheLockBack) {
    ASSERT_FALSE(nameTaken());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int keeperPipe[2] = {-1, -1};
    ASSERT_EQ(::pipe(keeperPipe), 0);
    const auto letKeeperGo = qScopeGuard([&] {
        ::close(keeperPipe[0]);
        ::close(keeperPipe[1]);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolder), folder.path());
    environment.insert(QString::fromLatin1(kKeeperPipe),
                       QStringLiteral("%1 %2").arg(keeperPipe[0]).arg(keeperPipe[1]));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QuitChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(until([] { return nameTaken(); })) << "the child never took the name";

    // A hang shows as a child still running long after its Quit.
    const bool ended = child.waitForFinished(20'000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the child did not end after Quit";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_FALSE(nameTaken());
    // Let go of once the local work was saved, though its file is still held open: the next
    // launch runs.
    const QString lockPath = folder.filePath(QStringLiteral("data/vok.lock"));
    EXPECT_FALSE(QFile::exists(lockPath));
    InstanceLock next(lockPath);
    EXPECT_TRUE(takeInstanceLock(next));
}

} // namespace
