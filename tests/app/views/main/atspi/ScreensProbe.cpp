// Shows the panel (a paused session), the welcome and the main window to whatever listens on
// the accessibility bus. Each line on standard input names a main window section to show
// ("history" opens the editor on yesterday's session as well); it answers "ready <line>".
#include "app/views/history/EntryEditor.h"
#include "app/views/main/MainWindow.h"
#include "app/views/main/Welcome.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/TrackerPopover.h"
#include "views/atspi/AtspiProbe.h"

#include <QPointer>

#include <map>

using namespace vok;
using namespace vok::testing;

int main(int argc, char** argv) {
    AtspiProbe probe(argc, argv, "vok-screens-probe");
    AppModel& model = *probe.model;
    constexpr double kDay = 86400;
    run(model.saveTaskList(true, {QStringLiteral("Design")}));
    const TimeEntry yesterday =
        saveSession(model, probe.facade, probe.time->now() - kDay, 2 * 3600);
    saveSession(model, probe.library, probe.time->now() - 2 * 3600, 3600);
    // A deleted session, so that Deleted lists a row with its action.
    run(model.deleteEntries(
        {saveSession(model, probe.facade, probe.time->now() - 3 * kDay, 1800)}));
    run(model.start(probe.library));
    probe.time->advance(11 * 60 + 15);
    model.tracker()->reload();
    model.pauseSession();
    VirtualTime::drain();

    std::unique_ptr<TrackerPopover> panel(assemblePanel(model));
    panel->show();
    panel->shown();
    Welcome welcome(model);
    welcome.setWindowTitle(QStringLiteral("Welcome to Vok"));
    welcome.show();
    MainWindow window(model);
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
    return probe.exec(
        [&](const QString& line) {
            const auto found = sections.find(line);
            if (found == sections.end())
                return;
            if (editor)
                editor->reject();
            VirtualTime::drain();
            model.setWindowSection(found->second);
            VirtualTime::drain();
            // The window takes its section's title; the reader looks for this one.
            window.setWindowTitle(QStringLiteral("Vok main window"));
            if (found->second == MainWindowSection::history) {
                editor = openEntryEditor(model, yesterday, &window);
                VirtualTime::drain();
            }
        },
        120);
}
