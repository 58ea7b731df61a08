#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace vok {

// The app's named colours and the system's hierarchy of greys. Each call reads the palette
// in force, so a switch between light and dark is followed without rebuilding anything.
namespace Palette {

// A dark window colour means a dark appearance.
bool isDark(const QPalette& palette);
bool isDark();
// The palette used where the desktop prefers dark and the toolkit's own palette is light.
QPalette darkPalette();

QColor action();       // the accent (highlight) colour
QColor waiting();      // amber
QColor wrong();        // the system red
QColor done();         // green
QColor internalWork(); // the system purple

// The text colour at the system's levels: primary, secondary, tertiary, quaternary.
QColor primary();
QColor secondary();
QColor tertiary();
QColor quaternary();
// Thin lines between and around things.
QColor separator();
// The translucent card background that stands in for the platform's regular material.
QColor material();

// `color` at `opacity` times its own alpha.
QColor faded(QColor color, double opacity);

} // namespace Palette

// The system UI font at a size in logical pixels.
QFont uiFont(double pixels, QFont::Weight weight = QFont::Normal, bool italic = false);
// The UI font when its digits share one width, else the system's fixed font: for clocks
// whose width must not jump every second.
QFont digitsFont(double pixels, QFont::Weight weight = QFont::Normal);

} // namespace vok
