#include "app/views/components/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace vok {

namespace {

constexpr char hiddenFromReadersKey[] = "vokHiddenFromReaders";
constexpr char messageKey[] = "vokReadAsMessage";
constexpr char expandedKey[] = "vokExpanded";

// A decoration, or one until it is given a name (a symbol that stands alone reads as usual).
class HiddenFromReaders : public QAccessibleWidget {
public:
    HiddenFromReaders(QWidget* widget, bool unlessNamed)
        : QAccessibleWidget(widget)
        , m_unlessNamed(unlessNamed) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (hidden()) {
            state.invisible = true;
            state.focusable = false;
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        return hidden() ? QString() : QAccessibleWidget::text(kind);
    }
    // What it holds is decoration too.
    int childCount() const override { return hidden() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return hidden() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return hidden() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return hidden() ? nullptr : QAccessibleWidget::childAt(x, y);
    }

private:
    bool hidden() const { return !m_unlessNamed || widget()->accessibleName().isEmpty(); }

    bool m_unlessNamed;
};

// A message, or plain text while its words were already spoken.
QAccessible::Role messageRole(const QWidget* widget, QAccessible::Role otherwise) {
    const QVariant message = widget->property(messageKey);
    if (!message.isValid())
        return otherwise;
    return message.toBool() ? QAccessible::Notification : QAccessible::StaticText;
}

class SpokenTextInterface : public QAccessibleWidget {
public:
    SpokenTextInterface(QWidget* widget, const SpokenText& spoken)
        : QAccessibleWidget(widget, QAccessible::StaticText)
        , m_spoken(spoken) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return m_spoken.spokenText();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::Role role() const override {
        return messageRole(widget(), QAccessible::StaticText);
    }

private:
    const SpokenText& m_spoken;
};

// The program's windows as readers list them. Qt leaves every popup out, menus and the panel
// alike; a popup with a title of its own (the panel) is a window a person moves to.
class ProgramWindows : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface* child(int index) const override {
        const QObjectList shown = windows();
        return index >= 0 && index < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    static QObjectList windows() {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Desktop ||
                (window->type() == Qt::Popup && window->title().isEmpty()))
                continue;
            if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object())
                list.append(root->object());
        }
        return list;
    }
};

// A message: spoken as it shows, named by its words (a label's text where it has no name).
class MessageInterface : public QAccessibleWidget {
public:
    explicit MessageInterface(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}
    QAccessible::Role role() const override {
        return messageRole(widget(), QAccessible::Notification);
    }
    QString text(QAccessible::Text kind) const override {
        const auto* label = qobject_cast<const QLabel*>(widget());
        if (kind == QAccessible::Name && label && widget()->accessibleName().isEmpty())
            return label->text();
        return QAccessibleWidget::text(kind);
    }
};

