#pragma once

#include "app/views/history/ProjectDay.h"

#include <QRect>

#include <functional>

class QMenu;
class QPainter;

namespace vok {

// One card of the History list: a project's sessions of one day (or one piece of internal
// time) folded to a summary line, or unfolded to its session rows. The list lays the card out
// as a summary row with a row per session under it; this paints the card's parts.
namespace ProjectGroupRow {

constexpr int padding = 12;
constexpr int summaryHeight = 36;
// The divider under the summary with its space, and the rows' indent and spacing.
constexpr int dividerBlock = 17;
constexpr int rowIndent = 22;
constexpr int rowSpacing = 2;

// The card's height, which does not depend on its width.
int heightFor(qsizetype sessions, bool isExpanded);
// The height of the summary part: the whole card when folded, down to the first session
// when unfolded.
int summaryPartHeight(bool isExpanded);

// The summary line's texts as drawn.
QString detailText(const ProjectDay& group);
QString totalText(const ProjectDay& group);

// Where a click folds or unfolds the card, and where its actions button sits, for a card
// drawn in `card`.
QRect expandButtonRect(const QRect& card, const ProjectDay& group);
QRect menuRect(const QRect& card);
// Where the session row `index` sits.
QRect sessionRect(const QRect& card, qsizetype index, int lineHeight);

struct Look {
    bool isExpanded = false;
    double menuOpacity = 0.001;
    bool menuPointed = false;
    bool menuPressed = false;
};
// The card's surface and, unfolded, the divider; then the summary line.
void paintSurface(QPainter& painter, const QRect& card, bool isExpanded);
void paintSummary(QPainter& painter, const QRect& card, const ProjectDay& group, const Look& look,
                  qreal devicePixelRatio);

// What the card's menus do.
struct Actions {
    std::function<void()> resume;
    std::function<void()> editProject;
    std::function<void(const TimeEntry&)> editEntry;
    std::function<void()> deleteAll; // asks first
};
// The card's items, with symbols for its actions button and without for its context menu.
void fillMenu(QMenu& menu, const ProjectDay& group, bool canResume, bool withSymbols,
              const Actions& actions);

} // namespace ProjectGroupRow

} // namespace vok
