#pragma once

#include "app/desktop/TrayItem.h"

#include <QSystemTrayIcon>

namespace vok {

// The tray item for hosts without a StatusNotifierWatcher: Qt's tray icon, with the icon and
// the tooltip only (the label is never drawn there: the icon carries the time).
class SystemTrayItem final : public TrayItem {
    Q_OBJECT
public:
    explicit SystemTrayItem(QObject* parent = nullptr);

    // An XEmbed tray on the X server.
    bool hasHost() const override;

protected:
    void iconChanged() override;
    void labelChanged() override {}
    void toolTipChanged() override;

private:
    QSystemTrayIcon m_icon;
};

} // namespace vok
