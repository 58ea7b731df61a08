/*
 * Plays the desktop panel to Vok's tray item over a real session bus, with both sides in one
 * process and one thread. The item speaks through the default session connection, while a second
 * connection named "host" owns the watcher service, reads properties, calls methods and counts
 * signals. The fixture tests start with a watcher already present; the later tests start their
 * own, or none, to check late registration and which kind of item the factory makes. Since both
 * sides share a thread, the tests must let events run, through blocking calls that keep the loop
 * going or through settle, before they look at a result.
 */
#include "Settle.h"
#include "app/desktop/DBusMenu.h"
#include "app/desktop/StatusNotifierItem.h"
#include "app/desktop/SystemTrayItem.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <gmock/gmock.h>

using namespace vok;
using vok::testing::settle;

namespace {

// The panel's side of the bus: the watcher, and the host that reads the item.
QDBusConnection hostSide() {
    // A named connection has its own unique name on the bus, so calls to the item travel as they
    // would from another program. Asking again for "host" returns the same connection, which
    // therefore lasts from test to test.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
}

// Stands in for the panel's watcher service. The class info sets the interface name under which
// the slot below is exported; without it Qt would derive one from the class name and the item's
// call would not find the slot.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    explicit FakeWatcher(QDBusConnection bus)
        : m_bus(std::move(bus)) {}
    ~FakeWatcher() override {
        // The named connection outlives this object, so the service has to be given up here.
        // Otherwise the bus would still show a watcher to later tests, and those that begin
        // without one would fail.
        m_bus.unregisterService(StatusNotifierItem::watcherService);
        m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }
    bool start() {
        // The object goes up before the name, because an item may call as soon as it sees the name
        // appear. The result is false if either step fails.
        return m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                    QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(StatusNotifierItem::watcherService);
    }

    // Service names in the order they arrived, duplicates kept, so that a test can tell one
    // registration from two.
    QStringList registered;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) { registered.append(service); }

private:
    QDBusConnection m_bus;
};

// What the host hears from the item.
class Signals : public QObject {
    Q_OBJECT
public:
    int icons = 0;
    int toolTips = 0;
    int titles = 0;
    // Filled together by newLabel: the entries at one index came with the same signal.
    QStringList labels;
    QStringList guides;

public Q_SLOTS:
    void newIcon() { ++icons; }
    void newToolTip() { ++toolTips; }
    void newTitle() { ++titles; }
    void newLabel(const QString& label, const QString& guide) {
        labels.append(label);
        guides.append(guide);
    }
};

class TrayItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        // The watcher is up before the item is made, so the item finds a host from the start.
        ASSERT_TRUE(watcher.start());
        item = std::make_unique<StatusNotifierItem>(QDBusConnection::sessionBus());
        const QString service = item->serviceName();
        const QString path = StatusNotifierItem::itemPath;
        const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
        // Subscribing by the item's own service name keeps out signals from other senders. It
        // happens before a test changes anything, so the counters start at zero and miss nothing
        // the test causes.
        ASSERT_TRUE(host.connect(service, path, iface, "NewIcon", &heard, SLOT(newIcon())));
        ASSERT_TRUE(host.connect(service, path, iface, "NewToolTip", &heard, SLOT(newToolTip())));
        ASSERT_TRUE(host.connect(service, path, iface, "NewTitle", &heard, SLOT(newTitle())));
        ASSERT_TRUE(host.connect(service, path, iface, "XAyatanaNewLabel", &heard,
                                 SLOT(newLabel(QString, QString))));
    }

    // A call from the host, answered while this thread's events run.
    QDBusMessage call(const QString& path, const QString& iface, const QString& method,
                      const QVariantList& args = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(item->serviceName(), path, iface, method);
        message.setArguments(args);
        // BlockWithGui keeps the event loop running during the wait. With a plain block, the item
        // in this same thread could never answer. Other slots may therefore run before this
        // returns.
        return host.call(message, QDBus::BlockWithGui);
    }
    QVariant property(const QString& name) {
        const QDBusMessage reply =
            call(StatusNotifierItem::itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), name});
        // An error reply has no usable value, and the caller may then get an invalid variant that
        // reads as an empty string. This check is what keeps tests that expect an empty string
        // from passing on a failed call.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    template <typename T>
    T structProperty(const QString& name) {
        T value;
        // Qt hands over a structure as an undecoded QDBusArgument, so T needs a streaming operator
        // that reads the fields in the order they were sent.
        property(name).value<QDBusArgument>() >> value;
        return value;
    }
    // Signals sent before a round trip have arrived after it.
    void roundTrip() {
        // Messages from one connection to another keep their order, so this reply comes behind the
        // signals sent before it. The processEvents call then delivers any slot calls still
        // queued. The value itself does not matter.
        property(QStringLiteral("Id"));
        QCoreApplication::processEvents();
    }

    static QIcon filled(QColor colour) {
        QPixmap pixmap(48, 48);
        pixmap.fill(colour);
        return QIcon(pixmap);
    }

    // Declaration order matters: the watcher is built from host, so host comes first. Destruction
    // runs backwards, so the item goes while its watcher is still up.
    QDBusConnection host = hostSide();
    FakeWatcher watcher{host};
    std::unique_ptr<StatusNotifierItem> item;
    Signals heard;
};

