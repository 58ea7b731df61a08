#pragma once

#include "app/model/ModelTypes.h"

#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QTreeView>

namespace vok {

class SearchResultsModel;

// The found sessions as one card per project. The cards are the top-level items of a tree
// and their sessions its children; the tree grows to its full height inside the screen's
// scroll area, which paints only the items in view. A card's header opens and closes it; an
// open card lists its sessions, newest first, and pressing one asks for its editor. From the
// keyboard, Up and Down (Home, End) move through the headers and the open cards' sessions,
// Right and Left open and close a card, and Return or Space presses what is current.
class SearchResultsList : public QTreeView {
    Q_OBJECT
public:
    explicit SearchResultsList(QWidget* parent = nullptr);

    // The cards to show, their sessions measured at `now`. Open cards stay open by identity,
    // also while a search leaves them out.
    void setTotals(QList<ProjectTotal> totals, Instant now);
    SearchResultsModel* results() const { return m_results; }

    // Only a header's button and a session's line answer the pointer.
    QModelIndex indexAt(const QPoint& point) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void entryChosen(const TimeEntry& entry);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // An item's full-width rectangle in the viewport.
    QRect itemRect(const QModelIndex& index) const;
    void setHovered(const QModelIndex& index);
    // A header opens or closes its card; a session asks for its editor.
    void press(const QModelIndex& index);
    void setOpen(const QModelIndex& card, bool open);
    void moveTo(const QModelIndex& index);
    void relayout();

    SearchResultsModel* m_results;
    QSet<QString> m_open;
    int m_height = 0;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_pressed;
};

} // namespace vok
