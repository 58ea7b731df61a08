#include "app/desktop/SingleInstance.h"
#include "BusWait.h"
#include "Launches.h"
#include "app/desktop/FileDrop.h"
#include "common/Printers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gmock/gmock.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace vok;
using vok::testing::launchBus;
using vok::testing::launchName;
using vok::testing::secondLaunch;
using vok::testing::SilentService;

namespace {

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
