#include "app/desktop/SingleInstance.h"
#include "BusWait.h"

#include <QDBusConnection>
#include <QDir>
#include <gmock/gmock.h>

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

} // namespace
