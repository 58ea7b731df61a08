// Vok: a personal time tracker in the desktop's tray.

#include "app/Appearance.h"
#include "app/Quitting.h"
#include "app/VokApp.h"
#include "app/desktop/AutostartFile.h"
#include "app/desktop/BootClockSleeper.h"
#include "app/desktop/CanberraSounds.h"
#include "app/desktop/DesktopAnimations.h"
#include "app/desktop/FileDrop.h"
#include "app/desktop/HandOverFailure.h"
#include "app/desktop/LinuxWorkspace.h"
#include "app/desktop/PortalColourScheme.h"
#include "app/desktop/ShellRelauncher.h"
#include "app/desktop/SingleInstance.h"
#include "app/desktop/TrayItem.h"
#include "app/desktop/WidgetFileDialogs.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Motion.h"
#include "platform/DataFolder.h"
#include "platform/Defaults.h"
#include "support/FreedMemory.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // A program that runs for weeks gives back what each long export or import took.
    vok::keepLargeBlocksOutOfArenas();
    // The panel is placed at the tray item, which Wayland does not allow a client to do:
    // under Wayland the program runs through XWayland unless the user chose otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // File panels through the desktop's own chooser; the theme is read once, at start, and
    // programs started from here choose their own.
    const bool portalTheme = vok::WidgetFileDialogs::preferPortalTheme();
    // Some session managers name the programs they start at login (the toolkit takes the name
    // away once it runs); on every desktop, our own autostart entry says so.
    bool atLogin = qEnvironmentVariableIsSet("DESKTOP_AUTOSTART_ID");

    QApplication app(argc, argv);
    if (portalTheme)
        qunsetenv("QT_QPA_PLATFORMTHEME");
    QApplication::setApplicationName(QStringLiteral("Vok"));
    QApplication::setApplicationVersion(QStringLiteral(VOK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("nl.tamwick.Vok"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStringLiteral("Fusion"));

    // Files come from the file manager (the desktop file's %F), which names them by whole paths.
    QStringList paths;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (argument == QLatin1String(vok::AutostartFile::loginArgument))
            atLogin = true;
        else
            paths << QFileInfo(argument).absoluteFilePath();
    }

    vok::SingleInstance instance;
    const QString dataFolder = vok::DataFolder::location();
    vok::InstanceLock lock(dataFolder + QStringLiteral("/vok.lock"));
    const QString dropFolder = dataFolder + QStringLiteral("/opening");
    QString said;
    const vok::Launch launch = vok::startLaunch(instance, lock, dropFolder, paths, &said);
    if (launch == vok::Launch::notAnswered)
        vok::HandOverFailure::say();
    else if (vok::exitStatus(launch) != 0)
        vok::HandOverFailure::say(launch == vok::Launch::blocked
                                      ? vok::HandOverFailure::notStartedTitle
                                      : vok::HandOverFailure::notPassedTitle,
                                  said);
    else if (!said.isEmpty())
        std::fprintf(stderr, "vok: %s\n", said.toLocal8Bit().constData());
    if (launch != vok::Launch::run)
        return vok::exitStatus(launch);

    // Light or dark as the desktop prefers, GNOME's and Xfce's preference included.
    vok::Appearance appearance(new vok::PortalColourScheme(QDBusConnection::sessionBus(), &app));
    // Nothing moves when the desktop asks for no animations (or VOK_NO_MOTION is set).
    auto* animations = new vok::DesktopAnimations(
        QDBusConnection::sessionBus(), vok::DesktopAnimations::standardKdeGlobals(), &app);
    const auto followAnimations = [animations] {
        vok::Motion::setAllowed(animations->allowed() &&
                                !qEnvironmentVariableIsSet("VOK_NO_MOTION"));
    };
    QObject::connect(animations, &vok::DesktopAnimations::allowedChanged, &app, followAnimations);
    followAnimations();

    auto dialogs = std::make_shared<vok::WidgetFileDialogs>();
    dialogs->lookForDesktopChooser();
    vok::Desktop desktop{.sleeper = std::make_shared<vok::BootClockSleeper>(),
                         .sounds = std::make_shared<vok::CanberraSounds>(),
                         .dialogs = dialogs,
                         .workspace = std::make_shared<vok::LinuxWorkspace>(),
                         .relauncher = std::make_shared<vok::ShellRelauncher>()};
    // A tray host that comes up at any moment from here on (beside us at login, a panel
    // restarted) gets our item.
    vok::TrayItem* tray = vok::TrayItem::create(&app);
    vok::VokApp vok(vok::Defaults::standard(), desktop, {}, tray);
    QObject::connect(&instance, &vok::SingleInstance::filesOpened, &vok, &vok::VokApp::openFiles);
    QObject::connect(&instance, &vok::SingleInstance::activateRequested, &vok,
                     qOverload<>(&vok::VokApp::showPanel));
    QObject::connect(&vok, &vok::VokApp::quitRequested, &app, &QApplication::quit);

    // Files from launches that no bus reaches.
    vok::FileDrop drop(dropFolder);
    QObject::connect(&drop, &vok::FileDrop::filesOpened, &vok, &vok::VokApp::openFiles);
    QObject::connect(&drop, &vok::FileDrop::activateRequested, &vok,
                     qOverload<>(&vok::VokApp::showPanel));

    vok.setStartedAtLogin(atLogin);
    vok::letRunOn(vok.startUp());
    vok.startServices();
    if (!paths.isEmpty())
        vok.openFiles(paths);
    drop.watch();
    vok::endProgram(vok, instance, lock, QApplication::exec());
}
