/*
 * Presents the rows of an item view to screen readers as children addressed by place.
 * AccessibleItemRows makes a row object when its place is first asked for and keeps its id. The
 * row object holds no model index: its answers go through current(), which asks the derived class
 * for the row now at that place. Name, rectangle and state therefore follow the model without the
 * row objects being rebuilt.
 */
#include "app/views/components/ItemViewAccessible.h"

#include <QAbstractItemView>
#include <QWindow>

namespace vok {

AccessibleItemRow::AccessibleItemRow(QAbstractItemView* view, int position)
    : m_view(view)
    , m_position(position) {}

QModelIndex AccessibleItemRow::current() const {
    if (!m_view || isHeader())
        return {};
    // Places count from 1 because 0 is the header: place 3 is rowAt(2).
    return rowAt(m_position - 1);
}

bool AccessibleItemRow::isValid() const {
    // The header has no index, so it counts as valid for as long as the view lives.
    return m_view && (isHeader() || current().isValid());
}

QWindow* AccessibleItemRow::window() const {
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleItemRow::parent() const {
    return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
}

QString AccessibleItemRow::text(QAccessible::Text kind) const {
    const QModelIndex row = current();
    switch (kind) {
    case QAccessible::Name:
        return row.data(Qt::AccessibleTextRole).toString();
    case QAccessible::Description:
        return row.data(Qt::AccessibleDescriptionRole).toString();
    default:
        return {};
    }
}

QRect AccessibleItemRow::shownRect(const QModelIndex& row) const {
    return m_view->visualRect(row);
}

QRect AccessibleItemRow::rect() const {
    const QModelIndex row = current();
    if (!row.isValid())
        return {};
    const QRect shown = shownRect(row);
    return {m_view->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
}

QAccessible::Role AccessibleItemRow::role() const {
    return isHeader() ? QAccessible::ColumnHeader : QAccessible::TreeItem;
}

QAccessible::State AccessibleItemRow::state() const {
    QAccessible::State state;
    const QModelIndex row = current();
    // The header ends here too, since its index is invalid. A valid index also means that m_view
    // is still set, which the lines below rely on.
    if (!row.isValid() || !m_view->isVisible()) {
        state.invisible = true;
        return state;
    }
    state.offscreen = m_view->viewport()->visibleRegion().intersected(shownRect(row)).isEmpty();
    addState(row, state);
    return state;
}

void* AccessibleItemRow::interface_cast(QAccessible::InterfaceType type) {
    // The caller gets a bare void*, so the cast must first move the pointer to the action base.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

AccessibleItemRows::AccessibleItemRows(QAbstractItemView* view)
    : QAccessibleWidget(view, QAccessible::Tree) {}

AccessibleItemRows::~AccessibleItemRows() {
    // Qt's registry holds the row interfaces, and they have no QObject whose end would remove
    // them.
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* AccessibleItemRows::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    auto found = m_rows.constFind(index);
    if (found == m_rows.cend())
        found = m_rows.insert(index, QAccessible::registerAccessibleInterface(makeRow(index)));
    return QAccessible::accessibleInterface(*found);
}

int AccessibleItemRows::indexOfChild(const QAccessibleInterface* child) const {
    // Rows outlive a shrinking list. With three rows left childCount() is 4, so a kept row at
    // place 5 answers -1.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < childCount() ? it.key() : -1;
    return -1;
}

} // namespace vok
