#include "app/desktop/TrayItem.h"

#include "app/desktop/StatusNotifierItem.h"
#include "app/desktop/SystemTrayItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QMenu>

#include <utility>

namespace vok {

QString TrayItem::entryText(Entry entry) {
    switch (entry) {
    case Entry::open:
        return QStringLiteral("Open");
    case Entry::settings:
        return QStringLiteral("Settings\u2026");
    case Entry::quit:
        return QStringLiteral("Quit");
    }
    return {};
}

TrayItem* TrayItem::create(QObject* parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return new SystemTrayItem(parent);
    // Watched before asked: a host that comes up just after the answer is heard of all the
    // same, however long the program then takes to get to its events.
    auto hosts = std::make_unique<QDBusServiceWatcher>(StatusNotifierItem::watcherService, bus,
                                                       QDBusServiceWatcher::WatchForRegistration);
    // On this path the local watcher is simply dropped, since the new item watches for itself.
    if (bus.interface()->isServiceRegistered(StatusNotifierItem::watcherService).value())
        return new StatusNotifierItem(bus, parent);
    auto* standIn = new SystemTrayItem(parent);
    QDBusServiceWatcher* watcher = hosts.release();
    watcher->setParent(standIn);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, standIn, [standIn, watcher, bus] {
        // Our own item watches for hosts from now on, and registers again with each.
        watcher->disconnect(standIn);
        standIn->offerSuccessor(new StatusNotifierItem(bus));
    });
    return standIn;
}

TrayItem::TrayItem(QObject* parent)
    : QObject(parent) {}

TrayItem::~TrayItem() = default;

// The cache key tells copies of one icon from separately made ones without comparing pixels.
void TrayItem::setIcon(const QIcon& icon) {
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    iconChanged();
}

void TrayItem::setLabel(const QString& label) {
    if (label == m_label)
        return;
    m_label = label;
    labelChanged();
}

void TrayItem::setToolTip(const QString& title, const QString& text) {
    if (title == m_toolTipTitle && text == m_toolTipText)
        return;
    m_toolTipTitle = title;
    m_toolTipText = text;
    toolTipChanged();
}

void TrayItem::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    titleChanged();
}

void TrayItem::setDrawsLabel(bool draws) {
    if (draws == m_drawsLabel)
        return;
    m_drawsLabel = draws;
    Q_EMIT drawsLabelChanged();
}

// An earlier successor that nobody took is deleted first, so at most one is kept.
void TrayItem::offerSuccessor(TrayItem* successor) {
    delete m_successor;
    m_successor = successor;
    m_successor->setParent(this);
    Q_EMIT successorReady();
}

// Moving it to this item's parent keeps it alive when this item is deleted. A second call returns
// null.
TrayItem* TrayItem::takeSuccessor() {
    TrayItem* successor = std::exchange(m_successor, nullptr);
    if (successor)
        successor->setParent(parent());
    return successor;
}

void TrayItem::trigger(Entry entry) {
    switch (entry) {
    case Entry::open:
        Q_EMIT openRequested();
        break;
    case Entry::settings:
        Q_EMIT settingsRequested();
        break;
    case Entry::quit:
        Q_EMIT quitRequested();
        break;
    }
}

// The menu has no parent widget, so the unique_ptr alone owns it.
QMenu* TrayItem::menu() {
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        for (const Entry entry : {Entry::open, Entry::settings, Entry::quit})
            m_menu->addAction(entryText(entry), this, [this, entry] { trigger(entry); });
    }
    return m_menu.get();
}

} // namespace vok
