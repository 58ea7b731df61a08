#pragma once

#include <QStyledItemDelegate>

namespace vok {

// Draws the search results' project cards: a card's header is one item and each of its
// sessions another, and every item paints its own band of the card's glass surface so that
// the items together show one card. A header item's state carries whether its card is open
// (State_Open); hover and press come as State_MouseOver and State_Sunken.
class SearchCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // An item's height: a header holds the space above its card, the card's top and, while
    // the card is closed, its bottom; a session holds its line and what follows it.
    static int itemHeight(const QModelIndex& index);
    // A card's height with this many session rows shown.
    static int cardHeight(qsizetype rows);
    static int cardSpacing();
    // The whole card an item belongs to, from the item's rectangle.
    static QRect cardRect(const QRect& item, const QModelIndex& index, bool open);
    // What answers a press: a header's button, or a session's line.
    static QRect pressRect(const QRect& item, const QModelIndex& index);
};

} // namespace vok