TEST_F(TrayItemTest, RegistersWithTheWatcherAndDescribesItself) {
    // Registration arrives as a bus call to this thread, so it has to be waited for.
    ASSERT_TRUE(settle([&] { return watcher.registered.contains(item->serviceName()); }));
    EXPECT_EQ(property("Category").toString(), QStringLiteral("ApplicationStatus"));
    EXPECT_EQ(property("Id").toString(), QStringLiteral("vok"));
    EXPECT_EQ(property("Title").toString(), QStringLiteral("Vok"));
    EXPECT_EQ(property("Status").toString(), QStringLiteral("Active"));
    EXPECT_EQ(property("IconName").toString(), QString());
    EXPECT_FALSE(property("ItemIsMenu").toBool());
    EXPECT_EQ(property("Menu").value<QDBusObjectPath>().path(), StatusNotifierItem::menuPath);

    item->setIcon(filled(QColor(255, 0, 0, 255)));
    const auto images = structProperty<DBusImageList>(QStringLiteral("IconPixmap"));
    ASSERT_EQ(images.size(), 4);
    // The images follow the order of iconSizes, with four bytes to a pixel. Opaque red,
    // QColor(255, 0, 0, 255), must begin ff ff 00 00. The explicit length 4 is needed there
    // because the literal contains zero bytes, at which a plain C string would end.
    for (int i = 0; i < 4; ++i) {
        const int side = StatusNotifierItem::iconSizes[i];
        EXPECT_EQ(images[i].width, side);
        EXPECT_EQ(images[i].height, side);
        ASSERT_EQ(images[i].data.size(), side * side * 4);
        // ARGB in network order: alpha first.
        EXPECT_EQ(images[i].data.left(4), QByteArray("\xff\xff\x00\x00", 4));
    }
}

TEST_F(TrayItemTest, LabelToolTipAndIconSignalOncePerRealChange) {
    item->setLabel(QStringLiteral("12:05  2024-031"));
    item->setLabel(QStringLiteral("12:05  2024-031"));
    item->setLabel(QStringLiteral("12:06  2024-031"));
    item->setToolTip(QStringLiteral("Vok"), QStringLiteral("12:06"));
    item->setToolTip(QStringLiteral("Vok"), QStringLiteral("12:06"));
    const QIcon red = filled(Qt::red);
    item->setIcon(red);
    item->setIcon(red);
    // This icon is built from a new pixmap, so comparing icon identity or cache keys would see a
    // change. Only a comparison of the pictures keeps it quiet.
    item->setIcon(filled(Qt::red)); // another icon, the same picture
    item->setIcon(filled(Qt::blue));
    roundTrip();

    // Three setLabel calls give two signals, as the second repeats the first. In the same way two
    // equal tooltips give one, and the four setIcon calls give two: red, then blue.
    EXPECT_EQ(heard.labels, (QStringList{"12:05  2024-031", "12:06  2024-031"}));
    // The guide is the label with its digits turned to 0 and the rest kept, so "12:05  2024-031"
    // and "12:06  2024-031" share one guide. It is still sent along with both labels.
    EXPECT_EQ(heard.guides, (QStringList{"00:00  0000-000", "00:00  0000-000"}));
    EXPECT_EQ(heard.toolTips, 1);
    EXPECT_EQ(heard.icons, 2);
    EXPECT_EQ(property("XAyatanaLabel").toString(), QStringLiteral("12:06  2024-031"));
    EXPECT_EQ(property("XAyatanaLabelGuide").toString(), QStringLiteral("00:00  0000-000"));
    const auto tip = structProperty<DBusToolTip>(QStringLiteral("ToolTip"));
    EXPECT_EQ(tip.title, QStringLiteral("Vok"));
    EXPECT_EQ(tip.text, QStringLiteral("12:06"));
    EXPECT_EQ(property("IconAccessibleDesc").toString(), QStringLiteral("12:06"));
}

