// The system services' D-Bus back-ends against fake desktop services on a private bus, and
// the autostart entry on disk.
#include "BusWait.h"
#include "app/desktop/AutostartFile.h"
#include "app/desktop/DBusIdleTime.h"
#include "app/desktop/FreedesktopNotifications.h"
#include "app/desktop/HandOverFailure.h"
#include "app/desktop/KGlobalAccelHotKey.h"
#include "app/desktop/PortalHotKey.h"
#include "app/services/SystemServices.h"
#include "model/ModelHarness.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gmock/gmock.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vok;
using namespace vok::testing;

namespace {

// The desktop's side of the bus: a second connection, gone with the test.
class DesktopSide {
public:
    DesktopSide()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name())) {}
    // The member still refers to the connection here, so it closes once the member goes too. The
    // names claimed on it are then free, and the next DesktopSide opens a new connection under the
    // same name.
    ~DesktopSide() { QDBusConnection::disconnectFromBus(name()); }
    static QString name() { return QStringLiteral("desktop"); }
    QDBusConnection bus;
};

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The parts of a Notify call that the tests look at; actions alternate between a button's key
    // and its label.
    struct Call {
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    // What a server with buttons and markup announces. A test that wants a plainer server takes
    // entries out before the back-end is made.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"),
                             QStringLiteral("body-markup")};

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        Q_UNUSED(appName);
        Q_UNUSED(replacesId);
        Q_UNUSED(appIcon);
        Q_UNUSED(timeout);
        calls.push_back({summary, body, actions, hints});
        // Counted after the call is stored, so the first notification gets 41 and the second 42.
        // The newest one's id is therefore 40 + calls.size(), which the tests use to press its
        // buttons.
        return 40 + uint(calls.size());
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

// A desktop that counts idle time in milliseconds.
class FakeIdleService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    qulonglong milliseconds = 0;
public Q_SLOTS:
    qulonglong GetIdletime() { return milliseconds; }
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // An unsigned 32-bit number on the bus, where the Mutter service above answers with 64 bits; a
    // reader must take each service's own type.
    uint milliseconds = 0;
public Q_SLOTS:
    uint GetSessionIdleTime() { return milliseconds; }
};

class FakeComponent : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kglobalaccel.Component")
Q_SIGNALS:
    void globalShortcutPressed(const QString& componentUnique, const QString& actionUnique,
                               qlonglong timestamp);
};

// Hears the component's presses on the connection the hot key listens on. One sender's
// signals reach a connection in the order sent and its listeners hear each in turn, so once
// a mark sent after other presses is heard here, the hot key has heard those presses too.
class PressesHeard : public QObject {
    Q_OBJECT
public:
    // Whether the bus took the subscription is kept in listening. A test must check it first, or a
    // wait for a mark could only run out.
    explicit PressesHeard(const QString& path) {
        listening = QDBusConnection::sessionBus().connect(
            KGlobalAccelHotKey::service, path, QStringLiteral("org.kde.kglobalaccel.Component"),
            QStringLiteral("globalShortcutPressed"), this, SLOT(hear(QDBusMessage)));
    }
    // Whether the press of that timestamp was heard.
    bool heard(qlonglong timestamp) const { return timestamps.contains(timestamp); }
    bool listening = false;
    QList<qlonglong> timestamps;
public Q_SLOTS:
    void hear(const QDBusMessage& message) {
        // The timestamp is the signal's third argument. The tests put numbers of their own
        // choosing there, to tell one press from another.
        timestamps.append(message.arguments().value(2).toLongLong());
    }
};

class FakeKGlobalAccel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KGlobalAccel")
public:
    // Set by a test before a grab; setShortcut then answers with an empty list.
    bool taken = false; // another program holds the key
    QStringList registered;
    QList<int> assigned;
    int unregistered = 0;
public Q_SLOTS:
    void doRegister(const QStringList& actionId) { registered = actionId; }
    // An object path may hold only letters, digits and underscores between its slashes, so
    // nl.tamwick.Vok becomes /component/nl_tamwick_Vok. A test has to register its component at
    // that same path, or the hot key listens where nothing is sent.
    QDBusObjectPath getComponent(const QString& componentUnique) {
        return QDBusObjectPath(
            QStringLiteral("/component/") +
            QString(componentUnique).replace(QLatin1Char('.'), QLatin1Char('_')));
    }
    QList<int> setShortcut(const QStringList& actionId, const QList<int>& keys, uint flags) {
        Q_UNUSED(actionId);
        Q_UNUSED(flags);
        // The answer lists the keys really given: the same keys when they are free, none when
        // another program holds them. The hot key learns only from this answer whether its grab
        // worked.
        assigned = taken ? QList<int>{} : keys;
        return assigned;
    }
    bool unRegister(const QStringList& actionId) {
        Q_UNUSED(actionId);
        ++unregistered;
        return true;
    }
};

