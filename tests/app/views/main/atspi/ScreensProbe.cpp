// Shows the panel (a paused session), the welcome and the main window to whatever listens on
// the accessibility bus. Each line on standard input names a main window section to show
// ("history" opens the editor on yesterday's session as well); it answers "ready <line>".
#include "app/views/history/EntryEditor.h"
#include "app/views/main/MainWindow.h"
#include "app/views/main/Welcome.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/TrackerPopover.h"
#include "model/ModelHarness.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

using namespace vok;
using namespace vok::testing;

int main(int argc, char** argv) {
    ::setenv("TZ", "Europe/Amsterdam", 1);
    ::setenv("VOK_NO_MOTION", "1", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vok-screens-probe"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    constexpr double kDay = 86400;
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();
    run(model->bootstrap());
    const Project facade{.serial = "P26014", .name = "Facade", .clientName = "Harbour Lofts"};
    const Project library{.serial = "P26021", .name = "Reading room", .clientName = "City Library"};
    addProjects(*model, {facade, library});
    run(model->saveTaskList(true, {QStringLiteral("Design")}));
    const TimeEntry yesterday = saveSession(*model, facade, time->now() - kDay, 2 * 3600);
    saveSession(*model, library, time->now() - 2 * 3600, 3600);
    // A deleted session, so that Deleted lists a row with its action.
    run(model->deleteEntries({saveSession(*model, facade, time->now() - 3 * kDay, 1800)}));
    run(model->start(library));
    time->advance(11 * 60 + 15);
    model->tracker()->reload();
    model->pauseSession();
    VirtualTime::drain();

    int code = 0;
    {
        std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
        panel->show();
        panel->shown();
        Welcome welcome(*model);
        welcome.setWindowTitle(QStringLiteral("Welcome to Vok"));
        welcome.show();
        MainWindow window(*model);
        window.setWindowTitle(QStringLiteral("Vok main window"));
        window.resize(1200, 800);
        window.show();
        QPointer<EntryEditor> editor;

        const std::map<QString, MainWindowSection> sections{
            {"history", MainWindowSection::history},
            {"search", MainWindowSection::search},
            {"reports", MainWindowSection::reports},
            {"personal", MainWindowSection::personal},
            {"projects", MainWindowSection::projects},
            {"tasks", MainWindowSection::tasks},
            {"studio", MainWindowSection::studio},
            {"general", MainWindowSection::general},
            {"administrations", MainWindowSection::administrations},
            {"deleted", MainWindowSection::deleted},
        };
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QString pending;
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buffer[256];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0) {
                input.setEnabled(false);
                return;
            }
            pending += QString::fromUtf8(buffer, int(count));
            qsizetype end;
            while ((end = pending.indexOf(u'\n')) >= 0) {
                const QString line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                const auto found = sections.find(line);
                if (found != sections.end()) {
                    if (editor)
                        editor->reject();
                    VirtualTime::drain();
                    model->setWindowSection(found->second);
                    VirtualTime::drain();
                    // The window takes its section's title; the reader looks for this one.
                    window.setWindowTitle(QStringLiteral("Vok main window"));
                    if (found->second == MainWindowSection::history) {
                        editor = openEntryEditor(*model, yesterday, &window);
                        VirtualTime::drain();
                    }
                }
                std::printf("ready %s\n", qPrintable(line));
                std::fflush(stdout);
            }
        });
        std::puts("ready");
        std::fflush(stdout);
        QTimer::singleShot(120'000, &app, &QCoreApplication::quit);
        code = QApplication::exec();
    }
    model.reset();
    VirtualTime::drain();
    return code;
}
