#include "app/VokApp.h"

#include "AdministrationRegistry.h"
#include "SettingsKeys.h"
#include "app/Appearance.h"
#include "app/MenuBarLabel.h"
#include "app/PanelWindow.h"
#include "app/TrayIcon.h"
#include "app/desktop/DesktopBackends.h"
#include "app/desktop/TrayItem.h"
#include "app/model/LetRunOn.h"
#include "app/services/SystemServices.h"
#include "app/views/components/KeyboardRules.h"
#include "app/views/components/PlainText.h"
#include "app/views/components/ScreenRoom.h"
#include "app/views/components/WindowFront.h"
#include "app/views/files/VokFile.h"
#include "app/views/main/MainWindow.h"
#include "app/views/main/Welcome.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace vok {

namespace {

constexpr QSize mainWindowSize(1200, 800);
// Room left for the window manager's title bar and borders.
constexpr QSize frameAllowance(16, 48);

} // namespace

QRect VokApp::mainWindowPlacement(const QRect& available, QSize minimum) {
    const QSize size =
        mainWindowSize.expandedTo(minimum).boundedTo(available.size() - frameAllowance);
    QRect frame(QPoint(), size);
    frame.moveCenter(available.center());
    // Below the top bar when the screen is too small for all of it.
    frame.moveTop(std::max(frame.top(), available.top() + frameAllowance.height() / 2));
    frame.moveLeft(std::max(frame.left(), available.left()));
    return frame;
}

VokApp::VokApp(std::shared_ptr<Defaults> defaults, Desktop desktop, QString dataFolder,
               TrayItem* tray, QObject* parent)
    : QObject(parent)
    , m_model(std::make_unique<AppModel>(std::move(defaults), std::move(desktop),
                                         std::move(dataFolder))) {
    // Every window, the panel and the dialogues included, carries it.
    QApplication::setWindowIcon(Appearance::applicationIcon());
    // Names and notes reach labels and tooltips as typed.
    showTypedTextAsPlainText();
    // Return presses the focused button in every window.
    useKeyboardRules();
    m_panel = assemblePanel(*m_model);
    PanelState& state = m_panel->state();
    m_panelWindow = new PanelWindow(m_panel);
    connect(&state, &PanelState::dismissRequested, m_panelWindow, &QWidget::hide);
    connect(&state, &PanelState::mainWindowRequested, this, [this] { openWindow(WindowId::main); });
    connect(&state, &PanelState::quitRequested, this, &VokApp::quitRequested);
    connect(m_panelWindow, &PanelWindow::shown, m_panel, &TrackerPopover::shown);
    // The panel says all the tooltip would: a tooltip over it would only hide it, and go stale.
    connect(m_panelWindow, &PanelWindow::shown, this, [this] {
        m_panelOpen = true;
        refreshTray();
    });
    connect(m_panelWindow, &PanelWindow::hidden, this, [this] {
        m_panelOpen = false;
        refreshTray();
    });
    connect(m_panelWindow, &PanelWindow::roomChanged, m_panel, &TrackerPopover::setHeightLimit);
    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), m_panelWindow);
    connect(settings, &QShortcut::activated, this, &VokApp::openSettings);

    // Every opened file raises the counter; each raise brings the file window forward.
    connect(m_model.get(), &AppModel::inviteRequestsChanged, this,
            [this] { openWindow(WindowId::file); });
    m_fileWindowDelay.setSingleShot(true);
    m_fileWindowDelay.setInterval(readingShownAfterMs);
    connect(&m_fileWindowDelay, &QTimer::timeout, this, &VokApp::bringFileWindow);
    connect(m_model.get(), &AppModel::fileReadingChanged, this, [this] {
        if (!m_model->fileReading())
            bringFileWindow();
    });

    m_label = new MenuBarLabel(*m_model, this);
    connect(m_label, &MenuBarLabel::changed, this, &VokApp::refreshTray);
    if (tray)
        setTray(tray);
}

VokApp::~VokApp() {
    keepMainWindowGeometry();
    // Everything that watches the model goes before it.
    delete m_services;
    delete m_label;
    delete m_panelWindow;
    for (const auto& made : m_windows)
        delete made.second.data();
}