TEST(NotificationServerTest, RemindersShowWithButtonsThatPauseAndStopTheSession) {
    DesktopSide desktop;
    FakeNotificationServer server;
    ASSERT_TRUE(desktop.bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(desktop.bus.registerObject(
        QStringLiteral("/org/freedesktop/Notifications"), &server,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    // Virtual time moves only when the test advances it, so the durations and moments below can be
    // compared exactly.
    EarlierJobsEnded settled;
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    auto model = computer.makeModel();
    const Project design{.serial = QStringLiteral("2024-001"),
                         .name = QStringLiteral("Design"),
                         .clientName = QStringLiteral("Acme")};
    addProjects(*model, {design});
    model->settings()->setIdleDetectionEnabled(false);

    ServiceBackends backends;
    backends.notifier = std::make_shared<FreedesktopNotifications>();
    SystemServices services(*model, std::move(backends));
    model->tracker()->start(design, QString(), QString());
    // Kept to show further down that a pause holds on to this session and does not begin another.
    const QString session = model->tracker()->current()->id;
    // The reminder's wait for the server runs on the bus.
    time->advance(3600);
    ASSERT_TRUE(until([&] { return server.calls.size() == 1; }));
    // This refers into the list, and a later Notify may move its entries, so everything is read
    // from it before the bus runs again.
    const FakeNotificationServer::Call& call = server.calls.front();
    EXPECT_EQ(call.summary, QStringLiteral("Still tracking Design"));
    EXPECT_EQ(call.body, QStringLiteral("1h so far on Acme."));
    EXPECT_THAT(call.actions,
                ::testing::ElementsAre(QStringLiteral("PAUSE"), QStringLiteral("Pause"),
                                       QStringLiteral("STOP"), QStringLiteral("Stop")));
    // Urgency 0 is low in the notification standard: a reminder, not an alarm.
    EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).toInt(), 0);

    // A press on another program's notification is not ours; the bus keeps the order.
    Q_EMIT server.ActionInvoked(7, QStringLiteral("STOP"));
    // 41 is the id the server gave the first notification. The 7 sent just before was never handed
    // out, and had it counted, its STOP would have ended the session instead of pausing it.
    ASSERT_TRUE(until([&] { return model->tracker()->isPaused(); },
                      [&] { Q_EMIT server.ActionInvoked(41, QStringLiteral("PAUSE")); }));
    EXPECT_EQ(model->tracker()->current()->pausedAt, time->now());
    EXPECT_EQ(model->tracker()->current()->id, session);

    // This minute passes while the session is paused, so it must not count: after 3600 seconds of
    // work and 60 of pause, the status at the end still says 1h.
    time->advance(60);
    // Pressed on the newest of our notifications: a loaded machine may have shown another.
    ASSERT_TRUE(until([&] { return !model->tracker()->current(); },
                      [&] {
                          Q_EMIT server.ActionInvoked(40 + uint(server.calls.size()),
                                                      QStringLiteral("STOP"));
                      }))
        << "notifications: " << server.calls.size() << ", status: "
        << (model->status() ? model->status()->text.toStdString() : std::string("none"));
    ASSERT_TRUE(model->status());
    // The status is set by the stop itself, so it shows that the button took the same path to a
    // logged entry as a stop in the program would report.
    EXPECT_EQ(model->status()->text, QStringLiteral("Logged 1h to Design."));
}

TEST(NotificationServerTest, ALaunchWhoseHandOverFailedSaysSoInANotification) {
    DesktopSide desktop;
    FakeNotificationServer server;
    ASSERT_TRUE(desktop.bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(desktop.bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                           &server, QDBusConnection::ExportAllSlots));
    HandOverFailure::say();
    // No wait stands before this check: the server lives on this thread, so say() has to let the
    // bus run and return only after the server had its call.
    ASSERT_EQ(server.calls.size(), 1);
    EXPECT_EQ(server.calls.front().summary, QStringLiteral("Vok does not answer"));
    EXPECT_EQ(server.calls.front().body, HandOverFailure::text);
}

// A server that reads markup gets the body escaped; one that does not gets it as typed.
TEST(NotificationServerTest, TheBodyIsShownAsTyped) {
    // Holds an ampersand and both angle brackets, the characters that markup would otherwise read
    // as its own.
    const QString typed = QStringLiteral("1h so far on Smith & Sons <draft>.");
    const struct {
        bool markup;
        QString sent;
    } cases[] = {
        {true, QStringLiteral("1h so far on Smith &amp; Sons &lt;draft&gt;.")},
        {false, typed},
    };
    // Each round has its own connection, server and back-end, so nothing learnt about one server's
    // capabilities carries over to the next.
    for (const auto& c : cases) {
        DesktopSide desktop;
        FakeNotificationServer server;
        // Changed before the back-end exists, so whenever it asks, it hears this round's list.
        if (!c.markup)
            server.capabilities.removeAll(QStringLiteral("body-markup"));
        ASSERT_TRUE(desktop.bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(desktop.bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                               &server, QDBusConnection::ExportAllSlots));
        FreedesktopNotifications notifications;
        ASSERT_TRUE(run(notifications.canNotify()));
        run(notifications.post(
            {.requestId = QStringLiteral("r"), .title = QStringLiteral("t"), .body = typed}));
        // The notification counts as open once the server's answer with its id is in; only then is
        // the recorded call looked at.
        ASSERT_TRUE(until([&] { return notifications.openCount() == 1; }));
        ASSERT_EQ(server.calls.size(), 1);
        EXPECT_EQ(server.calls.front().body, c.sent) << c.markup;
    }
}

// No DesktopSide here, so nobody owns the notification name. A post made all the same must end
// quietly and leave no notification counted as open.
TEST(NotificationServerTest, WithoutAServerNothingIsPosted) {
    FreedesktopNotifications notifications;
    EXPECT_FALSE(run(notifications.canNotify()));
    run(notifications.post({.requestId = QStringLiteral("r"), .title = QStringLiteral("t")}));
    EXPECT_EQ(notifications.openCount(), 0);
}

// Runs fake services (slots only) on a thread of their own, so they answer the calls that a
// back-end makes while it blocks the main thread.
class ServiceThread {
public:
    // The services must have no parent and live on the calling thread, as moveToThread requires.
    // Calls from the bus run on the thread an object lives on, so from here on their slots run
    // without the main thread's event loop.
    explicit ServiceThread(std::initializer_list<QObject*> services) {
        thread.start();
        for (QObject* service : services)
            service->moveToThread(&thread);
    }
    // Waits until the thread has ended, so no slot is still running when the services are
    // destroyed. For that order a ServiceThread must be declared after the services it runs, as
    // locals are destroyed last to first.
    ~ServiceThread() {
        thread.quit();
        thread.wait();
    }
    QThread thread;
};

TEST(KGlobalAccelTest, APressOfTheRegisteredShortcutReachesTheHotKey) {
    DesktopSide desktop;
    FakeKGlobalAccel accel;
    FakeComponent component;
    ASSERT_TRUE(desktop.bus.registerService(KGlobalAccelHotKey::service));
    ASSERT_TRUE(desktop.bus.registerObject(QStringLiteral("/kglobalaccel"), &accel,
                                           QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.bus.registerObject(QStringLiteral("/component/nl_tamwick_Vok"), &component,
                                           QDBusConnection::ExportAllSignals));
    // The shortcut service answers from a thread of its own; its component's signals are
    // sent from here.
    ServiceThread serving{&accel};

    KGlobalAccelHotKey hotKey;
    int presses = 0;
    QObject::connect(&hotKey, &HotKeyBackend::pressed, [&] { ++presses; });
    // The grab has registered the action and set its shortcut by the time it ends, so both can be
    // checked at once.
    ASSERT_TRUE(run(hotKey.grab()));
    EXPECT_EQ(accel.registered, KGlobalAccelHotKey::actionId());
    // One number for the whole combination, 0x18000054, since the service takes one int for each
    // shortcut.
    EXPECT_THAT(accel.assigned, ::testing::ElementsAre(0x10000000 | 0x08000000 | 0x54));

    // The press is sent again until one is heard, so presses may be more than 1 afterwards and
    // more may be on their way.
    ASSERT_TRUE(until([&] { return presses > 0; },
                      [&] {
                          Q_EMIT component.globalShortcutPressed(QStringLiteral("nl.tamwick.Vok"),
                                                                 QStringLiteral("toggle"), 1);
                      }));
    // Marks of an action the hot key ignores tell when the repeats still on their way have
    // arrived, and then when another action and the hot key sent once each have.
    PressesHeard marks(QStringLiteral("/component/nl_tamwick_Vok"));
    ASSERT_TRUE(marks.listening);
    // Each mark needs a timestamp of its own: with 100 used twice, the second wait would be over
    // at once, before the presses sent ahead of it had arrived.
    const auto mark = [&](qlonglong timestamp) {
        Q_EMIT component.globalShortcutPressed(QStringLiteral("nl.tamwick.Vok"),
                                               QStringLiteral("mark"), timestamp);
        return until([&] { return marks.heard(timestamp); });
    };
    ASSERT_TRUE(mark(100));
    // Taken after mark 100, so every repeat is already in the count and whatever is added later
    // comes from the two presses below.
    const int heard = presses;
    Q_EMIT component.globalShortcutPressed(QStringLiteral("nl.tamwick.Vok"),
                                           QStringLiteral("other"), 2);
    Q_EMIT component.globalShortcutPressed(QStringLiteral("nl.tamwick.Vok"),
                                           QStringLiteral("toggle"), 3);
    ASSERT_TRUE(mark(101));
    // Two presses were sent, but only the toggle counts; the one for another action must leave the
    // count alone.
    EXPECT_EQ(presses, heard + 1);

    hotKey.release();
    // The release has to reach the service before the key is marked as taken, so the second grab
    // starts from a clean slate.
    ASSERT_TRUE(until([&] { return accel.unregistered == 1; }));
    accel.taken = true;
    // The service now answers with an empty list, which must make the grab fail rather than leave
    // a hot key that never fires.
    EXPECT_FALSE(run(hotKey.grab()));
}

TEST(HotKeyBackendTest, AShortcutServiceThatNeverAnswersHoldsNothingUp) {
    struct Case {
        const char* what;
        QString service;
        QString path;
        // Makes a new back-end on each call; every round needs two, one that is released and one
        // that is destroyed during its grab.
        std::function<std::unique_ptr<HotKeyBackend>()> make;
    };
    const Case cases[] = {
        {"kglobalaccel", KGlobalAccelHotKey::service, QStringLiteral("/kglobalaccel"),
         [] { return std::make_unique<KGlobalAccelHotKey>(); }},
        {"the shortcuts portal", QStringLiteral("org.freedesktop.portal.Desktop"),
         QStringLiteral("/org/freedesktop/portal/desktop"),
         [] { return std::make_unique<PortalHotKey>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SilentService hung(c.service, c.path);
        ASSERT_TRUE(hung.registered);
        std::unique_ptr<HotKeyBackend> backend = c.make();
        QCoro::Task<bool> grabbing = backend->grab();
        // Asked, and the main thread goes on at once.
        EXPECT_FALSE(grabbing.isReady());
        // Makes sure the service really got the call, so the failure below comes from its silence
        // and not from a call that was never sent.
        ASSERT_TRUE(until([&] { return hung.calls > 0; }));
        // Runs the event loop until the grab gives up on its answer; silence ends as false, the
        // same as a refusal.
        EXPECT_FALSE(QCoro::waitFor(grabbing));
        backend->release();

        // Given up while a grab is under way: the grab ends when the answer would come.
        grabbing = c.make()->grab();
        // The back-end was a temporary, destroyed at the end of the line above while its grab
        // still waited. The grab must therefore end with false without using anything of the
        // back-end.
        EXPECT_FALSE(QCoro::waitFor(grabbing));
    }
}

// Nobody owns the service's name here, so the call fails and the grab reports false.
TEST(KGlobalAccelTest, WithoutKdeThereIsNoGrab) {
    KGlobalAccelHotKey hotKey;
    EXPECT_FALSE(run(hotKey.grab()));
}

TEST(IdleServiceTest, IdleTimeIsReadInMillisecondsFromEitherService) {
    DesktopSide desktop;
    FakeIdleService mutter;
    FakeScreenSaver screenSaver;
    // The two services get different times, so an answer taken from the wrong one would show:
    // 125500 ms is 125.5 s and 4000 ms is 4 s.
    mutter.milliseconds = 125'500;
    screenSaver.milliseconds = 4'000;
    ASSERT_TRUE(desktop.bus.registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
    ASSERT_TRUE(desktop.bus.registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                           &mutter, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_TRUE(desktop.bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                           &screenSaver, QDBusConnection::ExportAllSlots));

    EXPECT_EQ(run(DBusIdleTime::mutter(QDBusConnection::sessionBus())->idleSeconds()), 125.5);
    EXPECT_EQ(run(DBusIdleTime::screenSaver(QDBusConnection::sessionBus())->idleSeconds()), 4.0);
    // The object stays registered on the connection, but a call goes to the name, which now has no
    // owner. The reader must then answer with no value; a 0 would claim that the person is active.
    desktop.bus.unregisterService(QStringLiteral("org.gnome.Mutter.IdleMonitor"));
    EXPECT_EQ(run(DBusIdleTime::mutter(QDBusConnection::sessionBus())->idleSeconds()),
              std::nullopt);
}

// Writing as an ordinary user for the scope, also when the tests run as root, whose rights
// would pass over a folder's permissions. Only this thread's file access changes.
class AsOrdinaryUser {
public:
    // On Linux, moving the file access id away from 0 also drops root's right to pass over
    // permissions, and moving it back restores it. For anyone but root nothing changes, as
    // permissions already hold.
    AsOrdinaryUser() {
        if (::geteuid() == 0)
            ::setfsuid(65534);
    }
    ~AsOrdinaryUser() {
        // The effective user is still root here, since only the file access id was changed, so
        // this test gives the same answer as in the constructor.
        if (::geteuid() == 0)
            ::setfsuid(0);
    }
};

TEST(AutostartFileTest, TheEntryIsWrittenValidReadBackAndRemoved) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("config/autostart"));
    AutostartFile entry(folder);
    EXPECT_FALSE(entry.isEnabled());
    // The folder config/autostart does not exist yet, so enable() has to make it; no value means
    // no error.
    EXPECT_EQ(entry.enable(), std::nullopt);
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_EQ(entry.path(), folder + QStringLiteral("/nl.tamwick.Vok.desktop"));
    QFile file(entry.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text, AutostartFile::text());
    // The program lives outside the PATH: the entry names this executable, and says the start
    // is one at login, which not every session tells.
    EXPECT_THAT(text.toStdString(),
                ::testing::HasSubstr(
                    QString("\nExec=" + QCoreApplication::applicationFilePath() + " --at-login\n")
                        .toStdString()));
    EXPECT_THAT(text.toStdString(), ::testing::HasSubstr("\nX-GNOME-Autostart-enabled=true\n"));
    // Nothing may be left beside the entry under the name with .new added.
    EXPECT_FALSE(QFile::exists(entry.path() + QStringLiteral(".new")));

    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry.path()});
    // Also false when the validator could not be started at all, hence the message.
    ASSERT_TRUE(validate.waitForFinished()) << "desktop-file-validate is missing";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    // The validator may print remarks and still exit with 0, so its output has to be empty too.
    // The check above reads the output only when it fails, so nothing has been taken from it yet.
    EXPECT_EQ(validate.readAllStandardOutput(), QByteArray());

    EXPECT_EQ(entry.disable(), std::nullopt);
    EXPECT_FALSE(QFile::exists(entry.path()));
    EXPECT_FALSE(entry.isEnabled());
    // Switching off what is already off is no error.
    EXPECT_EQ(entry.disable(), std::nullopt);
}

TEST(AutostartFileTest, AnEntrySwitchedOffByTheDesktopIsOff) {
    QTemporaryDir folder;
    AutostartFile entry(folder.path());
    for (const QByteArray& line :
         {QByteArrayLiteral("Hidden=true"), QByteArrayLiteral("X-GNOME-Autostart-enabled=false")}) {
        SCOPED_TRACE(line.toStdString());
        QFile file(entry.path());
        // Truncating matters in the second round, where the first round's Hidden=true would
        // otherwise still switch the entry off.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\nName=Vok\nExec=vok\n" + line + "\n");
        // Closed first so that the text is on disk when the entry is read.
        file.close();
        EXPECT_FALSE(entry.isEnabled());
    }
}

TEST(AutostartFileTest, AnOlderEntryThatIsOnIsBroughtUpToDate) {
    // Entries as older versions wrote them start the program without saying it is at login:
    // while on, they get the argument and nothing else changes. What is off, up to date, or
    // starts a command of the person's own stays byte for byte.
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Vok\n";
    // The last group has an Exec of its own, equal to the old one in the main group. It must stay
    // without the argument, so only the main group's Exec may be touched, and the delay the person
    // set stays too.
    const QByteArray tail = "Icon=nl.tamwick.Vok\nX-GNOME-Autostart-Delay=5\n"
                            "[Desktop Action x]\nExec=/opt/vok/vok\n";
    // Each exec is the main group's line before the call and after is the same line afterwards.
    // The spaces about the key go when the line is rewritten, and after a quoted path the argument
    // comes behind the closing quote. The off line, with its own line end, goes between exec and
    // the tail, so it still belongs to the main group.
    const struct {
        const char* what;
        QByteArray exec;
        QByteArray after; // empty: unchanged
        QByteArray off = {};
    } cases[] = {
        {"as an older Vok wrote it", "Exec=/opt/vok/vok", "Exec=/opt/vok/vok --at-login"},
        {"with the installed name", "Exec=vok", "Exec=vok --at-login"},
        {"with spaces about the key", "Exec = /opt/vok/vok ", "Exec=/opt/vok/vok --at-login"},
        {"a quoted path", R"(Exec="/home/ann/my apps/vok \\"x\\"")",
         R"(Exec="/home/ann/my apps/vok \\"x\\"" --at-login)"},
        {"up to date", "Exec=/opt/vok/vok --at-login", ""},
        {"a command of the person's own", "Exec=sh -c \"sleep 9; vok\"", ""},
        {"switched off by the desktop", "Exec=/opt/vok/vok", "", "Hidden=true\n"},
        {"switched off by GNOME", "Exec=/opt/vok/vok", "", "X-GNOME-Autostart-enabled=false\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        AutostartFile entry(folder.path());
        const QByteArray before = head + c.exec + '\n' + c.off + tail;
        {
            QFile file(entry.path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        // No value covers both outcomes: the entry was updated, or there was nothing to do.
        EXPECT_EQ(entry.bringUpToDate(), std::nullopt);
        QFile file(entry.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The whole file is compared, not just the Exec line, so a lost key, a changed order or a
        // missing line end shows as well.
        EXPECT_EQ(
            file.readAll().toStdString(),
            (c.after.isEmpty() ? before : head + c.after + '\n' + c.off + tail).toStdString());
        EXPECT_FALSE(QFile::exists(entry.path() + QStringLiteral(".new")));
    }
    // None: nothing is made.
    QTemporaryDir folder;
    AutostartFile none(folder.path());
    // An entry that was never switched on must not come into being through an update.
    EXPECT_EQ(none.bringUpToDate(), std::nullopt);
    EXPECT_FALSE(QFile::exists(none.path()));

    // A link to the person's own copy stays a link, and the copy as it was.
    const QString kept = folder.filePath(QStringLiteral("kept.desktop"));
    // The same text as the first case above, which does get the argument, so only the link can be
    // the reason that it stays as it is.
    const QByteArray older = head + "Exec=/opt/vok/vok\n" + tail;
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(older) == older.size());
    }
    // The entry's path is still free, as checked above; a link is not made over an existing file.
    ASSERT_TRUE(QFile::link(kept, none.path()));
    EXPECT_EQ(none.bringUpToDate(), std::nullopt);
    EXPECT_TRUE(QFileInfo(none.path()).isSymLink());
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read from the copy itself, as an update written through the link would have changed it
    // there.
    EXPECT_EQ(file.readAll(), older);
}

TEST(AutostartFileTest, AReadOnlyFolderSaysWhy) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("autostart"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A temporary folder is open to its owner alone. When root runs the test, the ordinary user
    // must still be able to pass through it, or the failure would not come from the autostart
    // folder.
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    // No write right for anyone, so the entry cannot be made whether the writer owns the folder or
    // not.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    AutostartFile entry(folder);
    std::optional<QString> error;
    {
        // Held for this one call only; root's rights are back before the checks and before the
        // temporary folder is removed.
        AsOrdinaryUser user;
        error = entry.enable();
    }
    // If enable() wrongly succeeds, the empty text stands in for the missing error and the
    // comparison fails with both texts shown.
    EXPECT_EQ(error.value_or(QString()).toStdString(),
              QStringLiteral("Could not write the login item in %1: Permission denied.")
                  .arg(folder)
                  .toStdString());
    EXPECT_FALSE(entry.isEnabled());
}

} // namespace

#include "ServiceBackendsTest.moc"
