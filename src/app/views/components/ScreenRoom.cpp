#include "app/views/components/ScreenRoom.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMargins>
#include <QScreen>
#include <QTimer>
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

// The frame the window manager drew around `window`, none before it was framed.
QMargins frameMargins(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

class OnScreenKeeper final : public QObject {
public:
    explicit OnScreenKeeper(QWidget* window)
        : QObject(window)
        , m_window(*window) {
        setObjectName(QStringLiteral("onScreenKeeper"));
        window->installEventFilter(this);
        m_settle.setInterval(kSettleMs);
        connect(&m_settle, &QTimer::timeout, this, &OnScreenKeeper::settle);
    }

    // Centres the window's frame on `centre` (as far as the room allows), and keeps it there
    // while the window follows it.
    void centreOn(QPoint centre) {
        m_centre = centre;
        m_framed = isFramed();
        QRect frame = this->frame();
        frame.moveCenter(centre);
        place(frame);
        watchUntilStill();
    }

    void setCentredEachTime() { m_centredEachTime = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &m_window)
            return QObject::eventFilter(watched, event);
        if (event->spontaneous() && following() && !m_framed && isFramed()) {
            // The desktop framed it: the frame it drew is what goes in the middle. A desktop
            // that keeps the window where it was and draws the frame around it sends no move.
            m_framed = true;
            centreOn(*m_centre);
            return QObject::eventFilter(watched, event);
        }
        switch (event->type()) {
        case QEvent::Show:
            // Shown by the program, not brought back by the desktop: a sheet opens over its
            // window. Qt's dialogs would centre themselves, but only when nothing moved them.
            if (!event->spontaneous())
                open();
            else
                keepInside();
            break;
        case QEvent::Resize:
            // The content made it grow or shrink (the desktop's resizes come spontaneous): it
            // keeps its middle.
            if (following() && !event->spontaneous())
                centreOn(*m_centre);
            else
                keepInside();
            break;
        case QEvent::Move:
            // Moved elsewhere than it was sent: the person put it where they want it.
            if (following() && event->spontaneous() && !sentThere(frame().topLeft()))
                m_centre.reset();
            break;
        case QEvent::Hide:
            m_centre.reset();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool following() const {
        return m_centre && m_window.isVisible() &&
               !(m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    }

    // The window's frame; before the desktop framed it, its own rectangle with the frame it
    // is expected to get.
    QRect frame() const {
        const QRect drawn = m_window.frameGeometry();
        if (isFramed())
            return drawn;
        return drawn.marginsAdded(m_expected);
    }
    bool isFramed() const { return m_window.frameGeometry() != m_window.geometry(); }

    void open() {
        const QWidget* parent = m_window.parentWidget();
        if (!parent && m_centredEachTime && m_window.isWindow() && m_window.isVisible()) {
            centreOn(roomUnderPointer(m_window).center());
            return;
        }
        if (!parent || !m_window.isWindow() || !m_window.isVisible()) {
            keepInside();
            return;
        }
        // The same window manager draws the sheet's frame as its window's.
        const QWidget& over = *parent->window();
        m_expected = frameMargins(over);
        centreOn(over.isVisible() ? over.frameGeometry().center()
                                  : availableRoom(m_window).center());
    }

    void keepInside() { place(frame()); }

    // The desktop reports a frame after the fact, and Qt's figure for it can lag a report
    // behind: its edges measured against an older size of the window. A middle worked out
    // from such a frame is off by half the error, and nothing reports the mended figure. So
    // while the window follows its middle, its frame is looked at until it stood still there.
    void watchUntilStill() {
        m_still = 0;
        m_looks = 0;
        m_lastSeen = QRect();
        m_settle.start();
    }

    void settle() {
        const QRect now = frame();
        const bool still = now == m_lastSeen;
        m_lastSeen = now;
        if (!following() || ++m_looks > kMostLooks) {
            m_settle.stop();
            return;
        }
        if (!still) {
            m_still = 0;
            return;
        }
        QRect wanted = now;
        wanted.moveCenter(*m_centre);
        wanted = keptInside(wanted, availableRoom(m_window));
        if ((wanted.topLeft() - now.topLeft()).manhattanLength() > 2) {
            m_still = 0;
            // Sent there already: the desktop has not got to it yet.
            if (m_sent.isEmpty() || m_sent.constLast() != wanted.topLeft())
                place(wanted);
        } else if (++m_still >= kStillLooks) {
            m_settle.stop();
        }
    }

    // Moves the frame to `frame`'s place, kept inside the room.
    void place(QRect frame) {
        if (!m_window.isWindow() || !m_window.isVisible())
            return;
        const QRect room = availableRoom(m_window);
        if (room.isEmpty())
            return;
        frame = keptInside(frame, room);
        m_sent.append(frame.topLeft());
        if (m_sent.size() > kMostSent)
            m_sent.removeFirst();
        if (frame.topLeft() == this->frame().topLeft())
            return;
        // Unframed, a window is placed by its own rectangle: room is left for its frame.
        m_window.move(isFramed() ? frame.topLeft()
                                 : frame.topLeft() + QPoint(m_expected.left(), m_expected.top()));
    }

    // The desktop reports where it put the frame in the order it was sent, some reports late
    // and some left out. A report of a place sent is the desktop's; what was sent before it
    // is done with, so however many placings a busy desktop lags behind, it is known.
    bool sentThere(QPoint at) {
        const auto sent = std::find_if(m_sent.cbegin(), m_sent.cend(), [at](QPoint place) {
            return (place - at).manhattanLength() <= 2;
        });
        if (sent == m_sent.cend())
            return false;
        m_sent.erase(m_sent.cbegin(), sent);
        return true;
    }

    // The most places kept unreported: a desktop may never report any.
    static constexpr int kMostSent = 64;
    static constexpr int kSettleMs = 50;
    // Looks at a frame standing still in its place before the keeper stops looking, and looks
    // in all after the last placing: a desktop that never lets it get there is left be.
    static constexpr int kStillLooks = 10;
    static constexpr int kMostLooks = 100;

    QWidget& m_window;
    QTimer m_settle;
    QRect m_lastSeen;
    int m_still = 0;
    int m_looks = 0;
    // The middle it keeps while its content changes its size, until it is moved or hidden.
    std::optional<QPoint> m_centre;
    // The frame a sheet will get, until it has one.
    QMargins m_expected;
    bool m_framed = false;
    // A window without a parent that opens in the middle of the screen, not where it was.
    bool m_centredEachTime = false;
    // Where its frame was sent, from the last place the desktop reported on: the desktop's word
    // that it got to one of them is no move of the person's.
    QList<QPoint> m_sent;
};

OnScreenKeeper* keeperOf(QWidget& window) {
    return window.findChild<OnScreenKeeper*>(QStringLiteral("onScreenKeeper"),
                                             Qt::FindDirectChildrenOnly);
}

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

QRect keptInside(const QRect& frame, const QRect& room) {
    return QRect(QPoint(clampedStart(frame.left(), frame.width(), room.left(), room.right()),
                        clampedStart(frame.top(), frame.height(), room.top(), room.bottom())),
                 frame.size());
}

QRect sheetPlacement(QSize size, const QRect& over, const QRect& room) {
    QRect frame(QPoint(), size);
    frame.moveCenter(over.center());
    return keptInside(frame, room);
}

void setAvailableRoomForTests(std::optional<QRect> room) {
    roomForTests() = room;
}

void keepOnScreen(QWidget* window) {
    if (!window || keeperOf(*window))
        return;
    new OnScreenKeeper(window);
}

void centreOnScreen(QWidget* window, QPoint centre) {
    if (!window)
        return;
    keepOnScreen(window);
    keeperOf(*window)->centreOn(centre);
}

QRect roomUnderPointer(const QWidget& window) {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? availableRoom(*screen) : QRect();
}

void openCentredEachTime(QWidget* window) {
    if (!window)
        return;
    keepOnScreen(window);
    keeperOf(*window)->setCentredEachTime();
}

} // namespace vok
