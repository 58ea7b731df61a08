#include "app/views/settings/DeletedList.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

// What screen readers meet in the deleted sessions: one item per day and per session, in the
// order shown, each session with its "Restore" as an action of its own.

namespace vok {

namespace {

QString restoreAction() {
    return QStringLiteral("Restore");
}

// The day or session shown at a place in the list, top to bottom.
QModelIndex shownAt(const DeletedSessions& sessions, int position) {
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

int shownCount(const DeletedSessions& sessions) {
    return sessions.rowCount() + sessions.sessionCount();
}

// One row; it asks the list for the row at its place every time, so new rows only change
// what it reads. Child 0 of the list is the hidden column header, as in Qt's own trees, so
// that the list's focus events name the right row.
class DeletedRowInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DeletedRowInterface(DeletedList* list, int position)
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
        const QRect shown = m_list->visualRect(row);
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
        const QRect shown = m_list->visualRect(row);
        state.offscreen = m_list->viewport()->visibleRegion().intersected(shown).isEmpty();
        if (m_list->sessions().isSession(row)) {
            state.focusable = true;
            state.focused = m_list->hasFocus() && m_list->currentIndex() == row;
        } else {
            state.expandable = true;
            state.expanded = true;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (m_list && m_list->sessions().isSession(current()))
            return {restoreAction()};
        return {};
    }
    void doAction(const QString& action) override {
        const QModelIndex row = current();
        if (action != restoreAction() || !m_list || !m_list->sessions().isSession(row))
            return;
        m_list->setCurrentIndex(row);
        Q_EMIT m_list->restoreRequested(m_list->sessions().entry(row));
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == restoreAction())
            return {QStringLiteral("Return")};
        return {};
    }

private:
    bool header() const { return m_position == 0; }
    QModelIndex current() const {
        if (!m_list || header())
            return {};
        return shownAt(m_list->sessions(), m_position - 1);
    }

    QPointer<DeletedList> m_list;
    int m_position;
};

class DeletedListInterface : public QAccessibleWidget {
public:
    explicit DeletedListInterface(DeletedList* list)
        : QAccessibleWidget(list, QAccessible::Tree) {}
    ~DeletedListInterface() override {
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return 1 + shownCount(list()->sessions()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto found = m_rows.constFind(index);
        if (found == m_rows.cend())
            found = m_rows.insert(index, QAccessible::registerAccessibleInterface(
                                             new DeletedRowInterface(list(), index)));
        return QAccessible::accessibleInterface(*found);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < childCount() ? it.key() : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex row = list()->indexAt(point);
        for (int position = 0; row.isValid() && position < shownCount(list()->sessions());
             ++position)
            if (shownAt(list()->sessions(), position) == row)
                return child(position + 1);
        return nullptr;
    }

private:
    DeletedList* list() const { return static_cast<DeletedList*>(widget()); }

    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface* deletedListFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<DeletedList*>(object))
        return new DeletedListInterface(list);
    return nullptr;
}

} // namespace

void DeletedList::makeAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(deletedListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vok
