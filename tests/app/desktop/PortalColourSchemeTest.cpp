/*
 * Plays a desktop settings portal on a private bus and checks that the colour preference is read
 * from it, follows its changes, and stays at none when no portal is there. The portal holds one
 * number; Read hands it out when asked, and each change goes out as a SettingChanged signal.
 * Portal and reader sit on separate connections of one process, so answers and signals arrive only
 * while the event loop runs, and the tests settle after a change before they look.
 */
#include "app/desktop/PortalColourScheme.h"
#include "Settle.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <gmock/gmock.h>

using namespace vok;
using vok::testing::settle;

namespace {

using Preference = PortalColourScheme::Preference;

// The desktop portal's settings, on a connection of its own.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(uint scheme)
        : m_bus(
              QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")))
        , m_scheme(scheme) {}
    ~FakePortal() override {
        // The named connection outlives this object, so without this the next test would still
        // find a portal on the bus.
        m_bus.unregisterService(PortalColourScheme::service);
        m_bus.unregisterObject(PortalColourScheme::path);
    }
    bool start() {
        // The object goes up before the name, so whoever sees the name finds the object answering;
        // if the object fails, the name is not claimed.
        return m_bus.registerObject(PortalColourScheme::path, this,
                                    QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(PortalColourScheme::service);
    }
    void change(const QString& group, const QString& key, uint scheme) {
        // The signal goes out for any group and key, but only the colour scheme's own pair changes
        // what Read answers later.
        if (group == PortalColourScheme::appearance && key == PortalColourScheme::key)
            m_scheme = scheme;
        QDBusMessage signal =
            QDBusMessage::createSignal(PortalColourScheme::path, PortalColourScheme::interface,
                                       QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(scheme));
        m_bus.send(signal);
    }

public Q_SLOTS:
    // As the portal answers Read: the value in a variant in a variant.
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != PortalColourScheme::appearance || key != PortalColourScheme::key)
            return {};
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
    }

private:
    QDBusConnection m_bus;
    uint m_scheme;
};

TEST(PortalColourSchemeTest, ReadsThePreferenceAndFollowsItsChanges) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    FakePortal portal(1);
    ASSERT_TRUE(portal.start());
    PortalColourScheme scheme(QDBusConnection::sessionBus());
    int told = 0;
    QObject::connect(&scheme, &PortalColourScheme::preferenceChanged, [&] { ++told; });
    EXPECT_EQ(scheme.preference(), Preference::none) << "read without waiting";
    ASSERT_TRUE(settle([&] { return scheme.preference() == Preference::dark; }));

    // Another setting's change carries 2 as well, while Read would still answer 1 for the colour
    // scheme.
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"), 2);
    portal.change(PortalColourScheme::appearance, PortalColourScheme::key, 2);
    ASSERT_TRUE(settle([&] { return scheme.preference() == Preference::light; }));
    portal.change(PortalColourScheme::appearance, PortalColourScheme::key, 0);
    ASSERT_TRUE(settle([&] { return scheme.preference() == Preference::none; }));
    // One for each change of preference: none to dark, dark to light, light to none.
    EXPECT_EQ(told, 3);
}

TEST(PortalColourSchemeTest, WithoutAPortalThereIsNoPreference) {
    PortalColourScheme scheme(QDBusConnection::sessionBus());
    QElapsedTimer timer;
    timer.start();
    // The preference starts at none, so looking at once would prove nothing; these 200 ms leave
    // room for a wrong answer to arrive.
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(scheme.preference(), Preference::none);
}

TEST(PortalColourSchemeTest, ThePortalsNumbers) {
    // Numbers beyond 2, a missing value and a value of another type all fall back to none, so an
    // odd answer never picks a scheme.
    const std::pair<QVariant, Preference> cases[] = {
        {QVariant(0u), Preference::none},  {QVariant(1u), Preference::dark},
        {QVariant(2u), Preference::light}, {QVariant(3u), Preference::none},
        {QVariant(), Preference::none},    {QVariant(QStringLiteral("dark")), Preference::none},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(PortalColourScheme::fromValue(value), expected) << value.toString().toStdString();
}

} // namespace

#include "PortalColourSchemeTest.moc"
