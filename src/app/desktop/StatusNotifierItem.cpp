/*
 * Shows the program's tray item to desktop panels over D-Bus. An adaptor answers the host's
 * property reads from the item's current state and passes its clicks on, while a DBusMenu serves
 * the menu at its own path. The constructor exports these objects, takes a bus name and registers
 * it with the watcher, and each watcher that appears later is told again. When a TrayItem setter
 * stores a new value, a hook here emits the matching signal to hosts. Every registration also
 * looks up the program behind the watcher, which decides whether the label counts as drawn.
 */
#include "app/desktop/StatusNotifierItem.h"

#include "app/desktop/DBusMenu.h"

#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QtEndian>

#include <unistd.h>

namespace vok {

// The field order is the wire format: the reader below must take the fields in the same order,
// inside one structure.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusImage& image) {
    arg.beginStructure();
    arg << image.width << image.height << image.data;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusImage& image) {
    arg.beginStructure();
    arg >> image.width >> image.height >> image.data;
    arg.endStructure();
    return arg;
}

// The nested image list goes out element by element through the DBusImage operator, so that type
// must be registered with QtDBus too.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusToolTip& toolTip) {
    arg.beginStructure();
    arg << toolTip.iconName << toolTip.iconPixmap << toolTip.title << toolTip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusToolTip& toolTip) {
    arg.beginStructure();
    arg >> toolTip.iconName >> toolTip.iconPixmap >> toolTip.title >> toolTip.text;
    arg.endStructure();
    return arg;
}

// The org.kde.StatusNotifierItem interface of a StatusNotifierItem.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(vok::DBusImageList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(vok::DBusToolTip ToolTip READ toolTip)
    // What screen readers say for the icon, on hosts that follow AppIndicator.
    Q_PROPERTY(QString IconAccessibleDesc READ accessibleDesc)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    // The item is the adaptor's parent, which is how QtDBus finds it when the item is exported.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item)
        , m_item(item) {}

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("vok"); }
    QString title() const { return m_item->title(); }
    QString status() const { return QStringLiteral("Active"); }
    // With the icon names empty, the picture can only come from the pixels in IconPixmap.
    QString empty() const { return {}; }
    DBusImageList iconPixmap() const { return m_item->m_images; }
    DBusToolTip toolTip() const { return {{}, {}, m_item->toolTipTitle(), m_item->toolTipText()}; }
    QString accessibleDesc() const { return m_item->toolTipText(); }
    // False asks the host to call Activate on a left click instead of opening the menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(StatusNotifierItem::menuPath); }
    QString label() const { return m_item->label(); }
    QString labelGuide() const { return StatusNotifierItem::labelGuide(m_item->label()); }

public Q_SLOTS:
    void Activate(int x, int y) { m_item->activate(x, y); }
    // Accepted and ignored; without the slot a host's call would come back as an unknown method.
    void SecondaryActivate(int x, int y) {
        Q_UNUSED(x);
        Q_UNUSED(y);
    }
    void ContextMenu(int x, int y) { m_item->contextMenu(x, y); }
    void Scroll(int delta, const QString& orientation) {
        Q_UNUSED(delta);
        Q_UNUSED(orientation);
    }

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    // Carries the new label and its guide, so the host need not read the properties back.
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem* m_item;
};

// The static's initialiser runs the lambda once per process, however many items call this. QtDBus
// needs the registrations to know the signatures of the three types.
void StatusNotifierItem::registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusImage>();
        qDBusRegisterMetaType<DBusImageList>();
        qDBusRegisterMetaType<DBusToolTip>();
        return true;
    }();
    Q_UNUSED(registered);
}

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : TrayItem(parent)
    , m_bus(std::move(bus)) {
    registerTypes();
    m_adaptor = new StatusNotifierItemAdaptor(this);
    // The texts stand in the order of Entry because the callback casts the index straight back:
    // index 2 becomes Entry::quit and ends in quitRequested.
    m_menu = std::make_unique<DBusMenu>(
        m_bus, menuPath,
        QStringList{entryText(Entry::open), entryText(Entry::settings), entryText(Entry::quit)},
        [this](int index) { trigger(static_cast<Entry>(index)); });
    // Exported before the watcher hears the name, so a host that asks at once finds the item and
    // its adaptor.
    m_bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors);

    // The name hosts have known longest; the unique name when it is taken.
    static int count = 0;
    // The count only grows, so a second item in one process never asks for the first one's name:
    // process 4321 asks for names ending in -4321-1, then -4321-2.
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++count);
    if (!m_bus.registerService(m_serviceName))
        m_serviceName = m_bus.baseService();

    m_watcher = new QDBusServiceWatcher(watcherService, m_bus,
                                        QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &StatusNotifierItem::registerWithWatcher);
    // Covers a watcher that is already running; the connection above covers later ones. No images
    // exist yet, so the icon reaches hosts through NewIcon after setIcon.
    registerWithWatcher();
}

