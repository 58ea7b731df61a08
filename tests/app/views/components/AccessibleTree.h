#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
#include <QWidget>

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

} // namespace vok::testing
