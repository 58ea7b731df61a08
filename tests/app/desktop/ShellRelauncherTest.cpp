/*
 * Uses a real sleep process as the old program to check that ShellRelauncher leaves the new
 * executable alone while the process it was given lives, and starts it after that process has
 * ended.
 */
#include "app/desktop/ShellRelauncher.h"

#include "BusWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vok {
namespace {

TEST(ShellRelauncherTest, StartsTheExecutableOnlyOnceTheProcessHasEnded) {
    QTemporaryDir root;
    const QString marker = root.filePath(QStringLiteral("started"));
    // The space in the name makes the test fail if the path gets split into words on its way to
    // being run.
    const QString executable = root.filePath(QStringLiteral("new vok"));
    QFile script(executable);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess old;
    old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(old.waitForStarted());
    ShellRelauncher relauncher(old.processId());
    ASSERT_TRUE(relauncher.relaunchAfterExit(executable));

    // Several polls go by while the old process lives.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1000 && !QFileInfo::exists(marker))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(QFileInfo::exists(marker));
    old.kill();
    // Reaps the killed child: until then it is a zombie that still holds its process id.
    old.waitForFinished();
    EXPECT_TRUE(testing::until([&] { return QFileInfo::exists(marker); }));
}

} // namespace
} // namespace vok
