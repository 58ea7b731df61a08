#pragma once

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace vok {

// One item a widget paints itself (a calendar block, a day, a bar), as assistive tools see it.
struct PaintedItem {
    QAccessible::Role role = QAccessible::StaticText;
    QString name;
    QString value;
    // Read out after the name; the value when empty.
    QString description;
    // Where it is drawn, in the widget's coordinates.
    QRect rect;
    // For one choice among several: whether it is the chosen one.
    std::optional<bool> checked;
    // For an item the keyboard moves to: whether it holds the widget's focus now.
    std::optional<bool> focused;
    // What pressing it does; none when it cannot be pressed.
    std::function<void()> press;
};

// A widget that paints its items gives assistive tools one child per item through this: its
// accessible interface asks for the items afresh, so they never go stale.
class PaintedItems {
public:
    virtual ~PaintedItems() = default;
    virtual QList<PaintedItem> paintedItems() const = 0;

    // Makes widgets that derive from this one accessible by their items; call before the
    // first is shown. Installs once, however often it is called.
    static void install();
    // Tells screen readers which item holds the focus of `widget`, which derives from this
    // one: call as it takes the focus and when the focus moves to another item. Said after
    // Qt's own news of the widget's focus, so that the item is what the reader ends on.
    static void announceFocusedItem(QWidget* widget);
};

} // namespace vok
