#pragma once

#include "model/TimeEntry.h"
#include "support/Instant.h"

#include <QRect>
#include <QString>

class QPainter;
class QPalette;

namespace vok {

// The header of one day of the week or month list, pinned to the top while its day scrolls:
// the fold button (chevron, date and, folded, the project count), a button that makes the day
// the history day, and the day's total.
namespace DayHeader {

constexpr int headerHeight = 32;

struct Look {
    QString date;
    QString summary; // the project count, shown while folded
    QString total;
    bool isFolded = false;
};
Look lookOf(Instant day, const QList<TimeEntry>& entries, Instant now, bool folded);

QString chevronSymbol(bool folded);
// The fold button's tooltip and accessibility hint.
QString foldHelp(bool folded);
QString openDayHelp();

QRect foldButtonRect(const QRect& header, const Look& look);
QRect openDayRect(const QRect& header, const Look& look);

void paint(QPainter& painter, const QRect& header, const Look& look, const QPalette& palette,
           bool openDayPressed, qreal devicePixelRatio);

} // namespace DayHeader

} // namespace vok