void VokApp::startServices() {
    if (m_services)
        return;
    m_services = new SystemServices(*m_model, serviceBackendsForThisDesktop(), this);
    if (auto* main = qobject_cast<MainWindow*>(window(WindowId::main)))
        main->setServices(m_services);
}

void VokApp::setTray(TrayItem* tray) {
    if (tray == m_tray)
        return;
    // A stand-in whose host came up before it got here gives way at once.
    if (tray && tray->hasSuccessor()) {
        TrayItem* successor = tray->takeSuccessor();
        delete tray;
        setTray(successor);
        return;
    }
    delete m_tray;
    m_tray = tray;
    m_trayLook.reset();
    if (m_tray)
        wireTray();
    if (auto* welcome = qobject_cast<Welcome*>(window(WindowId::welcome)))
        welcome->setTrayShown(trayShown());
}

bool VokApp::trayShown() const {
    // Without an item (tests) nothing is said about the desktop.
    return !m_tray || m_tray->hasHost();
}

void VokApp::wireTray() {
    // The item closes the panel as it opens it, as a person closes a tray popup.
    connect(m_tray, &TrayItem::activated, m_panelWindow, &PanelWindow::toggleAt);
    // The tray's menu was just used: the panel opens by it, as for a click on the item.
    connect(m_tray, &TrayItem::openRequested, this, [this] { showPanel(QCursor::pos()); });
    connect(m_tray, &TrayItem::settingsRequested, this, &VokApp::openSettings);
    connect(m_tray, &TrayItem::quitRequested, this, &VokApp::quitRequested);
    connect(m_tray, &TrayItem::drawsLabelChanged, this, &VokApp::refreshTray);
    // A host came up: our own item takes the stand-in's place, and Qt's icon goes. Queued: the
    // stand-in is deleted, and it is the one saying so.
    connect(
        m_tray, &TrayItem::successorReady, this,
        [this] {
            if (m_tray && m_tray->hasSuccessor())
                setTray(m_tray->takeSuccessor());
        },
        Qt::QueuedConnection);
    refreshTray();
}

void VokApp::refreshTray() {
    if (!m_tray)
        return;
    const MenuBarLabel::State& label = m_label->state();
    // The time goes into the picture where the host draws no caption.
    TrayIcon::Look look = m_label->look();
    if (m_tray->drawsLabel() || !label.caption)
        look.time.clear();
    // Drawn again only when it changes: the label changes every second, the picture at most
    // once a minute.
    if (look != m_trayLook) {
        m_trayLook = look;
        m_tray->setIcon(TrayIcon::icon(look));
    }
    m_tray->setLabel(label.caption.value_or(QString()));
    // While the panel is open the item offers no text a host could draw over it: a host
    // that falls back to the title (Xfce's panel) leaves that drawn over the bar for
    // minutes, the pointer's leaving being the panel's and not its own.
    if (m_panelOpen) {
        m_tray->setToolTip({}, {});
        m_tray->setTitle({});
    } else {
        m_tray->setTitle(QStringLiteral("Vok"));
        m_tray->setToolTip(label.caption.value_or(QStringLiteral("Vok")), label.accessibilityLabel);
    }
}

QCoro::Task<> VokApp::startUp() {
    co_await m_model->bootstrap();
    const auto completed = [this] {
        return AdministrationRegistry::hasCompletedSetup(*m_model->defaults());
    };
    if (completed()) {
        // Without a tray nothing else would show that Vok runs: a start from the applications
        // menu opens the panel, as a second start does.
        if (!trayShown() && !m_startedAtLogin)
            showPanel();
        co_return;
    }
    // A file opened at launch wins over the welcome: give it a moment to arrive.
    co_await m_model->desktop().sleeper->sleep(0.8, Job());
    if (completed() || m_model->pendingInvite() || m_model->inviteRequests() != 0)
        co_return;
    QWidget* welcome = makeWindow(WindowId::welcome);
    welcome->show();
    welcome->raise();
    welcome->activateWindow();
}

QWidget* VokApp::window(WindowId id) const {
    const auto found = m_windows.find(id);
    return found == m_windows.end() ? nullptr : found->second.data();
}

