/*
 * Exports a fixed list of labels as a menu on D-Bus and reports clicks on it. The stream operators
 * write and read the protocol's structures, with the fields in the same order both ways because
 * the wire carries no field names. The adaptor receives a host's calls and hands them to the
 * DBusMenu that owns it, which computes layouts and properties from its labels on each request. A
 * click travels the same way and ends in the callback, as an index into the labels.
 */
#include "app/desktop/DBusMenu.h"

#include <QDBusMetaType>

namespace vok {

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    // A D-Bus signature cannot contain itself, so the element type is the variant and the nesting
    // stays hidden inside it.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // The target may already hold children, and the loop below only appends.
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        DBusMenuLayoutItem childItem;
        // A structure inside a variant arrives still packed as a QDBusArgument, so this same
        // operator unpacks it, one call for each level of the tree.
        child.variant().value<QDBusArgument>() >> childItem;
        item.children.append(childItem);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItem& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItem& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& keys) {
    arg.beginStructure();
    arg << keys.id << keys.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& keys) {
    arg.beginStructure();
    arg >> keys.id >> keys.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

// The com.canonical.dbusmenu interface of a DBusMenu. The menu never changes, so its
// revision stays 1 and its signals are declared for the hosts but never sent.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenu* menu)
        : QDBusAbstractAdaptor(menu)
        , m_menu(menu) {}

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    // Qt D-Bus sends the return value as the first output and the non-const reference as the
    // second, so the host receives the revision and then the layout.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   vok::DBusMenuLayoutItem& layout) {
        layout = m_menu->layout(parentId, recursionDepth, propertyNames);
        return revision;
    }

    QList<vok::DBusMenuItem> GetGroupProperties(const QList<int>& ids,
                                                const QStringList& propertyNames) {
        // An empty list asks for every item. Ids run without a gap from the root, so with two
        // labels the loop collects 0, 1 and 2 and stops at 3. Ids the host names itself may be
        // unknown; those are left out of the answer.
        QList<int> wanted = ids;
        if (wanted.isEmpty())
            for (int id = 0; m_menu->exists(id); ++id)
                wanted.append(id);
        QList<DBusMenuItem> items;
        for (const int id : wanted)
            if (m_menu->exists(id))
                items.append({id, m_menu->properties(id, propertyNames)});
        return items;
    }

    QDBusVariant GetProperty(int id, const QString& name) {
        return QDBusVariant(m_menu->properties(id, {name}).value(name));
    }

    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp) {
        Q_UNUSED(data);
        Q_UNUSED(timestamp);
        m_menu->event(id, eventId);
    }

    // Delivers the events in the order given and returns the ids that do not exist. The root
    // counts as existing, so its id is not reported, though DBusMenu::event ignores it.
    QList<int> EventGroup(const QList<vok::DBusMenuEvent>& events) {
        QList<int> idErrors;
        for (const DBusMenuEvent& event : events) {
            if (m_menu->exists(event.id))
                m_menu->event(event.id, event.eventId);
            else
                idErrors.append(event.id);
        }
        return idErrors;
    }

    // False tells the host that the layout it already has needs no refresh before it is shown.
    bool AboutToShow(int id) {
        Q_UNUSED(id);
        return false;
    }

    // The returned list, of items that need a refresh, stays empty; unknown ids go out through the
    // second output.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        for (const int id : ids)
            if (!m_menu->exists(id))
                idErrors.append(id);
        return {};
    }

Q_SIGNALS:
    void ItemsPropertiesUpdated(const QList<vok::DBusMenuItem>& updatedProps,
                                const QList<vok::DBusMenuItemKeys>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    static constexpr uint revision = 1;
    DBusMenu* m_menu;
};

// The static's initialiser runs once however many menus are made. The lists need their own
// registration beside their elements, because they are argument types themselves.
void DBusMenu::registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<QList<DBusMenuItem>>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        return true;
    }();
    Q_UNUSED(registered);
}

DBusMenu::DBusMenu(QDBusConnection bus, QString path, QStringList labels, Clicked clicked,
                   QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_path(std::move(path))
    , m_labels(std::move(labels))
    , m_clicked(std::move(clicked)) {
    // This has to precede registerObject: Qt D-Bus exports only slots whose parameter types it
    // knows how to marshal.
    registerTypes();
    // The adaptor becomes a child of this object, which deletes it. ExportAdaptors publishes such
    // attached adaptors and not the object's own members.
    new DBusMenuAdaptor(this);
    m_bus.registerObject(m_path, this, QDBusConnection::ExportAdaptors);
}

DBusMenu::~DBusMenu() {
    m_bus.unregisterObject(m_path);
}

QString DBusMenu::dbusLabel(const QString& text) {
    QString label = text;
    label.replace(QLatin1Char('_'), QStringLiteral("__"));
    return label;
}

// Collects all the properties of the item and then narrows them to the names asked for. No names
// means all of them, unknown names are skipped, and an unknown id gives an empty map.
QVariantMap DBusMenu::properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (exists(id)) {
        // Ids start at 1 for the entries but the list at 0: id 2 shows m_labels.at(1).
        all.insert(QStringLiteral("label"), dbusLabel(m_labels.at(id - 1)));
        all.insert(QStringLiteral("enabled"), true);
        all.insert(QStringLiteral("visible"), true);
    }
    if (names.isEmpty())
        return all;
    QVariantMap chosen;
    for (const QString& name : names)
        if (all.contains(name))
            chosen.insert(name, all.value(name));
    return chosen;
}

// With three labels, parent 0 and depth -1 give the root with children 1, 2 and 3, while depth 0
// gives the root alone. An entry as parent comes back without children at any depth.
DBusMenuLayoutItem DBusMenu::layout(int parentId, int depth, const QStringList& names) const {
    DBusMenuLayoutItem item{parentId, properties(parentId, names), {}};
    // Only the root has children; a depth of -1 means all levels.
    if (parentId == 0 && depth != 0)
        for (int id = 1; exists(id); ++id)
            item.children.append({id, properties(id, names), {}});
    return item;
}

void DBusMenu::event(int id, const QString& eventId) {
    // Other event kinds, the root and ids past the end are dropped, as is a click when no callback
    // was given. Id 1 calls the callback with 0, so the index always fits the labels.
    if (id >= 1 && exists(id) && eventId == QLatin1String("clicked") && m_clicked)
        m_clicked(id - 1);
}

} // namespace vok

#include "DBusMenu.moc"
