#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vok {

// The program's symbols by their names ("clock.badge", "pause.circle.fill", "status-good"...),
// drawn from the SVGs in resources/icons and tinted. A name the table does not know draws a
// neutral dashed circle, never nothing.
namespace Symbols {

// The resource file a name is drawn from, and whether the table knows the name.
QString resourceFor(const QString& name);
bool isKnown(const QString& name);
// Every name the table knows.
QStringList names();

// The symbol square at `pixels` logical pixels in `tint`, for a screen of `devicePixelRatio`.
QPixmap pixmap(const QString& name, int pixels, const QColor& tint, qreal devicePixelRatio = 1);
// An icon that redraws at every size it is asked for.
QIcon icon(const QString& name, const QColor& tint);

} // namespace Symbols

} // namespace vok
