#include "app/PanelWindow.h"

#include "app/views/components/Motion.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vok {

namespace {

// Between the tray item and the panel.
constexpr int gap = 4;

} // namespace

PanelWindow::PanelWindow(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_content(content) {
    setObjectName(QStringLiteral("panelWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The panel's title names this window for screen readers.
    setWindowTitle(content->windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

QRect PanelWindow::placement(QSize size, QPoint click, const QRect& available) {
    const bool trayBelow = click.y() > available.center().y();
    QRect frame(QPoint(), size);
    frame.moveLeft(click.x() - size.width() / 2);
    if (trayBelow)
        frame.moveBottom(click.y() - gap);
    else
        frame.moveTop(click.y() + gap);
    // Inside the free area; a panel taller than the screen keeps its top visible.
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.top() < available.top())
        frame.moveTop(available.top());
    return frame;
}

int PanelWindow::room(QPoint click, const QRect& available) {
    if (click.y() > available.center().y())
        return std::min(click.y() - gap, available.bottom() + 1) - available.top();
    return available.bottom() + 1 - std::max(click.y() + gap, available.top());
}

QScreen* PanelWindow::screenOfClick() const {
    QScreen* screen = QGuiApplication::screenAt(m_click);
    return screen ? screen : QGuiApplication::primaryScreen();
}

void PanelWindow::showAt(QPoint click) {
    m_click = click;
    if (QScreen* screen = screenOfClick())
        Q_EMIT roomChanged(room(click, screen->availableGeometry()));
    if (layout())
        layout()->activate();
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
}

void PanelWindow::place() {
    QScreen* screen = screenOfClick();
    if (!screen)
        return;
    const QRect frame = placement(size(), m_click, screen->availableGeometry());
    if (pos() != frame.topLeft())
        move(frame.topLeft());
}

void PanelWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Q_EMIT shown();
}

void PanelWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT hidden();
}

bool PanelWindow::event(QEvent* event) {
    // The layouts inside settle from the innermost out, each within the size its parent had:
    // a frame drawn halfway shows parts squeezed (a fold's first frames cut the clock and
    // lift the title). Every frame waits for all of them, the window's own size last.
    if (event->type() == QEvent::UpdateRequest)
        settleLayouts(this);
    const bool handled = QWidget::event(event);
    // Sections come and go: keep the panel where the tray item is.
    if (event->type() == QEvent::Resize && isVisible())
        place();
    return handled;
}

} // namespace vok
