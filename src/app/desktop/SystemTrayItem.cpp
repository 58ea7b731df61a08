/*
 * Passes the tray item's icon, tooltip, menu and clicks through Qt's own tray icon.
 */
#include "app/desktop/SystemTrayItem.h"

#include <QCursor>

namespace vok {

SystemTrayItem::SystemTrayItem(QObject* parent)
    : TrayItem(parent) {
    // The tray icon does not take ownership; TrayItem keeps the menu.
    m_icon.setContextMenu(menu());
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as a double or middle click, are ignored.
                if (reason == QSystemTrayIcon::Trigger)
                    Q_EMIT activated(QCursor::pos());
            });
}

bool SystemTrayItem::hasHost() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayItem::iconChanged() {
    m_icon.setIcon(icon());
    // Shown only once there is something to show.
    if (!icon().isNull())
        m_icon.show();
}

// The line break appears only when both parts have text.
void SystemTrayItem::toolTipChanged() {
    const QString title = toolTipTitle();
    const QString text = toolTipText();
    m_icon.setToolTip(title.isEmpty()  ? text
                      : text.isEmpty() ? title
                                       : title + QLatin1Char('\n') + text);
}

} // namespace vok