// What a host may draw as the item's tooltip: its tooltip, else its title or spoken text. An
// item that says nothing leaves a host nothing to draw, and tells it so.
TEST_F(TrayItemTest, AnItemThatSaysNothingLeavesTheHostNothingToDraw) {
    item->setToolTip(QStringLiteral("1:05"), QStringLiteral("Facade, running"));
    roundTrip();
    EXPECT_EQ(heard.titles, 0);
    // Clearing the tooltip counts as a change and brings its signal count to two. The title has
    // its own signal: the first clearing sends it and the repeated one does not.
    item->setToolTip({}, {});
    item->setTitle({});
    item->setTitle({});
    roundTrip();
    EXPECT_EQ(heard.titles, 1);
    EXPECT_EQ(heard.toolTips, 2);
    const auto tip = structProperty<DBusToolTip>(QStringLiteral("ToolTip"));
    EXPECT_EQ(tip.title, QString());
    EXPECT_EQ(tip.text, QString());
    EXPECT_EQ(property("Title").toString(), QString());
    // The spoken text follows the tooltip's text, so clearing the tooltip empties it too.
    EXPECT_EQ(property("IconAccessibleDesc").toString(), QString());

    item->setTitle(QStringLiteral("Vok"));
    roundTrip();
    EXPECT_EQ(heard.titles, 2);
    EXPECT_EQ(property("Title").toString(), QStringLiteral("Vok"));
}

TEST_F(TrayItemTest, AClickOpensThePanelAtItsPointOrAtTheCursor) {
    QList<QPoint> points;
    QObject::connect(item.get(), &TrayItem::activated, [&](QPoint p) { points.append(p); });
    // The cursor is put away from both points passed below, so a click that falls back to it can
    // be told apart.
    QCursor::setPos(300, 7);
    const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
    call(StatusNotifierItem::itemPath, iface, QStringLiteral("Activate"), {120, 40});
    // A host that knows no position sends 0, 0. The item then reports the cursor, here 300, 7,
    // whereas 120, 40 before it is passed on as it is.
    call(StatusNotifierItem::itemPath, iface, QStringLiteral("Activate"), {0, 0});
    // Stops the test if the platform did not keep the cursor where it was put, since the next
    // expectation rests on that.
    ASSERT_EQ(QCursor::pos(), QPoint(300, 7));
    EXPECT_EQ(points, (QList<QPoint>{{120, 40}, {300, 7}}));

    call(StatusNotifierItem::itemPath, iface, QStringLiteral("ContextMenu"), {50, 10});
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 3);
    // An open popup would stay the active one and could disturb later tests.
    menu->close();
}

TEST_F(TrayItemTest, TheExportedMenuHasTheThreeEntriesAndClicksReachTheShell) {
    const QString iface = QStringLiteral("com.canonical.dbusmenu");
    // Asks for the tree from the root, id 0, to unlimited depth, -1, with an empty name list that
    // stands for all properties.
    const QDBusMessage layout = call(StatusNotifierItem::menuPath, iface,
                                     QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    // The reply is a revision number followed by the root entry as id, properties and children,
    // which is why the layout is read from argument 1.
    EXPECT_EQ(layout.signature(), QStringLiteral("u(ia{sv}av)"));
    DBusMenuLayoutItem root;
    layout.arguments().value(1).value<QDBusArgument>() >> root;
    EXPECT_EQ(root.properties.value("children-display").toString(), QStringLiteral("submenu"));

    QStringList said;
    QObject::connect(item.get(), &TrayItem::openRequested, [&] { said.append("open"); });
    QObject::connect(item.get(), &TrayItem::settingsRequested, [&] { said.append("settings"); });
    QObject::connect(item.get(), &TrayItem::quitRequested, [&] { said.append("quit"); });
    QStringList labels;
    for (const DBusMenuLayoutItem& entry : root.children) {
        labels.append(entry.properties.value("label").toString());
        // The click uses the id from the layout just read, as a panel would, so the test does not
        // depend on how ids are numbered. The timestamp must be unsigned, 0u, to match the type in
        // the method's signature.
        call(StatusNotifierItem::menuPath, iface, QStringLiteral("Event"),
             {entry.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)),
              QVariant::fromValue(0u)});
    }
    EXPECT_EQ(labels, (QStringList{"Open", QStringLiteral("Settings\u2026"), "Quit"}));
    EXPECT_EQ(said, (QStringList{"open", "settings", "quit"}));
}

