#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace vok::testing {

// Hears every focus event and every message Qt hands to screen readers while it lives, as a
// reader connecting would: offscreen, Qt tells nobody until its platform accessibility is switched
// on.
class FocusEvents {
public:
    struct Heard {
        // The widget's object name, and what the reader is told of the part that has the
        // focus: its role, its name and whether it is checked.
        QString object;
        QAccessible::Role role;
        QString name;
        bool checked;
        bool focused;
    };

    FocusEvents() {
        instance() = this;
        m_before = QAccessible::installUpdateHandler(&FocusEvents::handle);
        if (QPlatformAccessibility* platform = platformAccessibility())
            platform->setActive(true);
    }
    ~FocusEvents() {
        if (QPlatformAccessibility* platform = platformAccessibility())
            platform->setActive(false);
        QAccessible::installUpdateHandler(m_before);
        instance() = nullptr;
    }
    FocusEvents(const FocusEvents&) = delete;
    FocusEvents& operator=(const FocusEvents&) = delete;

    static bool canHear() { return platformAccessibility() != nullptr; }

    const QList<Heard>& heard() const { return m_heard; }
    // Each focus event as "objectName: name".
    QStringList said() const {
        QStringList lines;
        for (const Heard& heard : m_heard)
            lines << heard.object + QStringLiteral(": ") + heard.name;
        return lines;
    }
    void clear() { m_heard.clear(); }
    // The messages readers spoke as they showed, in order.
    const QStringList& messages() const { return m_messages; }
    // The same messages read as a reader reads them, once it comes to them: by asking each
    // for its words now, after whatever happened since it showed. "(gone)" for one deleted.
    // Forgets them.
    QStringList takeMessagesReadNow() {
        QStringList read;
        for (const QAccessible::Id id : std::as_const(m_shown)) {
            QAccessibleInterface* accessible = QAccessible::accessibleInterface(id);
            read.append(accessible ? accessible->text(QAccessible::Name)
                                   : QStringLiteral("(gone)"));
        }
        m_shown.clear();
        return read;
    }

private:
    static FocusEvents*& instance() {
        static FocusEvents* current = nullptr;
        return current;
    }
    static QPlatformAccessibility* platformAccessibility() {
        QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
        return integration ? integration->accessibility() : nullptr;
    }
    static void handle(QAccessibleEvent* event) {
        FocusEvents* self = instance();
        if (!self)
            return;
        QAccessibleInterface* accessible = event->accessibleInterface();
        if (!accessible)
            return;
        // A notification is spoken as it shows, wherever the focus is.
        if (event->type() == QAccessible::ObjectShow &&
            accessible->role() == QAccessible::Notification) {
            self->m_messages.append(accessible->text(QAccessible::Name));
            self->m_shown.append(QAccessible::uniqueId(accessible));
        }
        if (event->type() != QAccessible::Focus)
            return;
        const QAccessible::State state = accessible->state();
        self->m_heard.append({event->object() ? event->object()->objectName() : QString(),
                              accessible->role(), accessible->text(QAccessible::Name),
                              bool(state.checked), bool(state.focused)});
    }

    QAccessible::UpdateHandler m_before = nullptr;
    QList<Heard> m_heard;
    QStringList m_messages;
    QList<QAccessible::Id> m_shown;
};

} // namespace vok::testing
