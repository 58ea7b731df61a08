#pragma once

#include "app/desktop/TrayItem.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QString>

#include <memory>

class QDBusServiceWatcher;

namespace vok {

class DBusMenu;
class StatusNotifierItemAdaptor;

// An image as StatusNotifierItem carries it, (iiay): ARGB32 pixels in network byte order.
struct DBusImage {
    int width = 0;
    int height = 0;
    QByteArray data;
    bool operator==(const DBusImage&) const = default;
};
using DBusImageList = QList<DBusImage>;
// (sa(iiay)ss)
struct DBusToolTip {
    QString iconName;
    DBusImageList iconPixmap;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& arg, const DBusImage& image);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusImage& image);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusToolTip& toolTip);

// Our own org.kde.StatusNotifierItem over QtDBus, with the AppIndicator label beside the icon
// and the menu exported as com.canonical.dbusmenu. It registers with the watcher now and
// again each time a watcher appears (a restarted panel).
class StatusNotifierItem final : public TrayItem {
    Q_OBJECT
public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");
    // The icon's sizes, in pixels, that hosts pick from.
    static constexpr int iconSizes[] = {16, 22, 32, 48};

    explicit StatusNotifierItem(QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // The bus name the watcher was given.
    const QString& serviceName() const { return m_serviceName; }
    // A watcher is on the bus: a tray shows the item.
    bool hasHost() const override { return true; }
    // The program that owns the watcher (the file name it was started by), once found.
    const QString& hostProgram() const { return m_hostProgram; }
    // Hosts known to draw the AppIndicator label: GNOME Shell's AppIndicator extension and
    // the indicator application service (Unity, MATE, Xfce's indicator plug-in). Xfce's
    // panel, KDE Plasma and snixembed draw none.
    static bool hostDrawsLabel(const QString& program);

    static DBusImageList imagesOf(const QIcon& icon);
    // Sizes the host's label: the label with every digit a zero.
    static QString labelGuide(const QString& label);
    static void registerTypes();

protected:
    void iconChanged() override;
    void labelChanged() override;
    void toolTipChanged() override;
    void titleChanged() override;

private:
    friend class StatusNotifierItemAdaptor;

    void registerWithWatcher();
    void findHost();
    void activate(int x, int y);
    void contextMenu(int x, int y);

    QDBusConnection m_bus;
    QString m_serviceName;
    QString m_hostProgram;
    DBusImageList m_images;
    StatusNotifierItemAdaptor* m_adaptor = nullptr;
    std::unique_ptr<DBusMenu> m_menu;
    QDBusServiceWatcher* m_watcher = nullptr;
};

} // namespace vok

Q_DECLARE_METATYPE(vok::DBusImage)
Q_DECLARE_METATYPE(vok::DBusToolTip)
