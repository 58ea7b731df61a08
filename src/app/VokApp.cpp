#include "app/VokApp.h"

#include "AdministrationRegistry.h"
#include "app/MenuBarLabel.h"
#include "app/PanelWindow.h"
#include "app/desktop/TrayItem.h"
#include "app/services/SystemServices.h"
#include "app/views/ViewJobs.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"
#include "app/views/components/WindowFront.h"
#include "app/views/main/MainWindow.h"
#include "app/views/main/VokFile.h"
#include "app/views/main/Welcome.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"

#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace vok {

namespace {

// Tray hosts draw the picture as it is, on light and dark bars alike: a white symbol on an
// accent-coloured tile reads on both.
QIcon trayIcon(const QString& symbolName) {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap tile(side, side);
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::action());
        const double radius = side * 0.24;
        painter.drawRoundedRect(QRectF(0, 0, side, side), radius, radius);
        const int glyph = qRound(side * 0.76);
        const int inset = (side - glyph) / 2;
        painter.drawPixmap(inset, inset, Symbols::pixmap(symbolName, glyph, Qt::white));
        painter.end();
        icon.addPixmap(tile);
    }
    return icon;
}

} // namespace

VokApp::VokApp(std::shared_ptr<Defaults> defaults, Desktop desktop, QString dataFolder,
               TrayItem* tray, QObject* parent)
    : QObject(parent)
    , m_model(std::make_unique<AppModel>(std::move(defaults), std::move(desktop),
                                         std::move(dataFolder))) {
    m_panel = assemblePanel(*m_model);
    PanelState& state = m_panel->state();
    m_panelWindow = new PanelWindow(m_panel);
    connect(&state, &PanelState::dismissRequested, m_panelWindow, &QWidget::hide);
    connect(&state, &PanelState::mainWindowRequested, this,
            [this] { openWindow(QStringLiteral("main")); });
    connect(&state, &PanelState::quitRequested, this, &VokApp::quitRequested);
    connect(m_panelWindow, &PanelWindow::shown, m_panel, &TrackerPopover::shown);
    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), m_panelWindow);
    connect(settings, &QShortcut::activated, this, &VokApp::openSettings);

    // Every opened file raises the counter; each raise brings the file window forward.
    connect(m_model.get(), &AppModel::inviteRequestsChanged, this,
            [this] { openWindow(QStringLiteral("file")); });

    m_label = new MenuBarLabel(*m_model, this);
    connect(m_label, &MenuBarLabel::changed, this, &VokApp::refreshTray);
    if (tray)
        setTray(tray);
}

VokApp::~VokApp() {
    // Everything that watches the model goes before it.
    delete m_services;
    delete m_label;
    delete m_panelWindow;
    for (const QPointer<QWidget>& window : std::as_const(m_windows))
        delete window.data();
}

void VokApp::startServices() {
    if (m_services)
        return;
    m_services = new SystemServices(*m_model, this);
    if (auto* main = qobject_cast<MainWindow*>(window(QStringLiteral("main"))))
        main->setServices(m_services);
}

void VokApp::setTray(TrayItem* tray) {
    if (tray == m_tray)
        return;
    delete m_tray;
    m_tray = tray;
    m_traySymbol.clear();
    if (m_tray)
        wireTray();
}

void VokApp::wireTray() {
    connect(m_tray, &TrayItem::activated, this, [this](QPoint at) { showPanel(at); });
    connect(m_tray, &TrayItem::openRequested, this, [this] { showPanel(); });
    connect(m_tray, &TrayItem::settingsRequested, this, &VokApp::openSettings);
    connect(m_tray, &TrayItem::quitRequested, this, &VokApp::quitRequested);
    refreshTray();
}

void VokApp::refreshTray() {
    if (!m_tray)
        return;
    const MenuBarLabel::State& label = m_label->state();
    // Drawn once per symbol: the label changes every second, the symbol seldom.
    if (label.symbolName != m_traySymbol) {
        m_traySymbol = label.symbolName;
        m_tray->setIcon(trayIcon(label.symbolName));
    }
    m_tray->setLabel(label.caption.value_or(QString()));
    m_tray->setToolTip(label.caption.value_or(QStringLiteral("Vok")), label.accessibilityLabel);
}

QCoro::Task<> VokApp::startUp() {
    co_await m_model->bootstrap();
    const auto completed = [this] {
        return AdministrationRegistry::hasCompletedSetup(*m_model->defaults());
    };
    if (completed())
        co_return;
    // A file opened at launch wins over the welcome: give it a moment to arrive.
    co_await m_model->desktop().sleeper->sleep(0.8, Job());
    if (completed() || m_model->pendingInvite() || m_model->inviteRequests() != 0)
        co_return;
    QWidget* welcome = makeWindow(QStringLiteral("welcome"));
    welcome->show();
    welcome->raise();
    welcome->activateWindow();
}

QWidget* VokApp::makeWindow(const QString& id) {
    if (QWidget* existing = m_windows.value(id))
        return existing;
    QWidget* window = nullptr;
    if (id == QLatin1String("main")) {
        window = new MainWindow(*m_model, m_services);
        window->resize(1200, 800);
        auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window);
        connect(settings, &QShortcut::activated, this, &VokApp::openSettings);
    } else if (id == QLatin1String("welcome")) {
        auto* welcome = new Welcome(*m_model);
        connect(welcome, &Welcome::dismissRequested, welcome, &QWidget::close);
        connect(welcome, &Welcome::mainWindowRequested, this,
                [this] { openWindow(QStringLiteral("main")); });
        window = welcome;
    } else if (id == QLatin1String("file")) {
        auto* file = new VokFile(*m_model);
        connect(file, &VokFile::dismissRequested, file, &QWidget::hide);
        window = file;
    } else {
        return nullptr;
    }
    window->setObjectName(id + QStringLiteral("Window"));
    m_windows.insert(id, window);
    if (id != QLatin1String("welcome"))
        WindowFront::registerWindow(id, window);
    return window;
}

void VokApp::openWindow(const QString& id) {
    QWidget* window = makeWindow(id);
    if (!window)
        return;
    if (id == QLatin1String("welcome")) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    WindowFront::bring(id);
}

void VokApp::showPanel(QPoint at) {
    m_panelWindow->showAt(at);
}

void VokApp::showPanel() {
    showPanel(QCursor::pos());
}

void VokApp::openSettings() {
    if (m_model->windowSection() != MainWindowSection::general)
        m_model->setWindowSection(MainWindowSection::general);
    openWindow(QStringLiteral("main"));
}

void VokApp::leaveDesktop() {
    setTray(nullptr);
    m_panelWindow->hide();
    for (const QPointer<QWidget>& window : std::as_const(m_windows))
        if (window)
            window->hide();
    if (auto* main = qobject_cast<MainWindow*>(window(QStringLiteral("main"))))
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
