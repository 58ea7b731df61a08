#include "app/desktop/TrayItem.h"

#include "app/desktop/StatusNotifierItem.h"
#include "app/desktop/SystemTrayItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>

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
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(StatusNotifierItem::watcherService).value())
        return new StatusNotifierItem(bus, parent);
    return new SystemTrayItem(parent);
}

TrayItem::TrayItem(QObject* parent)
    : QObject(parent) {}

TrayItem::~TrayItem() = default;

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

QMenu* TrayItem::menu() {
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        for (const Entry entry : {Entry::open, Entry::settings, Entry::quit})
            m_menu->addAction(entryText(entry), this, [this, entry] { trigger(entry); });
    }
    return m_menu.get();
}

} // namespace vok
