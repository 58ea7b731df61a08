#pragma once

#include "app/views/components/Accessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vok::testing {

// What a screen reader lists under a widget: each child's text of the given kind, column
// headers left out.
inline QStringList accessibleChildren(QWidget* widget, QAccessible::Text text = QAccessible::Name) {
    QStringList texts;
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(widget);
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (child && child->role() != QAccessible::ColumnHeader)
            texts.append(child->text(text));
    }
    return texts;
}

// What a screen reader says for a widget: its accessible text of the given kind.
inline QString spoken(QWidget* widget, QAccessible::Text text = QAccessible::Name) {
    QAccessibleInterface* accessible =
        widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return accessible ? accessible->text(text) : QStringLiteral("<no widget>");
}

// Presses a widget's accessible child as a screen reader would; false when it cannot be.
inline bool pressAccessibleChild(QWidget* widget, int index) {
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(widget);
    QAccessibleInterface* child = parent ? parent->child(index) : nullptr;
    QAccessibleActionInterface* actions = child ? child->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// What a screen reader would meet under `root` that says nothing: each shown part without
// children and without a name, as a path of class and object names, one a line; empty when
// there is none. Scroll bars and the splitter's grip are Qt's own and read by their role.
inline std::string unnamedParts(QWidget* root) {
    QStringList found;
    const std::function<void(QAccessibleInterface*, const QString&)> walk =
        [&](QAccessibleInterface* node, const QString& path) {
            if (!node || node->state().invisible)
                return;
            QString here = path + u'/';
            if (QObject* object = node->object()) {
                here += QLatin1String(object->metaObject()->className());
                if (!object->objectName().isEmpty())
                    here += u'#' + object->objectName();
            } else {
                here += QLatin1String(qAccessibleRoleString(node->role()));
            }
            const int children = node->childCount();
            const QAccessible::Role role = node->role();
            if (children == 0 && node->text(QAccessible::Name).isEmpty() &&
                role != QAccessible::ScrollBar && role != QAccessible::Grip)
                found.append(here);
            for (int i = 0; i < children; ++i)
                walk(node->child(i), here);
        };
    walk(QAccessible::queryAccessibleInterface(root), QString());
    return found.join(u'\n').toStdString();
}

// The controls under `root` a person can move the keyboard's focus to that a reader could not
// name: shown, focusable, without a name and not labelled by anything, as paths of class and
// object names, one a line; empty when there is none. Qt's scroll bars read by their role.
inline std::string unnamedControls(QWidget* root) {
    QStringList found;
    const std::function<void(QAccessibleInterface*, const QString&)> walk =
        [&](QAccessibleInterface* node, const QString& path) {
            if (!node || node->state().invisible)
                return;
            QString here = path + u'/';
            if (QObject* object = node->object()) {
                here += QLatin1String(object->metaObject()->className());
                if (!object->objectName().isEmpty())
                    here += u'#' + object->objectName();
            } else {
                here += QLatin1String(qAccessibleRoleString(node->role()));
            }
            if (node->state().focusable && node->role() != QAccessible::ScrollBar &&
                node->text(QAccessible::Name).trimmed().isEmpty() &&
                node->relations(QAccessible::Label).isEmpty())
                found.append(here);
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), here);
        };
    walk(QAccessible::queryAccessibleInterface(root), QString());
    return found.join(u'\n').toStdString();
}

// Records what screen readers are told of changed texts and messages while it lives.
class Announcements {
public:
    Announcements() {
        setAnnouncementListener([this](const QWidget* widget, Announcement kind) {
            (kind == Announcement::message ? m_messages : m_heard).push_back(widget);
            if (kind == Announcement::message)
                m_spoken.append(spoken(const_cast<QWidget*>(widget)));
        });
    }
    ~Announcements() { setAnnouncementListener({}); }
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    // How often the text of `widget` was announced as changed; forgets those it counted.
    int take(const QWidget* widget) { return int(std::erase(m_heard, widget)); }
    // The messages readers were asked to speak, in order, each as the text it showed then.
    QStringList messages() const { return m_spoken; }
    // Whether the messages came from `widget` alone.
    bool onlyFrom(const QWidget* widget) const {
        return std::all_of(m_messages.begin(), m_messages.end(),
                           [widget](const QWidget* from) { return from == widget; });
    }

private:
    std::vector<const QWidget*> m_heard;
    std::vector<const QWidget*> m_messages;
    QStringList m_spoken;
};

} // namespace vok::testing