QWidget* VokApp::makeWindow(WindowId id) {
    if (QWidget* existing = window(id))
        return existing;
    QWidget* window = nullptr;
    QString name;
    switch (id) {
    case WindowId::main: {
        window = new MainWindow(*m_model, m_services);
        placeMainWindow(window);
        window->installEventFilter(this);
        auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window);
        connect(settings, &QShortcut::activated, this, &VokApp::openSettings);
        name = QStringLiteral("mainWindow");
        break;
    }
    case WindowId::welcome: {
        auto* welcome = new Welcome(*m_model);
        welcome->setTrayShown(trayShown());
        connect(welcome, &Welcome::dismissRequested, welcome, &QWidget::close);
        connect(welcome, &Welcome::mainWindowRequested, this,
                [this] { openWindow(WindowId::main); });
        window = welcome;
        name = QStringLiteral("welcomeWindow");
        break;
    }
    case WindowId::file: {
        auto* file = new VokFile(*m_model);
        connect(file, &VokFile::dismissRequested, file, &QWidget::hide);
        window = file;
        name = QStringLiteral("fileWindow");
        break;
    }
    }
    window->setObjectName(name);
    m_windows[id] = window;
    // The welcome and each opened file open in the middle of the screen; the main window
    // does so the first time, then comes back where the person left it.
    if (id != WindowId::main)
        openCentredEachTime(window);
    if (id != WindowId::welcome)
        WindowFront::watch(window);
    return window;
}

void VokApp::placeMainWindow(QWidget* window) {
    const QRect room = roomUnderPointer(*window);
    // On a short screen the minimum gives way: the sidebar's foot stays in view.
    if (!room.isEmpty())
        window->setMinimumSize(window->minimumSize().boundedTo(room.size() - frameAllowance));
    const auto saved = m_model->defaults()->data(SettingsKeys::mainWindowGeometry);
    if (saved && window->restoreGeometry(*saved))
        return;
    if (!room.isEmpty())
        window->setGeometry(mainWindowPlacement(room, window->minimumSize()));
}

void VokApp::keepMainWindowGeometry() {
    QWidget* main = window(WindowId::main);
    if (!main || !main->isVisible())
        return;
    // A failed write only loses the window's place: the settings screen reports the file.
    m_model->defaults()->setData(SettingsKeys::mainWindowGeometry, main->saveGeometry());
}

bool VokApp::eventFilter(QObject* watched, QEvent* event) {
    // Closing hides the window: keep where it was while it still shows.
    if (event->type() == QEvent::Close && watched == window(WindowId::main))
        keepMainWindowGeometry();
    return QObject::eventFilter(watched, event);
}

void VokApp::openWindow(WindowId id) {
    // Left up, the panel would keep the keys and take the first click on the main window.
    if (id == WindowId::main)
        m_panelWindow->hide();
    QWidget* window = makeWindow(id);
    // A hidden file window waits for what the file holds, which it opens on with the focus
    // where Return does its work: shown while the file is read it would change its face,
    // its size and its focus under a screen reader. A long read shows its progress.
    if (id == WindowId::file && !window->isVisible() && m_model->fileReading()) {
        m_fileWindowDue = true;
        m_fileWindowDelay.start();
        return;
    }
    if (id == WindowId::welcome) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    WindowFront::bring(window);
}

void VokApp::bringFileWindow() {
    if (!std::exchange(m_fileWindowDue, false))
        return;
    m_fileWindowDelay.stop();
    WindowFront::bring(window(WindowId::file));
}

void VokApp::showPanel(QPoint at) {
    m_panelWindow->showAt(at);
}

void VokApp::showPanel() {
    m_panelWindow->showWhole(QCursor::pos());
}

void VokApp::openSettings() {
    if (m_model->windowSection() != MainWindowSection::general)
        m_model->setWindowSection(MainWindowSection::general);
    openWindow(WindowId::main);
}

void VokApp::leaveDesktop() {
    setTray(nullptr);
    m_panelWindow->hide();
    for (const auto& made : m_windows)
        if (made.second)
            made.second->hide();
    if (auto* main = qobject_cast<MainWindow*>(window(WindowId::main)))
        main->setServices(nullptr);
    delete m_services;
    m_services = nullptr;
}

void VokApp::openFiles(const QStringList& paths) {
    for (const QString& path : paths)
        m_model->receiveInvite(path);
    if (paths.isEmpty())
        showPanel();
}

} // namespace vok
