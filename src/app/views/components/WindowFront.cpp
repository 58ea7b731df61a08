#include "app/views/components/WindowFront.h"

#include "app/views/components/ScreenRoom.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace vok {

namespace {

WindowFront::Scheduler& scheduler() {
    static WindowFront::Scheduler schedule;
    return schedule;
}

void schedule(int delayMs, std::function<void()> job) {
    if (scheduler()) {
        scheduler()(delayMs, std::move(job));
        return;
    }
    QTimer::singleShot(delayMs, qApp, std::move(job));
}

// On the screen the user is working on: the one under the pointer.
void centre(QWidget& window) {
    const QRect room = roomUnderPointer(window);
    if (!room.isEmpty())
        centreOnScreen(&window, room.center());
}

} // namespace

WindowFront::WindowFront(QWidget* window)
    : QObject(window)
    , m_window(*window) {
    setObjectName(QStringLiteral("windowFront"));
    window->installEventFilter(this);
}

WindowFront& WindowFront::of(QWidget& window) {
    if (auto* front = window.findChild<WindowFront*>(QString(), Qt::FindDirectChildrenOnly))
        return *front;
    return *new WindowFront(&window);
}

void WindowFront::watch(QWidget* window) {
    if (!window)
        return;
    // Kept first, so that this front's filter, installed later, centres the window before
    // the keeper looks at it.
    keepOnScreen(window);
    of(*window);
}

void WindowFront::bring(QWidget* window) {
    if (!window)
        return;
    const QPointer<WindowFront> front(&of(*window));
    schedule(firstAttemptMs, [front] {
        if (front)
            front->attempt(false);
    });
    for (const int delayMs : {secondAttemptMs, thirdAttemptMs})
        schedule(delayMs, [front] {
            if (front)
                front->attempt(true);
        });
}

void WindowFront::setScheduler(Scheduler scheduler) {
    vok::scheduler() = std::move(scheduler);
}

void WindowFront::presentOnce() {
    if (m_presented)
        return;
    m_presented = true;
    centre(m_window);
}

void WindowFront::front() {
    // A window shown for the first time is centred by the show event, once its size is known.
    if (m_window.isVisible())
        presentOnce();
    // Full screen stays full screen; only the minimised state goes.
    if (m_window.windowState() & Qt::WindowMinimized)
        m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
    if (QWindow* handle = m_window.windowHandle())
        handle->requestActivate();
}

void WindowFront::attempt(bool conditional) {
    // A window closed meanwhile stays closed; one already active needs nothing.
    if (conditional && (!m_window.isVisible() || m_window.isActiveWindow()))
        return;
    front();
}

bool WindowFront::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window && event->type() == QEvent::Show)
        presentOnce();
    return QObject::eventFilter(watched, event);
}

} // namespace vok
