#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace vok::testing {

// Hears each message Qt hands to screen readers to speak while it lives: a notification that
// shows, which a reader speaks wherever the focus is. Offscreen, Qt tells nobody until its
// platform accessibility is switched on, as a reader connecting would. Made after a
// FocusEvents, it passes every event on to it.
class ShownMessages {
public:
    ShownMessages() {
        instance() = this;
        m_before = QAccessible::installUpdateHandler(&ShownMessages::handle);
        if (QPlatformAccessibility* platform = platformAccessibility())
            platform->setActive(true);
    }
    ~ShownMessages() {
        if (QPlatformAccessibility* platform = platformAccessibility())
            platform->setActive(false);
        QAccessible::installUpdateHandler(m_before);
        instance() = nullptr;
    }
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;

    static bool canHear() { return platformAccessibility() != nullptr; }

    // Each message spoken, in its words as it showed.
    const QStringList& said() const { return m_said; }
    // Each change of a part's expanded state told, as "objectName: expanded" or "collapsed".
    const QStringList& expansions() const { return m_expansions; }
    void clear() {
        m_said.clear();
        m_expansions.clear();
    }

private:
    static ShownMessages*& instance() {
        static ShownMessages* current = nullptr;
        return current;
    }
    static QPlatformAccessibility* platformAccessibility() {
        QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
        return integration ? integration->accessibility() : nullptr;
    }
    static void handle(QAccessibleEvent* event) {
        ShownMessages* self = instance();
        if (!self)
            return;
        if (self->m_before)
            self->m_before(event);
        QAccessibleInterface* accessible = event->accessibleInterface();
        if (!accessible)
            return;
        if (event->type() == QAccessible::StateChanged &&
            static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().expanded)
            self->m_expansions.append(
                (event->object() ? event->object()->objectName() : QString()) +
                (accessible->state().expanded ? QStringLiteral(": expanded")
                                              : QStringLiteral(": collapsed")));
        if (event->type() == QAccessible::ObjectShow &&
            accessible->role() == QAccessible::Notification)
            self->m_said.append(accessible->text(QAccessible::Name));
    }

    QAccessible::UpdateHandler m_before = nullptr;
    QStringList m_said;
    QStringList m_expansions;
};

} // namespace vok::testing
