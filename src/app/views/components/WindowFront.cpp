#include "app/views/components/WindowFront.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace vok {

namespace {

struct Entry {
    QPointer<QWidget> window;
    // Centred once; a window registered anew starts over.
    bool presented = false;
};

QHash<QString, Entry>& registry() {
    static QHash<QString, Entry> windows;
    return windows;
}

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

Entry* entryOf(const QWidget* window) {
    for (Entry& entry : registry())
        if (entry.window == window)
            return &entry;
    return nullptr;
}

// On the screen the user is working on: the one under the pointer.
void centre(QWidget& window) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void presentOnce(Entry& entry) {
    if (entry.presented || !entry.window)
        return;
    entry.presented = true;
    centre(*entry.window);
}

void front(Entry& entry) {
    QWidget& window = *entry.window;
    // A window shown for the first time is centred by the show event, once its size is known.
    if (window.isVisible())
        presentOnce(entry);
    // Full screen stays full screen; only the minimised state goes.
    if (window.windowState() & Qt::WindowMinimized)
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    if (QWindow* handle = window.windowHandle())
        handle->requestActivate();
}

void attempt(const QString& id, bool conditional) {
    const auto found = registry().find(id);
    if (found == registry().end() || !found->window)
        return;
    QWidget& window = *found->window;
    // A window closed meanwhile stays closed; one already active needs nothing.
    if (conditional && (!window.isVisible() || window.isActiveWindow()))
        return;
    front(*found);
}

} // namespace

WindowFront::WindowFront(QObject* parent)
    : QObject(parent) {}

WindowFront& WindowFront::instance() {
    static auto* front = new WindowFront(qApp);
    return *front;
}

void WindowFront::registerWindow(const QString& id, QWidget* window) {
    Entry& entry = registry()[id];
    if (entry.window == window)
        return;
    entry = Entry{window, false};
    if (window)
        window->installEventFilter(&instance());
}

QWidget* WindowFront::window(const QString& id) {
    return registry().value(id).window;
}

void WindowFront::bring(const QString& id) {
    schedule(firstAttemptMs, [id] { attempt(id, false); });
    schedule(secondAttemptMs, [id] { attempt(id, true); });
    schedule(thirdAttemptMs, [id] { attempt(id, true); });
}

void WindowFront::setScheduler(Scheduler scheduler) {
    vok::scheduler() = std::move(scheduler);
}

bool WindowFront::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (Entry* entry = entryOf(qobject_cast<QWidget*>(watched)))
            presentOnce(*entry);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vok