// A button that opens and closes what follows it: readers say expanded or collapsed.
class ExpandingButton : public QAccessibleWidget {
public:
    explicit ExpandingButton(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = widget()->property(expandedKey).toBool();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            static_cast<QAbstractButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* programFactory(const QString&, QObject* object) {
    if (object && object == QCoreApplication::instance())
        return new ProgramWindows;
    return nullptr;
}

QAccessibleInterface* readersFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (const QVariant hidden = widget->property(hiddenFromReadersKey); hidden.isValid())
        return new HiddenFromReaders(widget, hidden.toBool());
    if (auto* button = qobject_cast<QAbstractButton*>(widget);
        button && widget->property(expandedKey).isValid())
        return new ExpandingButton(button);
    if (const auto* spoken = dynamic_cast<const SpokenText*>(widget))
        return new SpokenTextInterface(widget, *spoken);
    if (widget->property(messageKey).isValid())
        return new MessageInterface(widget);
    return nullptr;
}

std::function<void(const QWidget*, Announcement)>& announcementListener() {
    static std::function<void(const QWidget*, Announcement)> listener;
    return listener;
}

// Drops an interface made before the widget's kind was known, unless it already is what
// `made` makes; the next reader gets ours.
void forgetCachedInterface(QWidget* widget, bool (*made)(QAccessibleInterface*)) {
    QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget);
    if (cached && !made(cached))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

void installReadersFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(readersFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The program's own interface is made once, as soon as a reader connects: before any widget.
// Only this one is installed that early: the widgets' factory must come after Qt's own.
[[maybe_unused]] const bool programFactoryAtStart =
    (QAccessible::installFactory(programFactory), true);

// Qt's bridge to AT-SPI passes on a change of the checked state but drops one of the expanded
// state, which readers speak as "expanded" or "collapsed": it is sent here as the bridge sends
// the others, over the bridge's own connection to the accessibility bus.
void tellAtspiOfExpansion(QWidget* widget, bool expanded) {
    const QDBusConnection bus(QStringLiteral("a11y"));
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    if (!bus.isConnected() || !interface)
        return;
    const auto reference = [&bus](const QString& path) {
        QDBusArgument argument;
        argument.beginStructure();
        argument << bus.baseService() << QDBusObjectPath(path);
        argument.endStructure();
        return QVariant::fromValue(argument);
    };
    const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
    const QString path = prefix + QString::number(QAccessible::uniqueId(interface));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    signal << QStringLiteral("expanded") << int(expanded) << 0
           << QVariant::fromValue(QDBusVariant(reference(path)))
           << reference(prefix + QStringLiteral("root"));
    bus.send(signal);
}

} // namespace

void hideFromReaders(QWidget* widget, bool unlessNamed) {
    installReadersFactory();
    widget->setProperty(hiddenFromReadersKey, unlessNamed);
    // A label announces its text as it is made, which leaves Qt's own interface in the cache.
    forgetCachedInterface(widget, [](QAccessibleInterface* cached) {
        return dynamic_cast<HiddenFromReaders*>(cached) != nullptr;
    });
}

void readAsMessage(QWidget* widget, bool message) {
    installReadersFactory();
    const bool first = !widget->property(messageKey).isValid();
    widget->setProperty(messageKey, message);
    if (first)
        forgetCachedInterface(widget, [](QAccessibleInterface* cached) {
            return dynamic_cast<SpokenTextInterface*>(cached) ||
                   dynamic_cast<MessageInterface*>(cached);
        });
}

void setExpandedForReaders(QAbstractButton* button, bool expanded) {
    installReadersFactory();
    const QVariant before = button->property(expandedKey);
    button->setProperty(expandedKey, expanded);
    if (!before.isValid()) {
        forgetCachedInterface(button, [](QAccessibleInterface* cached) {
            return dynamic_cast<ExpandingButton*>(cached) != nullptr;
        });
        return;
    }
    if (before.toBool() == expanded || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.expanded = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
    tellAtspiOfExpansion(button, expanded);
}

void announceMessage(QWidget* widget, bool appearing) {
    if (!widget)
        return;
    if (announcementListener())
        announcementListener()(widget, Announcement::message);
    if (appearing || !QAccessible::isActive())
        return;
    // Readers speak a notification as it shows; Qt 6.4 has no other way to ask them to.
    QAccessibleEvent event(widget, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

SpokenText::SpokenText() {
    installReadersFactory();
}

void setSpokenName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() == name)
        return;
    widget->setAccessibleName(name);
    if (announcementListener())
        announcementListener()(widget, Announcement::changedText);
}

void announceNameChange(QWidget* widget) {
    if (!widget)
        return;
    if (announcementListener())
        announcementListener()(widget, Announcement::changedText);
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void announceFocus(QWidget* widget, int child) {
    if (!widget || !QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void setAnnouncementListener(std::function<void(const QWidget*, Announcement)> listener) {
    announcementListener() = std::move(listener);
}

ReaderNote::ReaderNote(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("readerNote"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    readAsMessage(this);
    // Kept hidden between sentences: a window that shows again shows every shown child,
    // which readers would take for the sentence said again.
    hide();
}

void ReaderNote::say(const QString& sentence) {
    if (!window()->isVisible())
        return;
    // Installed again each time: the note may have been moved into another window meanwhile.
    // A note hidden only with its parent would show again with it, and be said again.
    window()->installEventFilter(this);
    if (parentWidget() && parentWidget() != window())
        parentWidget()->installEventFilter(this);
    hide();
    setAccessibleName(sentence);
    // Readers speak a notification as it shows: Qt says so as it shows.
    show();
    announceMessage(this, true);
}

bool ReaderNote::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == window() || watched == parentWidget()) && event->type() == QEvent::Hide)
        hide();
    return QWidget::eventFilter(watched, event);
}

bool ClockAnnouncement::due(double seconds, bool isPaused) {
    const auto minute = qint64(std::floor(std::max(0.0, seconds) / 60));
    if (minute == m_minute && isPaused == m_paused)
        return false;
    m_minute = minute;
    m_paused = isPaused;
    return true;
}

} // namespace vok
