/*
 * Checks how the desktop's animation settings reach DesktopAnimations, from GNOME's portal over
 * D-Bus and from KDE's settings file. Two tests change a source while the object lives and process
 * events until allowed() follows; the third checks the rule that combines both values, with no bus
 * or file. The fake portal lives on the test's own thread, so its replies and signals need the
 * event loop that settle runs.
 */
#include "app/desktop/DesktopAnimations.h"
#include "Settle.h"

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

// The settings portal with GNOME's animation switch, on a connection of its own.
class FakeGnomePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakeGnomePortal(bool enabled)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("gnome-portal")))
        , m_enabled(enabled) {}
    ~FakeGnomePortal() override {
        m_bus.unregisterService(PortalSetting::service);
        m_bus.unregisterObject(PortalSetting::path);
    }
    bool start() {
        // The object is exported before the name is taken, so whoever sees the name appear can
        // already call Read. The result is false if either step fails, for instance when another
        // process owns the name.
        return m_bus.registerObject(PortalSetting::path, this, QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(PortalSetting::service);
    }
    void change(bool enabled) {
        // Stored before the signal goes out, so a Read prompted by the signal gives the new value
        // too.
        m_enabled = enabled;
        QDBusMessage signal = QDBusMessage::createSignal(
            PortalSetting::path, PortalSetting::interface, QStringLiteral("SettingChanged"));
        signal << DesktopAnimations::gnomeGroup << DesktopAnimations::gnomeKey
               << QVariant::fromValue(QDBusVariant(enabled));
        m_bus.send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != DesktopAnimations::gnomeGroup || key != DesktopAnimations::gnomeKey)
            return {};
        // The boolean is wrapped twice: the outer variant is the reply's own type and the inner
        // one is its value, so a reader has to unwrap two layers.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_enabled)));
    }

private:
    QDBusConnection m_bus;
    bool m_enabled;
};

TEST(DesktopAnimationsTest, GnomesSwitchTurnsMotionOffAndOnAgain) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    FakeGnomePortal portal(false);
    ASSERT_TRUE(portal.start());
    DesktopAnimations animations(QDBusConnection::sessionBus(), QString());
    // The portal already says false, but no events have run since the object was made, so this
    // sees the value held before any answer.
    EXPECT_TRUE(animations.allowed()) << "read without waiting";
    ASSERT_TRUE(settle([&] { return !animations.allowed(); }));
    portal.change(true);
    ASSERT_TRUE(settle([&] { return animations.allowed(); }));
}

TEST(DesktopAnimationsTest, KdesAnimationSpeedAtZeroTurnsMotionOff) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kdeglobals"));
    // The assertion inside ends only this lambda, not the test that calls it.
    const auto write = [&](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("[General]\nColorScheme=BreezeDark\n\n[KDE]\nAnimationDurationFactor=0\n");
    DesktopAnimations animations(QDBusConnection::sessionBus(), path);
    EXPECT_FALSE(animations.allowed());
    // KDE saves by replacing the file.
    QFile::remove(path);
    // The factor is now above zero, so motion must come back through the new file, although the
    // one first read is gone.
    write("[KDE]\nAnimationDurationFactor=0.5\n");
    ASSERT_TRUE(settle([&] { return animations.allowed(); }));
}

TEST(DesktopAnimationsTest, WhatEachSettingSays) {
    struct Case {
        QVariant gnome;
        std::optional<double> kde;
        bool allowed;
    };
    // Either source can turn motion off, so GNOME's true does not outweigh KDE's 0.0, while a
    // missing value forbids nothing. A small factor such as 0.25 still allows motion. The unsigned
    // 0 is not a boolean and must not be taken for GNOME's false.
    const Case cases[] = {
        {QVariant(), std::nullopt, true},
        {QVariant(true), std::nullopt, true},
        {QVariant(false), std::nullopt, false},
        {QVariant(), 0.0, false},
        {QVariant(), 0.25, true},
        {QVariant(true), 0.0, false},
        {QVariant(0u), std::nullopt, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopAnimations::allowedBy(c.gnome, c.kde), c.allowed)
            << c.gnome.toString().toStdString() << " " << c.kde.value_or(-1);
}

} // namespace

#include "DesktopAnimationsTest.moc"
