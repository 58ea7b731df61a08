#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace vok::testing {

// Hears every change of a name or a description Qt hands to screen readers while it lives,
// whatever code made it: offscreen, Qt tells nobody until its platform accessibility is
// switched on, as a reader connecting would. Counts a change that left the text as it was as
// a repeat.
class NameChanges {
public:
    NameChanges() {
        instance() = this;
        for (QWidget* widget : QApplication::allWidgets())
            if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget))
                for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description})
                    m_names.insert(key(accessible, kind), accessible->text(kind));
        m_before = QAccessible::installUpdateHandler(&NameChanges::handle);
        if (QPlatformAccessibility* platform = platformAccessibility())
            platform->setActive(true);
    }
    ~NameChanges() {
        if (QPlatformAccessibility* platform = platformAccessibility())
            platform->setActive(false);
        QAccessible::installUpdateHandler(m_before);
        instance() = nullptr;
    }
    NameChanges(const NameChanges&) = delete;
    NameChanges& operator=(const NameChanges&) = delete;

    // Whether Qt tells anyone at all here; without it the lists below stay empty.
    static bool canHear() { return platformAccessibility() != nullptr; }

    // Each change heard, as "objectName|name" ("objectName|description: text").
    const QStringList& heard() const { return m_heard; }
    // Those that sent the name the part already had.
    const QStringList& repeated() const { return m_repeated; }
    // Whether a change came from `root` or a part inside it.
    bool heardFrom(const QObject* root) const {
        for (const QPointer<QObject>& source : m_sources)
            for (const QObject* at = source.data(); at; at = at->parent())
                if (at == root)
                    return true;
        return false;
    }
    void clear() {
        m_heard.clear();
        m_repeated.clear();
        m_sources.clear();
    }

private:
    static NameChanges*& instance() {
        static NameChanges* current = nullptr;
        return current;
    }
    static QPlatformAccessibility* platformAccessibility() {
        QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
        return integration ? integration->accessibility() : nullptr;
    }
    static QString key(QAccessibleInterface* accessible, QAccessible::Text kind) {
        return QString::number(quintptr(accessible->object()), 16) + u'/' +
               QString::number(QAccessible::uniqueId(accessible)) + u'/' + QString::number(kind);
    }
    static void handle(QAccessibleEvent* event) {
        NameChanges* self = instance();
        if (!self || (event->type() != QAccessible::NameChanged &&
                      event->type() != QAccessible::DescriptionChanged))
            return;
        QAccessibleInterface* accessible = event->accessibleInterface();
        if (!accessible)
            return;
        const bool isName = event->type() == QAccessible::NameChanged;
        const QAccessible::Text kind = isName ? QAccessible::Name : QAccessible::Description;
        const QString text = accessible->text(kind);
        const QString what = (event->object() ? event->object()->objectName() : QString()) + u'|' +
                             (isName ? text : QStringLiteral("description: ") + text);
        self->m_heard.append(what);
        self->m_sources.append(event->object());
        const QString id = key(accessible, kind);
        const auto known = self->m_names.constFind(id);
        if (known != self->m_names.constEnd() && *known == text)
            self->m_repeated.append(what);
        self->m_names.insert(id, text);
    }

    QAccessible::UpdateHandler m_before = nullptr;
    QHash<QString, QString> m_names;
    QStringList m_heard;
    QStringList m_repeated;
    QList<QPointer<QObject>> m_sources;
};

} // namespace vok::testing
