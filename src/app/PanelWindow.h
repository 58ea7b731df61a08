#pragma once

#include <QPointer>
#include <QWidget>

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

    // Opens at the point (or moves there when open).
    void showAt(QPoint click);
    QPoint anchor() const { return m_click; }

Q_SIGNALS:
    void shown();
    void hidden();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_content;
    QPoint m_click;
};

} // namespace vok
