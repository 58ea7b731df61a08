#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QScrollBar;

namespace vok {

// Paints what `draw` paints within `rect` through a picture kept for its look, size, scale and
// place within a pixel, copied onto the painter. Qt 6.4's raster engine hands every
// antialiased fill of more than about a hundred scanline runs to the global thread pool and
// waits for it: at a scale of 2 most cards, badges and buttons qualify, and on a busy computer
// each handoff waits for a time slice, so a frame of many takes ten times as long. A copied
// picture stays on the painting thread. `look` names everything the drawing depends on but
// the size (colours, radius, state). The drawing may reach 2 pixels beyond `rect` (an edge
// drawn on its border). Very large pictures, and painters that rotate or shear, draw in place.
void paintCachedShape(QPainter& painter, const QRectF& rect, const QString& look,
                      const std::function<void(QPainter&, const QRectF&)>& draw);

// Gives the scroll bar the application's look with its groove (most of its area) drawn
// through paintCachedShape, for the same reason. Only the slider and arrows are drawn anew.
void useCachedScrollBarGroove(QScrollBar* bar);

} // namespace vok
