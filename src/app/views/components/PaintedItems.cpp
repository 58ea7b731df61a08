/*
 * Gives assistive tools a tree for widgets that paint their own items. The factory wraps such a
 * widget in an interface that lists the real child widgets first and then one child per painted
 * item, made when first asked for and kept by position. An item child holds just the widget and
 * that position, and looks the item up in a fresh paintedItems() for each question, so a changed
 * list needs no rebuilding here. Focus news goes the other way: a move posts one delayed
 * announcement, which looks for the focused item and passes on its child position.
 */
#include "app/views/components/PaintedItems.h"

#include "app/views/components/Accessibility.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace vok {

namespace {

// PaintedItems is not a QObject, so this casts across to it from the widget's other base; null
// when the object does not derive from it.
PaintedItems* itemsOf(QObject* object) {
    return dynamic_cast<PaintedItems*>(object);
}

// One painted item; it asks its widget for the item at its place every time, so a new
// layout only changes what it reads.
class PaintedItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaintedItemInterface(QWidget* widget, int index)
        : m_widget(widget)
        , m_index(index) {}

    // Turns false when the list shrinks below this position or the widget is gone, and true again
    // if the list grows back.
    bool isValid() const override { return current().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_widget ? m_widget->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return m_widget ? QAccessible::queryAccessibleInterface(m_widget) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        const auto item = current();
        if (!item)
            return {};
        switch (kind) {
        case QAccessible::Name:
            return item->name;
        case QAccessible::Value:
            return item->value;
        case QAccessible::Description:
            // AT-SPI carries no value text: a value is heard as the description.
            return item->description.isEmpty() ? item->value : item->description;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto item = current();
        if (!item)
            return {};
        // The widget is not null here: current() finds an item only while the widget lives.
        return {m_widget->mapToGlobal(item->rect.topLeft()), item->rect.size()};
    }
    QAccessible::Role role() const override {
        const auto item = current();
        return item ? item->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const auto item = current();
        // The order matters: a destroyed widget leaves no item, so the second test never reaches a
        // null widget.
        if (!item || !m_widget->isVisible()) {
            state.invisible = true;
            return state;
        }
        state.offscreen = m_widget->visibleRegion().intersected(item->rect).isEmpty();
        // Having a value makes an item checkable, the value makes it checked: false gives an
        // unchecked choice, no value gives no choice at all. Focus below works the same way.
        state.checkable = item->checked.has_value();
        state.checked = item->checked.value_or(false);
        state.focusable = item->focused.has_value();
        state.focused = item->focused.value_or(false);
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast picks the action base inside this object. A void pointer made from `this`
        // itself would carry the address of the first base instead.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        const auto item = current();
        return item && item->press ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        if (action != pressAction())
            return;
        // `item` is a copy, so the callback stays alive while it runs even if pressing makes the
        // widget rebuild its items.
        if (const auto item = current(); item && item->press)
            item->press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<PaintedItem> current() const {
        if (!m_widget)
            return std::nullopt;
        const QList<PaintedItem> items = itemsOf(m_widget)->paintedItems();
        // The list may have become shorter since this interface was made. Only the upper end needs
        // a test, as child() makes these for positions from 0 up.
        if (m_index >= items.size())
            return std::nullopt;
        return items[m_index];
    }

    // Goes null with the widget, so an interface still held by a reader answers with nothing
    // rather than reading freed memory.
    QPointer<QWidget> m_widget;
    int m_index;
};

// The widget, with one child per painted item after its own child widgets.
class PaintedWidgetInterface : public QAccessibleWidget {
public:
    explicit PaintedWidgetInterface(QWidget* widget)
        : QAccessibleWidget(widget) {}
    ~PaintedWidgetInterface() override {
        // The item interfaces were registered with QAccessible, which keeps them by id; they would
        // stay there after this one if not deleted here.
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        // With 2 child widgets and 3 items the count is 5: children 0 and 1 are the widgets, 2 to
        // 4 are items 0 to 2.
        return QAccessibleWidget::childCount() + int(items().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const int item = index - widgets;
        if (item >= items().size())
            return nullptr;
        // One interface per position, reused on later calls, so that a reader meets the same
        // object each time and indexOfChild() can recognise it.
        auto found = m_items.constFind(item);
        if (found == m_items.cend())
            found = m_items.insert(item, QAccessible::registerAccessibleInterface(
                                             new PaintedItemInterface(widget(), item)));
        return QAccessible::accessibleInterface(*found);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < items().size() ? QAccessibleWidget::childCount() + it.key() : -1;
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
        const QList<PaintedItem> shown = items();
        // Later items are painted over earlier ones.
        for (qsizetype i = shown.size() - 1; i >= 0; --i)
            if (shown[i].rect.contains(point))
                return child(QAccessibleWidget::childCount() + int(i));
        return QAccessibleWidget::childAt(x, y);
    }

private:
    // No null test: the factory makes this interface only for widgets that derive from
    // PaintedItems.
    QList<PaintedItem> items() const { return itemsOf(widget())->paintedItems(); }

    mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface* paintedFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // A null return leaves the object to Qt's other factories.
    if (!widget || !itemsOf(object))
        return nullptr;
    return new PaintedWidgetInterface(widget);
}

} // namespace

void PaintedItems::announceFocusedItem(QWidget* widget) {
    // Once for all the moves of one turn: a choice passed through on its way is not news.
    static const char* const pending = "vokFocusNewsPending";
    if (widget->property(pending).toBool())
        return;
    widget->setProperty(pending, true);
    // Queued with the widget as context: it runs from the event loop, after the current moves, and
    // is dropped if the widget is destroyed first.
    QMetaObject::invokeMethod(
        widget,
        [widget] {
            // Cleared before the early return below, or a widget that had lost its focus by now
            // would never announce again.
            widget->setProperty(pending, false);
            if (!widget->hasFocus() || !QAccessible::isActive())
                return;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            const QList<PaintedItem> items = itemsOf(widget)->paintedItems();
            // The items come after the widget's own children.
            const int first = accessible ? accessible->childCount() - int(items.size()) : 0;
            // Focus is read now and not when the call was posted: moves from item 2 by way of 3 to
            // 4 announce just 4. With 7 children of which 3 are items, `first` is 4 and item 2 is
            // child 6.
            for (int i = 0; i < items.size(); ++i)
                if (items[i].focused.value_or(false))
                    announceFocus(widget, first + i);
        },
        Qt::QueuedConnection);
}

void PaintedItems::install() {
    static const bool installed = [] {
        QAccessible::installFactory(paintedFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vok
