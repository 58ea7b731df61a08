// Shows the panel (a paused session), the welcome and the main window to whatever listens on
// the accessibility bus. Each line on standard input names a main window section to show
// ("history" opens the editor on yesterday's session as well) or does what a person does:
//   reopen        the panel leaves its window for the tray's popup, hides and opens again
//   type <text>   types into the focused part, a key at a time
//   key <name>    presses Right, Left, Tab or Return on the focused part
//   focus <name>  activates the main window and puts the focus on its part so named
//   edit-books    opens the editor of the last books in the list (in administrations)
//   delete        deletes a session of four days ago, which says so in the status line
//   file <kind>   opens a ".vok" file in the file window: "answer" an invitation, "review"
//                 an hours archive
// It answers "ready <line>".
#include "app/PanelWindow.h"
#include "app/views/files/VokFile.h"
#include "app/views/history/EntryEditor.h"
#include "app/views/main/MainWindow.h"
#include "app/views/main/Welcome.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/TrackerPopover.h"
#include "app/views/settings/AdministrationSettings.h"
#include "views/atspi/AtspiProbe.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdio>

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
    // The panel as the tray opens it, once `reopen` moves it there.
    std::unique_ptr<PanelWindow> popup;
    // The files `file` opens, and their window.
    QTemporaryDir files;
    std::unique_ptr<VokFile> fileWindow;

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
        {"help", MainWindowSection::help},
    };
    // Keys as the keyboard sends them, to whatever has the focus.
    const auto press = [](int key, const QString& text = {}) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus)
                return;
            QKeyEvent event(type, key, Qt::NoModifier, text);
            QApplication::sendEvent(focus, &event);
        }
        VirtualTime::drain();
    };
    const std::map<QString, int> keys{{"Right", Qt::Key_Right},
                                      {"Left", Qt::Key_Left},
                                      {"Tab", Qt::Key_Tab},
                                      {"Return", Qt::Key_Return}};
    return probe.exec(
        [&](const QString& line) {
            const QString verb = line.section(u' ', 0, 0);
            const QString rest = line.section(u' ', 1);
            if (verb == QLatin1String("reopen")) {
                if (!popup) {
                    panel->hide();
                    TrackerPopover* content = panel.release();
                    popup = std::make_unique<PanelWindow>(content);
                    content->show(); // inside the popup now
                    QObject::connect(popup.get(), &PanelWindow::shown, content,
                                     &TrackerPopover::shown);
                }
                popup->hide();
                VirtualTime::drain();
                popup->showAt(QPoint(640, 24));
                VirtualTime::drain();
                return;
            }
            if (verb == QLatin1String("type")) {
                for (const QChar c : rest)
                    press(c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - u'a') : c.unicode(),
                          c);
                return;
            }
            if (verb == QLatin1String("key")) {
                if (const auto key = keys.find(rest); key != keys.end())
                    press(key->second);
                return;
            }
            if (verb == QLatin1String("focus")) {
                if (popup)
                    popup->hide();
                window.activateWindow();
                if (QWidget* part = window.findChild<QWidget*>(rest))
                    part->setFocus(Qt::TabFocusReason);
                VirtualTime::drain();
                return;
            }
            if (verb == QLatin1String("delete")) {
                run(model.deleteEntries(
                    {saveSession(model, probe.facade, probe.time->now() - 4 * kDay, 1800)}));
                VirtualTime::drain();
                return;
            }
            if (verb == QLatin1String("file")) {
                QFile file(files.filePath(rest + QStringLiteral(".vok")));
                if (!file.open(QIODevice::WriteOnly))
                    return;
                file.write(probe.vokFileBytes(rest, QDir(files.path())));
                file.close();
                if (!fileWindow)
                    fileWindow = std::make_unique<VokFile>(model);
                model.receiveInvite(file.fileName());
                settle([&] {
                    return !model.fileReading() &&
                           (model.pendingInvite() ||
                            (model.pendingArchive() && !model.isPlanningImport()));
                });
                // Shown once read, as the shell shows a file read within its second.
                fileWindow->show();
                // In front, as the shell brings it, before the reader looks. A busy window
                // manager may let a request pass, as it may a person's click: ask again.
                for (int tries = 0; tries < 3 && !fileWindow->isActiveWindow(); ++tries) {
                    fileWindow->raise();
                    fileWindow->activateWindow();
                    settle([&] { return fileWindow->isActiveWindow(); });
                }
                if (!fileWindow->isActiveWindow())
                    std::fprintf(stderr, "the file window was never made active\n");
                VirtualTime::drain();
                if (!fileWindow->isActiveWindow())
                    std::fprintf(stderr, "the file window was no longer active once drained\n");
                return;
            }
            if (verb == QLatin1String("edit-books")) {
                if (auto* settings = window.findChild<AdministrationSettings*>())
                    settings->edit(model.administrations().last());
                VirtualTime::drain();
                return;
            }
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
        300);
}
