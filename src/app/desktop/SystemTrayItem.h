#pragma once

#include "app/desktop/TrayItem.h"

#include <QSystemTrayIcon>

namespace vok {

// The tray item for hosts without a StatusNotifierWatcher: Qt's tray icon, with the icon and
// the tooltip only (the label is not drawn there; the panel and the window show the clock).
class SystemTrayItem final : public TrayItem {
    Q_OBJECT
public:
    explicit SystemTrayItem(QObject* parent = nullptr);

protected:
    void iconChanged() override;
    void labelChanged() override {}
    void toolTipChanged() override;

private:
    QSystemTrayIcon m_icon;
};

} // namespace vok
