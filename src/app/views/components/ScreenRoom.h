#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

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

// A frame of `size` moved inside `room` as little as it takes; one larger than the room keeps
// its top-left corner (and so its title and heading) in view.
QRect keptInside(const QRect& frame, const QRect& room);

// Where a sheet's frame of `size` opens: centred over its window's frame `over`, then kept
// inside `room`.
QRect sheetPlacement(QSize size, const QRect& over, const QRect& room);

// Keeps the top-level `window` inside its available room whenever it is shown or changes
// size, moving it as little as it takes. A sheet (a window with a parent) opens centred over
// its parent's window; while its content makes it grow or shrink it keeps that middle, until
// it is moved or hidden. Calling it again changes nothing.
void keepOnScreen(QWidget* window);

// Centres the shown top-level `window` on `centre` and, as a sheet does, keeps that middle
// while its content changes its size; also keeps it on the screen.
void centreOnScreen(QWidget* window, QPoint centre);

// The free area of the screen the person works on: the one under the pointer, else the one
// `window` shows on, else the primary screen. Empty without any screen.
QRect roomUnderPointer(const QWidget& window);

// Keeps `window` on the screen as keepOnScreen() does and, each time the program shows it,
// opens it in the middle of the free area under the pointer, as a sheet opens over its
// window: for windows that bring new content at each opening. Calling it again changes
// nothing.
void openCentredEachTime(QWidget* window);

} // namespace vok