TEST_F(TrayItemTest, FindsTheProgramBehindTheWatcherAndWhetherItDrawsTheLabel) {
    // The fake watcher lives in this program, which draws no labels.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The name is not known at once, so it is waited for; on failure the message shows what was
    // found instead.
    ASSERT_TRUE(settle([&] { return item->hostProgram() == self; }))
        << item->hostProgram().toStdString();
    EXPECT_FALSE(item->drawsLabel());
    EXPECT_TRUE(item->hasHost());

    const std::pair<const char*, bool> hosts[] = {
        {"gnome-shell", true},
        {"indicator-application-service", true},
        {"ayatana-indicator-application-service", true},
        {"xfce4-panel", false},
        {"panel-6-systray", false},
        {"plasmashell", false},
        {"snixembed", false},
        {"", false},
    };
    // The rule takes just a program name, so it can be checked without those panels running. The
    // empty name, for a host not identified, counts as drawing no label.
    for (const auto& [program, draws] : hosts)
        EXPECT_EQ(StatusNotifierItem::hostDrawsLabel(QLatin1String(program)), draws) << program;
}

TEST(TrayItemWatcherTest, QtsTrayIconNeverDrawsTheLabel) {
    SystemTrayItem item;
    EXPECT_FALSE(item.drawsLabel());
}

TEST(TrayItemWatcherTest, AWatcherThatComesLaterIsToldOfTheItem) {
    StatusNotifierItem item(QDBusConnection::sessionBus());
    FakeWatcher watcher(hostSide());
    ASSERT_TRUE(watcher.start());
    // Comparing with a one-entry list also fails if the item registers twice by the time it is
    // seen.
    EXPECT_TRUE(settle([&] { return watcher.registered == QStringList{item.serviceName()}; }))
        << watcher.registered.join(' ').toStdString();
}

// Qt's icon stands in only until a host comes up, at any moment after the item was made: then
// Vok's own item registers with it, and with every host that comes after it.
TEST(TrayItemWatcherTest, AHostThatComesUpAfterTheStartGetsOurItemAndSoDoesEveryLaterOne) {
    std::unique_ptr<TrayItem> item(TrayItem::create());
    // Holds only while no watcher is on the bus, so earlier tests must have given the name up.
    ASSERT_NE(qobject_cast<SystemTrayItem*>(item.get()), nullptr);
    // Up before any event is handled, as while the program is still being built, then gone
    // and up again: a panel restarted.
    for (int round = 0; round < 3; ++round) {
        FakeWatcher watcher(hostSide());
        ASSERT_TRUE(watcher.start());
        // The watcher is new in each round and its list starts empty, so a size of one means the
        // item registered afresh and not that an old entry was counted.
        EXPECT_TRUE(settle([&] { return watcher.registered.size() == 1; }))
            << "host " << round << ": " << watcher.registered.join(' ').toStdString();
    }
}

TEST(TrayItemWatcherTest, TheFactoryUsesTheWatcherWhenThereIsOne) {
    std::unique_ptr<TrayItem> without(TrayItem::create());
    // Checked before the watcher starts, since an item made without a host may change over once
    // one comes up.
    EXPECT_NE(qobject_cast<SystemTrayItem*>(without.get()), nullptr);
    FakeWatcher watcher(hostSide());
    ASSERT_TRUE(watcher.start());
    std::unique_ptr<TrayItem> with(TrayItem::create());
    EXPECT_NE(qobject_cast<StatusNotifierItem*>(with.get()), nullptr);
}

} // namespace

#include "TrayItemTest.moc"
