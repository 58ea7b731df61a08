/*
 * Flattens the two-level model into one run of places, days included, and offers it to Qt's
 * accessibility layer. The factory makes a DeletedListInterface for a DeletedList, which makes a
 * row object for a place; shownAt finds the model index for that place. A restore asked for here
 * leaves through the list's own signal, as one by mouse or key does.
 */
#include "app/views/components/ItemViewAccessible.h"
#include "app/views/settings/DeletedList.h"

// What screen readers meet in the deleted sessions: one item per day and per session, in the
// order shown, each session with its "Restore" as an action of its own.

namespace vok {

namespace {

QString restoreAction() {
    return QStringLiteral("Restore");
}

// The day or session shown at a place in the list, top to bottom.
QModelIndex shownAt(const DeletedSessions& sessions, int position) {
    // Each day takes one place for its title and one for each session. With days of 3 and 2
    // sessions, place 5 passes the first day's 4 places, leaving 1: the second day's first
    // session. A place below zero or past the end gives an invalid index.
    for (int day = 0; day < sessions.rowCount() && position >= 0; ++day) {
        const QModelIndex shown = sessions.index(day, 0);
        if (position == 0)
            return shown;
        const int rows = sessions.rowCount(shown);
        if (position <= rows)
            return sessions.index(position - 1, 0, shown);
        position -= rows + 1;
    }
    return {};
}

// Days count here, unlike in the model's session positions: 2 days with 5 sessions make 7 places.
int deletedShownCount(const DeletedSessions& sessions) {
    return sessions.rowCount() + sessions.sessionCount();
}

// A day or a session row, a session with its "Restore".
class DeletedRowInterface : public AccessibleItemRow {
public:
    DeletedRowInterface(DeletedList* list, int position)
        : AccessibleItemRow(list, position) {}

    QStringList actionNames() const override {
        // The view is tested first, because list() only casts it and would be null with it.
        if (view() && list()->sessions().isSession(current()))
            return {restoreAction()};
        return {};
    }
    void doAction(const QString& action) override {
        const QModelIndex row = current();
        if (action != restoreAction() || !view() || !list()->sessions().isSession(row))
            return;
        // The row is made current before the signal, as a mouse press does.
        list()->setCurrentIndex(row);
        Q_EMIT list()->restoreRequested(list()->sessions().entry(row));
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == restoreAction())
            return {QStringLiteral("Return")};
        return {};
    }

protected:
    QModelIndex rowAt(int place) const override { return shownAt(list()->sessions(), place); }
    void addState(const QModelIndex& row, QAccessible::State& state) const override {
        if (list()->sessions().isSession(row)) {
            state.focusable = true;
            // Only the current row of a list that has the keyboard counts as focused.
            state.focused = list()->hasFocus() && list()->currentIndex() == row;
        } else {
            // Days are reported as open, matching the view, where they can't be folded.
            state.expandable = true;
            state.expanded = true;
        }
    }

private:
    DeletedList* list() const { return static_cast<DeletedList*>(view()); }
};

class DeletedListInterface : public AccessibleItemRows {
public:
    explicit DeletedListInterface(DeletedList* list)
        : AccessibleItemRows(list) {}

    // Turns a screen point into a row, then searches for its place, since an index doesn't hold
    // one. Child numbers run one ahead of places, so place 0 is child 1. A point on no row gives
    // null.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex row = list()->indexAt(point);
        for (int position = 0; row.isValid() && position < shownCount(); ++position)
            if (shownAt(list()->sessions(), position) == row)
                return child(position + 1);
        return nullptr;
    }

protected:
    int shownCount() const override { return deletedShownCount(list()->sessions()); }
    AccessibleItemRow* makeRow(int position) const override {
        return new DeletedRowInterface(list(), position);
    }

private:
    DeletedList* list() const { return static_cast<DeletedList*>(widget()); }
};

// Null for other objects lets Qt go on to the next factory.
QAccessibleInterface* deletedListFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<DeletedList*>(object))
        return new DeletedListInterface(list);
    return nullptr;
}

} // namespace

void DeletedList::makeAccessible() {
    // Each list's constructor comes through here, but a static local is set up once, so the
    // factory is installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(deletedListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vok
