#pragma once

#include "app/views/components/ScreenRoom.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <string>

namespace vok::testing {

// The two laptop screens a window must fit, each with a 28 px top panel.
struct LaptopRoom {
    const char* name;
    QRect room;
};
inline constexpr LaptopRoom kLaptopRooms[] = {{"1280×800", QRect(0, 28, 1280, 772)},
                                              {"1366×768", QRect(0, 28, 1366, 740)}};

// Stands `room` in for every screen while it lives.
class AvailableRoomScope {
public:
    explicit AvailableRoomScope(const QRect& room) { setAvailableRoomForTests(room); }
    ~AvailableRoomScope() { setAvailableRoomForTests(std::nullopt); }
    AvailableRoomScope(const AvailableRoomScope&) = delete;
    AvailableRoomScope& operator=(const AvailableRoomScope&) = delete;
};

// The widget's rectangle on the screen.
inline QRect globalRect(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

// A rectangle as a failure message shows it.
inline std::string rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3×%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// Puts a shown window's frame with its bottom edge `below` pixels under the room's, as a window
// manager leaves a window it centred before it grew.
inline void hangBelow(QWidget& window, const QRect& room, int below) {
    window.move(room.left() + 40, room.bottom() + 1 + below - window.frameGeometry().height());
}

} // namespace vok::testing
