#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QModelIndex>
#include <QPointer>

class QAbstractItemView;

namespace vok {

// One row of an item view that draws its rows itself, as screen readers meet it: by its place
// in the list, top to bottom. It asks the view for the row at its place every time, so a
// rebuilt list only changes what it reads. Place 0 is the hidden column header, as in Qt's own
// trees, so that the view's focus events name the right row. It reads the row's
// Qt::AccessibleTextRole as its name and Qt::AccessibleDescriptionRole as its description; a
// derived row says which row stands at a place, its state beyond being shown, and its actions.
class AccessibleItemRow : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleItemRow(QAbstractItemView* view, int position);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // The row shown at a place (0 the first row), or none.
    virtual QModelIndex rowAt(int place) const = 0;
    // Where the row is drawn in the viewport.
    virtual QRect shownRect(const QModelIndex& row) const;
    // Adds what the row is beyond shown or off screen: focusable, expandable, ...
    virtual void addState(const QModelIndex& row, QAccessible::State& state) const = 0;

    bool isHeader() const { return m_position == 0; }
    // The row at this place now, none for the header or once the view is gone.
    QModelIndex current() const;
    QAbstractItemView* view() const { return m_view; }

private:
    QPointer<QAbstractItemView> m_view;
    int m_position;
};

// The view of such rows: its children are the header and the rows, made as they are asked for
// and kept by place.
class AccessibleItemRows : public QAccessibleWidget {
public:
    explicit AccessibleItemRows(QAbstractItemView* view);
    ~AccessibleItemRows() override;

    int childCount() const override { return 1 + shownCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

protected:
    // How many rows are shown, folded ones left out.
    virtual int shownCount() const = 0;
    // A new row at a place, 0 being the header.
    virtual AccessibleItemRow* makeRow(int position) const = 0;

private:
    mutable QHash<int, QAccessible::Id> m_rows;
};

} // namespace vok
