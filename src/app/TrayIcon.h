#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>

namespace vok {

// The tray item's picture. Hosts draw it as it is on light and dark bars alike, often at 16
// to 24 pixels, and many draw no label beside it: the state is told by shape and colour (a
// grey ring while idle, a green disc while running, an amber square while paused, a violet
// diamond when the person was away and a question waits), and where no label is drawn the
// elapsed hours and minutes fill the picture while a session is open.
class TrayIcon {
public:
    enum class State { idle, running, paused, away };

    struct Look {
        State state = State::idle;
        // Running past the warning hours: red in place of green.
        bool longRunning = false;
        // A new version waits: a dot in the corner.
        bool update = false;
        // Drawn in the picture in place of the symbol; empty for none.
        QString time;
        bool operator==(const Look&) const = default;
    };

    // The sizes drawn; hosts pick one or scale the nearest.
    static constexpr int sizes[] = {16, 22, 24, 32, 48, 64};

    static QImage image(const Look& look, int side);
    static QIcon icon(const Look& look);
    // Where a time tile's digits are drawn, and the room they must keep to: inside the
    // outline, below the corner mark.
    static QRectF digitsBounds(const Look& look, int side);
    static QRectF digitsRoom(const Look& look, int side);
    // The state's colour, readable on white and on near-black bars.
    static QColor colour(const Look& look);
    // "0:07", "12:05": whole minutes, as the picture shows them.
    static QString hoursAndMinutes(double seconds);
};

} // namespace vok
