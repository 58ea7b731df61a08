#pragma once

#include <QAbstractButton>

#include <functional>

class QMenu;

namespace vok {

// The ellipsis at the trailing end of a History row that opens the row's actions. It is drawn
// at full strength while its row is hovered and all but invisible otherwise, keeping its place
// so the row never shifts. The items are built afresh at each opening, from the row's state
// at that moment.
class RowMenu : public QAbstractButton {
    Q_OBJECT
public:
    // Fills a menu with the row's items; `withSymbols` for this menu, without for the row's
    // context menu.
    using Items = std::function<void(QMenu& menu, bool withSymbols)>;

    explicit RowMenu(Items items, QWidget* parent = nullptr);

    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    // The opacity the button is drawn with. Shown at once: the desktop has no ease-out here.
    double opacity() const { return m_revealed ? 1.0 : 0.001; }

    // A new menu of the items, owned by `parent`; tests read and trigger it.
    QMenu* makeMenu(QWidget* parent, bool withSymbols) const;
    // The row's context menu at a point on screen.
    void popUpContextMenu(QWidget* row, const QPoint& globalPos) const;

    QSize sizeHint() const override { return {26, 24}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void open();

    Items m_items;
    bool m_revealed = false;
    bool m_hovering = false;
};

} // namespace vok
