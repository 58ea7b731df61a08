#include "app/views/components/ScreenRoom.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vok {

namespace {

std::optional<QRect>& roomForTests() {
    static std::optional<QRect> room;
    return room;
}

// One coordinate of a span of `length` moved into [low, high]; the low edge wins when it
// cannot fit.
int clampedStart(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length + 1));
}

class OnScreenKeeper final : public QObject {
public:
    explicit OnScreenKeeper(QWidget* window)
        : QObject(window)
        , m_window(*window) {
        setObjectName(QStringLiteral("onScreenKeeper"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window &&
            (event->type() == QEvent::Show || event->type() == QEvent::Resize))
            keepInside();
        return QObject::eventFilter(watched, event);
    }

private:
    void keepInside() {
        if (!m_window.isWindow() || !m_window.isVisible())
            return;
        const QRect room = availableRoom(m_window);
        if (room.isEmpty())
            return;
        const QRect frame = m_window.frameGeometry();
        const QPoint inside(clampedStart(frame.left(), frame.width(), room.left(), room.right()),
                            clampedStart(frame.top(), frame.height(), room.top(), room.bottom()));
        if (inside != frame.topLeft())
            m_window.move(inside);
    }

    QWidget& m_window;
};

} // namespace

QRect availableRoom(const QWidget& window) {
    if (roomForTests())
        return *roomForTests();
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? availableRoom(*screen) : QRect();
}

QRect availableRoom(const QScreen& screen) {
    return roomForTests() ? *roomForTests() : screen.availableGeometry();
}

void setAvailableRoomForTests(std::optional<QRect> room) {
    roomForTests() = room;
}

void keepOnScreen(QWidget* window) {
    if (!window ||
        window->findChild<QObject*>(QStringLiteral("onScreenKeeper"), Qt::FindDirectChildrenOnly))
        return;
    new OnScreenKeeper(window);
}

} // namespace vok
