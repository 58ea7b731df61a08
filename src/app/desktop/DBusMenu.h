#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace vok {

// One item of a com.canonical.dbusmenu layout, (ia{sv}av): the children are variants that
// each hold an item.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};
// (ia{sv})
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
// (ias)
struct DBusMenuItemKeys {
    int id = 0;
    QStringList properties;
};
// (isvu)
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& keys);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& keys);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event);

// A flat menu of plain entries exported as com.canonical.dbusmenu, for tray hosts that draw
// the item's menu themselves. The root is id 0; the entries are ids 1, 2, ... in order.
class DBusMenu : public QObject {
    Q_OBJECT
public:
    using Clicked = std::function<void(int index)>;

    DBusMenu(QDBusConnection bus, QString path, QStringList labels, Clicked clicked,
             QObject* parent = nullptr);
    ~DBusMenu() override;

    const QString& path() const { return m_path; }
    // The label as dbusmenu writes it: an underscore marks a mnemonic, so a literal one doubles.
    static QString dbusLabel(const QString& text);
    static void registerTypes();

private:
    friend class DBusMenuAdaptor;

    DBusMenuLayoutItem layout(int parentId, int depth, const QStringList& names) const;
    QVariantMap properties(int id, const QStringList& names) const;
    bool exists(int id) const { return id >= 0 && id <= m_labels.size(); }
    void event(int id, const QString& eventId);

    QDBusConnection m_bus;
    QString m_path;
    QStringList m_labels;
    Clicked m_clicked;
};

} // namespace vok

Q_DECLARE_METATYPE(vok::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(vok::DBusMenuItem)
Q_DECLARE_METATYPE(vok::DBusMenuItemKeys)
Q_DECLARE_METATYPE(vok::DBusMenuEvent)
