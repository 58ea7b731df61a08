#pragma once

#include "support/Instant.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QScreen;

namespace vok {

// The frameless popup that holds the panel under the tray item. A click outside closes it (a
// Qt::Popup does), as does the panel's own request. It grows and shrinks with its content,
// keeping the edge nearest the tray where it is.
class PanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit PanelWindow(QWidget* content, QWidget* parent = nullptr);

    // Where a panel of `size` goes for a click at `click` on a screen whose free area is
    // `available`: centred under the point, or above it when the tray is in the lower half,
    // and kept inside the free area.
    static QRect placement(QSize size, QPoint click, const QRect& available);
    // The tallest panel that fits between the tray and the free area's far edge.
    static int room(QPoint click, const QRect& available);

    // Opens at the point (or moves there when open).
    void showAt(QPoint click);
    // A click on the tray item: opens the panel at the point, or closes it when it shows. A
    // click on the item while the panel shows reaches the panel first, as a press outside it
    // that closes it; the host's word of that click, coming within `sameClickMs` and within
    // `sameClickDistance` of that press (hosts tell the pointer's place or the item's),
    // leaves it closed. A press elsewhere that closed it is not the item's: a click on the
    // item right after opens the panel.
    void toggleAt(QPoint click);
    static constexpr int sameClickMs = 500;
    static constexpr int sameClickDistance = 48;
    // Opens with no tray item to hang from (a second launch, the applications menu): from
    // the top of the free area of the screen under `pointer`, at its x, where the panel has
    // the screen's whole height.
    void showWhole(QPoint pointer);
    QPoint anchor() const { return m_click; }

Q_SIGNALS:
    // Before each opening: the content should be at most this tall.
    void roomChanged(int height);
    void shown();
    void hidden();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void open(QPoint click, QScreen* screen);
    QRect freeArea() const;
    void place();

    QPointer<QWidget> m_content;
    QPoint m_click;
    // The screen it opened on.
    QPointer<QScreen> m_screen;
    // When a press outside closed it, until a click on the tray item is taken for that press,
    // and where that press was. Read from the process clock, which tests pin.
    std::optional<Instant> m_closedByPress;
    QPoint m_closingPress;
};

} // namespace vok
