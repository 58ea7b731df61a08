#pragma once

#include <QRect>

#include <optional>

class QScreen;
class QWidget;

namespace vok {

// The part of the screen a window may use: the available geometry (without panels and docks)
// of the screen `window` shows on, else of the primary screen. Empty without any screen.
QRect availableRoom(const QWidget& window);
QRect availableRoom(const QScreen& screen);

// Tests stand one available geometry in for every screen; nullopt gives the screens back.
void setAvailableRoomForTests(std::optional<QRect> room);

// Keeps the top-level `window` inside its available room whenever it is shown or changes
// size, moving it as little as it takes; a window larger than the room keeps its top-left
// corner (and so its title and heading) in view. Calling it again changes nothing.
void keepOnScreen(QWidget* window);

} // namespace vok
