#pragma once

#include <QRect>

class QPainter;

namespace vok {

struct Project;

// Paints a project's client over its name, or its name alone, left-aligned in `titles` and
// elided to its width, centred on the row's `middle`: the titles of a project row in a list.
void paintProjectTitles(QPainter& painter, const QRect& titles, int middle, const Project& project);

} // namespace vok
