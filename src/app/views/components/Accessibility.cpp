#include "app/views/components/Accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace vok {

namespace {

constexpr char hiddenFromReadersKey[] = "vokHiddenFromReaders";
constexpr char messageKey[] = "vokReadAsMessage";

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

class MessageInterface : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::Role role() const override {
        return messageRole(widget(), QAccessibleWidget::role());
    }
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

bool ClockAnnouncement::due(double seconds, bool isPaused) {
    const auto minute = qint64(std::floor(std::max(0.0, seconds) / 60));
    if (minute == m_minute && isPaused == m_paused)
        return false;
    m_minute = minute;
    m_paused = isPaused;
    return true;
}

} // namespace vok