// The unique name belongs to the connection and cannot be given up, so only a name that was really
// acquired is unregistered.
StatusNotifierItem::~StatusNotifierItem() {
    m_bus.unregisterObject(itemPath);
    if (m_serviceName != m_bus.baseService())
        m_bus.unregisterService(m_serviceName);
}

void StatusNotifierItem::registerWithWatcher() {
    // Not awaited: without a watcher the call fails, and a watcher that comes later is told.
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    // Only the bus name is sent, so hosts look for the item at the standard path, which itemPath
    // must match.
    call << m_serviceName;
    m_bus.asyncCall(call);
    findHost();
}

// Asks the bus for the process id behind the watcher's name, then reads that process's command
// line. It runs at each registration because a new watcher may be another program.
void StatusNotifierItem::findHost() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << watcherService;
    // The pending call is a child of the item, so an answer that comes after the item is gone
    // reaches nobody.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                // Cleared first: if the bus or /proc gives no answer, the name stays empty and the
                // label counts as not drawn.
                m_hostProgram.clear();
                if (!reply.isError()) {
                    // The command line's first word; /proc is in memory, never a wait.
                    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(reply.value()));
                    // Arguments are separated by zero bytes: "/usr/bin/gnome-shell", a zero byte
                    // and "--replace" give "gnome-shell".
                    if (commandLine.open(QIODevice::ReadOnly))
                        m_hostProgram = QFileInfo(QString::fromLocal8Bit(
                                                      commandLine.read(4096).split('\0').value(0)))
                                            .fileName();
                }
                setDrawsLabel(hostDrawsLabel(m_hostProgram));
            });
}

// The match is exact and case-sensitive, on a bare file name without its folder; an empty name
// gives false.
bool StatusNotifierItem::hostDrawsLabel(const QString& program) {
    static const QStringList drawing{QStringLiteral("gnome-shell"),
                                     QStringLiteral("indicator-application-service"),
                                     QStringLiteral("ayatana-indicator-application-service")};
    return drawing.contains(program);
}

DBusImageList StatusNotifierItem::imagesOf(const QIcon& icon) {
    DBusImageList images;
    if (icon.isNull())
        return images;
    for (const int size : iconSizes) {
        // The ratio of 1.0 keeps the size in real pixels on scaled screens, and ARGB32 guarantees
        // four bytes per pixel for the copy below.
        const QImage image =
            icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        // An icon drawn at one size only gives that size for every request.
        bool seen = false;
        for (const DBusImage& earlier : images)
            seen = seen || (earlier.width == image.width() && earlier.height == image.height());
        // With a 22-pixel picture as the largest, the requests for 32 and 48 both come back as 22
        // by 22 and add nothing.
        if (seen)
            continue;
        DBusImage out{image.width(), image.height(), {}};
        // Rows are packed without gaps: 22 by 22 pixels take 1936 bytes.
        out.data.resize(qsizetype(image.width()) * image.height() * 4);
        auto* bytes = reinterpret_cast<uchar*>(out.data.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            // Alpha comes first whatever the machine's byte order: 0xFF102030 is written as FF 10
            // 20 30.
            for (int x = 0; x < image.width(); ++x, bytes += 4)
                qToBigEndian(line[x], bytes);
        }
        images.append(out);
    }
    return images;
}

// "12:34" becomes "00:00", so the guide stays the same while only digits change.
QString StatusNotifierItem::labelGuide(const QString& label) {
    QString guide = label;
    for (QChar& c : guide)
        if (c.isDigit())
            c = QLatin1Char('0');
    return guide;
}

// setIcon compares cache keys only, so a newly made icon with the same picture gets this far;
// comparing the pixels spares hosts a needless NewIcon.
void StatusNotifierItem::iconChanged() {
    DBusImageList images = imagesOf(icon());
    if (images == m_images)
        return;
    m_images = std::move(images);
    Q_EMIT m_adaptor->NewIcon();
}

void StatusNotifierItem::labelChanged() {
    Q_EMIT m_adaptor->XAyatanaNewLabel(label(), labelGuide(label()));
}

void StatusNotifierItem::toolTipChanged() {
    Q_EMIT m_adaptor->NewToolTip();
}

void StatusNotifierItem::titleChanged() {
    Q_EMIT m_adaptor->NewTitle();
}

void StatusNotifierItem::activate(int x, int y) {
    // Hosts that know no point send 0, 0.
    Q_EMIT activated(x == 0 && y == 0 ? QCursor::pos() : QPoint(x, y));
}

// popup returns at once, so the host's call is not held up while the menu is open. The entries end
// in trigger, as those of the exported menu do.
void StatusNotifierItem::contextMenu(int x, int y) {
    menu()->popup(x == 0 && y == 0 ? QCursor::pos() : QPoint(x, y));
}

} // namespace vok

#include "StatusNotifierItem.moc"
