#include "app/views/history/DayHeader.h"
#include "app/views/history/HistoryDayList.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

// What screen readers meet in History's list: one item per day, card and session in the
// order shown, each day with "Open this day on its own" as an action of its own, which the
// mouse has as a button in the header and the keyboard in the Menu key's menu.

namespace vok {

namespace {

using Kind = HistoryDayListModel::Kind;

// The row shown at a place in the list, top to bottom, folded rows left out.
QModelIndex historyRowAt(const HistoryDayList& list, int position) {
    if (position < 0 || !list.model())
        return {};
    QModelIndex row = list.model()->index(0, 0);
    for (; row.isValid() && position > 0; --position)
        row = list.indexBelow(row);
    return row;
}

int historyRowCount(const HistoryDayList& list) {
    int count = 0;
    for (QModelIndex row = historyRowAt(list, 0); row.isValid(); row = list.indexBelow(row))
        ++count;
    return count;
}

// One row; it asks the list for the row at its place every time, so a rebuilt list only
// changes what it reads. Child 0 is the hidden column header, as in Qt's own trees, so that
// the list's focus events name the right row.
class HistoryRowInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    HistoryRowInterface(HistoryDayList* list, int position)
        : m_list(list)
        , m_position(position) {}

    bool isValid() const override { return m_list && (header() || current().isValid()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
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
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QModelIndex row = current();
        if (!row.isValid())
            return {};
        const QRect shown = m_list->itemRect(row);
        return {m_list->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }
    QAccessible::Role role() const override {
        return header() ? QAccessible::ColumnHeader : QAccessible::TreeItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QModelIndex row = current();
        if (!row.isValid() || !m_list->isVisible()) {
            state.invisible = true;
            return state;
        }
        const QRect shown = m_list->itemRect(row);
        state.offscreen = m_list->viewport()->visibleRegion().intersected(shown).isEmpty();
        state.focusable = true;
        state.focused = m_list->hasFocus() && m_list->currentIndex() == row;
        if (m_list->listModel()->hasChildren(row)) {
            state.expandable = true;
            state.expanded = m_list->isExpanded(row);
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (isDay(current()))
            return {DayHeader::openDayHelp()};
        return {};
    }
    void doAction(const QString& action) override {
        const QModelIndex row = current();
        if (action != DayHeader::openDayHelp() || !isDay(row))
            return;
        m_list->setCurrentIndex(row);
        m_list->openDay(row);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool header() const { return m_position == 0; }
    bool isDay(const QModelIndex& row) const {
        return m_list && row.isValid() && m_list->listModel()->kindOf(row) == Kind::day;
    }
    QModelIndex current() const {
        if (!m_list || header())
            return {};
        return historyRowAt(*m_list, m_position - 1);
    }

    QPointer<HistoryDayList> m_list;
    int m_position;
};

class HistoryDayListInterface : public QAccessibleWidget {
public:
    explicit HistoryDayListInterface(HistoryDayList* list)
        : QAccessibleWidget(list, QAccessible::Tree) {}
    ~HistoryDayListInterface() override {
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return 1 + historyRowCount(*list()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto found = m_rows.constFind(index);
        if (found == m_rows.cend())
            found = m_rows.insert(index, QAccessible::registerAccessibleInterface(
                                             new HistoryRowInterface(list(), index)));
        return QAccessible::accessibleInterface(*found);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < childCount() ? it.key() : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex row = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        int position = 0;
        for (QModelIndex shown = historyRowAt(*list(), 0); row.isValid() && shown.isValid();
             shown = list()->indexBelow(shown), ++position)
            if (shown == row)
                return child(position + 1);
        return nullptr;
    }

private:
    HistoryDayList* list() const { return static_cast<HistoryDayList*>(widget()); }

    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface* historyDayListFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<HistoryDayList*>(object))
        return new HistoryDayListInterface(list);
    return nullptr;
}

} // namespace

void HistoryDayList::makeAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(historyDayListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vok
