// The program with no window showing, as it sits in the tray, handed ".vok" files the way the
// file manager hands them over, for whatever listens on the accessibility bus. Each line on
// standard input:
//   file <kind>   hands over a file: "review" an hours archive, "answer" an invitation,
//                 "broken" neither
//   close         closes the file window, as its Cancel does
//   start         starts a session of Facade and lets five minutes pass
//   main          opens the main window on History
//   join          presses Join in the answer to an invitation, until its books are open
//   add           presses Add in the review of an hours archive, until its window went
//   hide          closes the main window and the panel
//   panel         lets two seconds pass and opens the panel
// It answers "ready <line>" once the window shows what the file holds.
#include "AdministrationRegistry.h"
#include "Settle.h"
#include "app/PanelWindow.h"
#include "app/VokApp.h"
#include "app/model/ModelTypes.h"
#include "app/views/files/ImportHours.h"
#include "app/views/files/JoinStudio.h"
#include "app/views/files/VokFile.h"
#include "views/atspi/AtspiProbe.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vok;
using namespace vok::testing;

int main(int argc, char** argv) {
    AtspiProbe probe(argc, argv, "vok-file-probe");
    // As the program: a closed window leaves it running in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    // The shell's own model on the probe's books; the probe's goes first.
    probe.model.reset();
    AdministrationRegistry::completeSetup(*probe.computer.defaults);
    VokApp app(probe.computer.defaults, probe.computer.desktop(), probe.computer.dataFolder);
    run(app.startUp());
    VirtualTime::drain();

    QTemporaryDir files;
    int opened = 0;
    return probe.exec(
        [&](const QString& line) {
            const QString verb = line.section(u' ', 0, 0);
            const QString kind = line.section(u' ', 1);
            if (verb == QLatin1String("close")) {
                if (QWidget* window = app.window(VokApp::WindowId::file))
                    window->close();
                VirtualTime::drain();
                return;
            }
            if (verb == QLatin1String("start")) {
                run(app.model().start(probe.facade));
                probe.time->advance(5 * 60);
                app.model().tracker()->reload();
                VirtualTime::drain();
                return;
            }
            if (verb == QLatin1String("main")) {
                app.model().setWindowSection(MainWindowSection::history);
                app.openWindow(VokApp::WindowId::main);
                VirtualTime::drain();
                return;
            }
            if (verb == QLatin1String("join")) {
                if (QWidget* window = app.window(VokApp::WindowId::file))
                    if (auto* join =
                            window->findChild<QAbstractButton*>(QStringLiteral("joinButton")))
                        join->click();
                settle(
                    [&] { return app.model().administration().name == QLatin1String("Atelier"); });
                VirtualTime::drain();
                return;
            }
            if (verb == QLatin1String("add")) {
                QWidget* window = app.window(VokApp::WindowId::file);
                if (auto* add =
                        window ? window->findChild<QAbstractButton*>(QStringLiteral("addButton"))
                               : nullptr)
                    add->click();
                settle([&] { return window && !window->isVisible(); });
                settleWorkers();
                VirtualTime::drain();
                return;
            }
            if (verb == QLatin1String("hide")) {
                if (QWidget* main = app.window(VokApp::WindowId::main))
                    main->close();
                app.panelWindow().hide();
                VirtualTime::drain();
                return;
            }
            if (verb == QLatin1String("panel")) {
                probe.time->advance(2);
                VirtualTime::drain();
                app.showPanel();
                VirtualTime::drain();
                return;
            }
            if (verb != QLatin1String("file"))
                return;
            QFile file(files.filePath(QStringLiteral("%1-%2.vok").arg(kind).arg(++opened)));
            if (!file.open(QIODevice::WriteOnly))
                return;
            file.write(kind == QLatin1String("broken")
                           ? QByteArray("neither hours nor an invitation")
                           : probe.vokFileBytes(kind, QDir(files.path())));
            file.close();
            app.openFiles({file.fileName()});
            const bool review = kind == QLatin1String("review");
            settle([&] {
                auto* window = qobject_cast<VokFile*>(app.window(VokApp::WindowId::file));
                return window && window->isVisible() && !app.model().isPlanningImport() &&
                       (review ? qobject_cast<ImportHours*>(window->screen()) != nullptr
                               : qobject_cast<JoinStudio*>(window->screen()) != nullptr);
            });
            VirtualTime::drain();
        },
        300);
}
