#pragma once

#include "app/TrayIcon.h"
#include "app/model/AppModel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace vok {

class MenuBarLabel;
class PanelWindow;
class SystemServices;
class TrackerPopover;
class TrayItem;

// The program: the one model, the tray item with its clock, the panel under it and the
// windows "main", "welcome" and "file", opened by id. Closing a window never quits; Quit does.
class VokApp : public QObject {
    Q_OBJECT
public:
    // `tray` may be null (tests); the app then shows the panel only when asked.
    VokApp(std::shared_ptr<Defaults> defaults, Desktop desktop, QString dataFolder = {},
           TrayItem* tray = nullptr, QObject* parent = nullptr);
    ~VokApp() override;

    AppModel& model() { return *m_model; }
    TrackerPopover& panel() { return *m_panel; }
    PanelWindow& panelWindow() { return *m_panelWindow; }

    // Bootstraps the model, then opens the welcome when setup is still not done 0.8 s later
    // and no opened file is waiting.
    QCoro::Task<> startUp();
    // A start by the login item: without a tray it opens nothing (the person did not ask).
    void setStartedAtLogin(bool atLogin) { m_startedAtLogin = atLogin; }

    // Hands the model to the desktop: hot key, login item, idle monitor and reminders.
    void startServices();
    SystemServices* services() const { return m_services; }

    // How long a file may take to read before its window shows how far the read got.
    static constexpr int readingShownAfterMs = 1000;

    // The app's top-level windows besides the panel.
    enum class WindowId { main, welcome, file };
    // Opens a window, making it at first use; the main window and the file's come to the front
    // on the current desktop.
    void openWindow(WindowId id);
    // The window when it was made.
    QWidget* window(WindowId id) const;

    // Shows the clock in `tray` from now on, in place of the earlier item (which is deleted);
    // and in each successor the item offers, at once or later, in its place.
    void setTray(TrayItem* tray);
    TrayItem* tray() const { return m_tray; }

    // Where the main window first opens on a screen whose free area is `available`: its
    // usual size (or `minimum`) where that fits beside the window's frame, else as large as
    // fits, centred. The window's minimum gives way on such a screen.
    static QRect mainWindowPlacement(const QRect& available, QSize minimum);

    // The panel at a point on the screen (the tray item's), or, for a launch, from the top of
    // the screen under the cursor where it has its whole height.
    void showPanel(QPoint at);
    void showPanel();
    // Settings…: the main window on General.
    void openSettings();
    // Files handed to this program (by the file manager or a second launch).
    void openFiles(const QStringList& paths);
    // At quit: takes the tray item, the panel and the windows off the screen and lets the
    // system services go (the hot key among them).
    void leaveDesktop();

Q_SIGNALS:
    void quitRequested();

private:
    bool trayShown() const;
    void wireTray();
    void refreshTray();
    QWidget* makeWindow(WindowId id);
    // Brings the file window that waited for its file to be read, once.
    void bringFileWindow();
    void placeMainWindow(QWidget* window);
    void keepMainWindowGeometry();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<AppModel> m_model;
    TrayItem* m_tray = nullptr;
    std::optional<TrayIcon::Look> m_trayLook;
    MenuBarLabel* m_label = nullptr;
    TrackerPopover* m_panel = nullptr;
    PanelWindow* m_panelWindow = nullptr;
    bool m_panelOpen = false;
    bool m_startedAtLogin = false;
    SystemServices* m_services = nullptr;
    std::map<WindowId, QPointer<QWidget>> m_windows;
    QTimer m_fileWindowDelay;
    bool m_fileWindowDue = false;
};

} // namespace vok
