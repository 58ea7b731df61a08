#include "BusWait.h"
#include "Settle.h"
#include "app/desktop/LinuxWorkspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace vok;
using vok::testing::settle;

namespace {

// A second connection to the private bus plays the desktop's side.
QDBusConnection desktopSide() {
    // Qt keeps connections by name, so asking again for this one returns the same connection until
    // it is disconnected. A test that uses it therefore ends with disconnectFromBus, which also
    // gives up the service names it claimed.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
}

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        // Appended, not assigned, so a second call would show as an extra element.
        shown += uris;
    }
};

// Counts logind's word that the computer goes to sleep, heard on the connection the
// workspace listens on. One sender's signals reach a connection in the order sent and its
// listeners hear each in turn, so once one sent after others is heard here, the workspace has
// heard those too.
class SleepsHeard : public QObject {
    Q_OBJECT
public:
    SleepsHeard() {
        listening = QDBusConnection::sessionBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(hear(QDBusMessage)));
    }
    bool listening = false;
    int sleeps = 0;
public Q_SLOTS:
    // A wake carries false and adds 0, a sleep carries true and adds 1. A message without
    // arguments also counts as 0.
    void hear(const QDBusMessage& message) { sleeps += message.arguments().value(0).toBool(); }
};

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        // The file is closed, and so written out, when this goes out of scope, before a test
        // builds its workspace.
        QFile table(mountInfo);
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    }

    // Both buses are the session bus, so a test can claim logind's name without a system bus. The
    // gio path leads nowhere, which leaves the callback as the way to mount a drive unless a test
    // sets another program.
    LinuxWorkspace::Options options() {
        return {.mountInfoPath = mountInfo,
                .gvfsFolder = dir.filePath(QStringLiteral("gvfs")),
                .sessionBus = QDBusConnection::sessionBus(),
                .systemBus = QDBusConnection::sessionBus(),
                .openWithDesktop =
                    [this](const QUrl& url) {
                        handedToDesktop.push_back(url);
                        return true;
                    },
                .gioProgram = QStringLiteral("/nonexistent/gio")};
    }

    void writeMounts(const QByteArray& lines) {
        QFile table(mountInfo);
        // A failed assertion here ends only this helper, not the test that called it.
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write(lines);
    }

    QTemporaryDir dir;
    // Built from dir, so it has to stay declared after it.
    QString mountInfo = dir.filePath(QStringLiteral("mountinfo"));
    std::vector<QUrl> handedToDesktop;
};

TEST_F(WorkspaceTest, RevealAsksTheFileManagerToShowTheFile) {
    QDBusConnection desktop = desktopSide();
    FakeFileManager manager;
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));

    LinuxWorkspace workspace(options());
    workspace.reveal(QStringLiteral("/home/ann/Hours 2026.vok"));
    // The slot runs from this thread's event loop, so nothing can have been shown when reveal
    // returns.
    ASSERT_TRUE(settle([&] { return !manager.shown.isEmpty(); }));
    // The space in the name arrives as a space, not as %20.
    EXPECT_THAT(manager.shown,
                ::testing::ElementsAre(QStringLiteral("file:///home/ann/Hours 2026.vok")));
    EXPECT_TRUE(handedToDesktop.empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

TEST_F(WorkspaceTest, WithoutAFileManagerTheFolderIsOpened) {
    LinuxWorkspace workspace(options());
    workspace.reveal(QStringLiteral("/home/ann/Hours.vok"));
    ASSERT_TRUE(settle([&] { return !handedToDesktop.empty(); }));
    // The folder that holds the file is opened, not the file itself.
    EXPECT_EQ(handedToDesktop.front(), QUrl::fromLocalFile(QStringLiteral("/home/ann")));
}

TEST_F(WorkspaceTest, ANewMountPointIsAnnouncedAndAnUnmountIsNot) {
    LinuxWorkspace workspace(options());
    int mounts = 0;
    QObject::connect(&workspace, &Workspace::didMount, [&] { ++mounts; });

    workspace.checkMounts(); // nothing changed
    EXPECT_EQ(mounts, 0);
    // The mount table writes a space in a path as the octal escape \040.
    writeMounts("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                "90 22 0:51 / /srv/studio\\040share rw - cifs //nas/studio rw\n");
    workspace.checkMounts();
    EXPECT_EQ(mounts, 1);
    writeMounts("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    workspace.checkMounts();
    EXPECT_EQ(mounts, 1);

    // A GVfs mount is a folder appearing in the GVfs folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("gvfs/smb-share:server=nas,share=studio")));
    // The mount table is still the one without the share, so the second announcement can come only
    // from the folder.
    workspace.checkMounts();
    EXPECT_EQ(mounts, 2);
}

TEST_F(WorkspaceTest, AWakeIsTheEndOfASleep) {
    QDBusConnection logind = desktopSide();
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    LinuxWorkspace workspace(options());
    int wakes = 0;
    QObject::connect(&workspace, &Workspace::didWake, [&] { ++wakes; });

    auto send = [&](bool starting) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << starting;
        return logind.send(signal);
    };
    // The number of wakes sent here is not fixed, and some may still arrive after the first is
    // counted. The check at the end therefore compares with a count taken later.
    ASSERT_TRUE(vok::testing::until([&] { return wakes > 0; }, [&] { send(false); }));
    // Going to sleep is no wake, so it marks when what was sent before it has arrived: first
    // the repeats still on their way, then a sleep and a wake.
    SleepsHeard marks;
    ASSERT_TRUE(marks.listening);
    ASSERT_TRUE(send(true));
    ASSERT_TRUE(settle([&] { return marks.sleeps == 1; }));
    const int heard = wakes;
    ASSERT_TRUE(send(true));
    ASSERT_TRUE(send(false));
    // This last sleep only marks the end: once the third sleep is heard, the wake sent before it
    // has been heard too. If four wakes were counted before, there must now be five.
    ASSERT_TRUE(send(true));
    ASSERT_TRUE(settle([&] { return marks.sleeps == 3; }));
    EXPECT_EQ(wakes, heard + 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

TEST_F(WorkspaceTest, ADriveIsMountedWithGioOrElseHandedToTheDesktop) {
    const QUrl share(QStringLiteral("smb://nas/studio"));
    {
        LinuxWorkspace workspace(options());
        workspace.connectDrive(share);
        // Checked without waiting: when gio cannot be started, the drive is handed over before
        // connectDrive returns.
        EXPECT_THAT(handedToDesktop, ::testing::ElementsAre(share));
    }
    handedToDesktop.clear();

    // A stand-in gio that writes down what it was asked.
    const QString log = dir.filePath(QStringLiteral("gio.log"));
    const QString gio = dir.filePath(QStringLiteral("gio"));
    QFile script(gio);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(log).toUtf8());
    // Closed before it is run, as the text must be on disk and Linux refuses to execute a file
    // still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    auto withGio = options();
    withGio.gioProgram = gio;
    LinuxWorkspace workspace(withGio);
    workspace.connectDrive(share);
    // The shell creates the log empty before echo writes to it, so its existence alone is not
    // enough.
    ASSERT_TRUE(settle([&] { return QFile::exists(log) && QFileInfo(log).size() > 0; }));
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("mount smb://nas/studio\n"));
    EXPECT_TRUE(handedToDesktop.empty());
}

} // namespace

#include "WorkspaceTest.moc"
