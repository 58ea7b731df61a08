#include "app/views/components/ItemViewAccessible.h"
#include "app/views/history/DayHeader.h"
#include "app/views/history/HistoryDayList.h"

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

// A day, card or session row, a day with its "Open this day on its own".
class HistoryRowInterface : public AccessibleItemRow {
public:
    HistoryRowInterface(HistoryDayList* list, int position)
        : AccessibleItemRow(list, position) {}

    QStringList actionNames() const override {
        if (isDay(current()))
            return {DayHeader::openDayHelp()};
        return {};
    }
    void doAction(const QString& action) override {
        const QModelIndex row = current();
        if (action != DayHeader::openDayHelp() || !isDay(row))
            return;
        list()->setCurrentIndex(row);
        list()->openDay(row);
    }

protected:
    QModelIndex rowAt(int place) const override { return historyRowAt(*list(), place); }
    QRect shownRect(const QModelIndex& row) const override { return list()->itemRect(row); }
    void addState(const QModelIndex& row, QAccessible::State& state) const override {
        state.focusable = true;
        state.focused = list()->hasFocus() && list()->currentIndex() == row;
        if (list()->listModel()->hasChildren(row)) {
            state.expandable = true;
            state.expanded = list()->isExpanded(row);
        }
    }

private:
    HistoryDayList* list() const { return static_cast<HistoryDayList*>(view()); }
    bool isDay(const QModelIndex& row) const {
        return view() && row.isValid() && list()->listModel()->kindOf(row) == Kind::day;
    }
};

class HistoryDayListInterface : public AccessibleItemRows {
public:
    explicit HistoryDayListInterface(HistoryDayList* list)
        : AccessibleItemRows(list) {}

    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex row = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        int position = 0;
        for (QModelIndex shown = historyRowAt(*list(), 0); row.isValid() && shown.isValid();
             shown = list()->indexBelow(shown), ++position)
            if (shown == row)
                return child(position + 1);
        return nullptr;
    }

protected:
    int shownCount() const override { return historyRowCount(*list()); }
    AccessibleItemRow* makeRow(int position) const override {
        return new HistoryRowInterface(list(), position);
    }

private:
    HistoryDayList* list() const { return static_cast<HistoryDayList*>(widget()); }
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
