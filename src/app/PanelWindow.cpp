#include "app/PanelWindow.h"

#include "app/views/components/Motion.h"
#include "app/views/components/ScreenRoom.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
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

void PanelWindow::showAt(QPoint click) {
    open(click, QGuiApplication::screenAt(click));
}

void PanelWindow::toggleAt(QPoint click) {
    if (isVisible()) {
        hide();
        return;
    }
    const bool sameClick = m_closedByPress &&
                           Clock::now() - *m_closedByPress <= sameClickMs / 1000.0 &&
                           (click - m_closingPress).manhattanLength() <= sameClickDistance;
    m_closedByPress.reset();
    if (!sameClick)
        showAt(click);
}

void PanelWindow::showWhole(QPoint pointer) {
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? availableRoom(*screen) : QRect();
    open(QPoint(pointer.x(), area.top() - gap), screen);
}

void PanelWindow::open(QPoint click, QScreen* screen) {
    m_click = click;
    m_screen = screen ? screen : QGuiApplication::primaryScreen();
    if (const QRect area = freeArea(); !area.isEmpty())
        Q_EMIT roomChanged(room(click, area));
    if (layout())
        layout()->activate();
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
}

QRect PanelWindow::freeArea() const {
    return m_screen ? availableRoom(*m_screen) : QRect();
}

void PanelWindow::place() {
    const QRect area = freeArea();
    if (area.isEmpty())
        return;
    const QRect frame = placement(size(), m_click, area);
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

void PanelWindow::mousePressEvent(QMouseEvent* event) {
    // A popup closes on a press outside it.
    if (!rect().contains(event->position().toPoint())) {
        m_closedByPress = Clock::now();
        m_closingPress = event->globalPosition().toPoint();
    }
    QWidget::mousePressEvent(event);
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
