#pragma once

#include "app/model/Desktop.h"

#include <QPointer>
#include <QWidget>

class QFileDialog;

namespace vok {

// Save and open panels as QFileDialogs, modal over the given window: the desktop's own file
// chooser (through the XDG file-chooser portal) once the portal is known to answer, Qt's
// widget dialog until then and where there is none.
class WidgetFileDialogs final : public FileDialogs {
public:
    explicit WidgetFileDialogs(QWidget* parent = nullptr)
        : m_parent(parent) {}

    std::optional<QString> chooseSaveFile(const Request& request) override;
    std::optional<QString> chooseOpenFile(const Request& request) override;
    std::optional<QString> chooseFolder(const Request& request) override;

    // Asks the session bus, without waiting, whether a file-chooser portal answers; from its
    // answer on, panels are the desktop's own. Call once the application exists.
    void lookForDesktopChooser();

    // Makes Qt load its portal platform theme, which runs native file dialogs through the
    // portal and leaves everything else to the desktop's usual theme. Only where the person
    // chose no theme of their own and the plugin is installed; call before the application
    // is made. True when it asked for the theme.
    static bool preferPortalTheme();

    // Tests stand in for the bus's answer.
    void setDesktopChooserForTests(bool answers) { *m_desktopChooser = answers; }

private:
    std::optional<QString> run(QFileDialog& dialog, const Request& request);

    QPointer<QWidget> m_parent;
    // Shared with the bus call's answer, which may come after this object is gone.
    std::shared_ptr<bool> m_desktopChooser = std::make_shared<bool>(false);
};

} // namespace vok
