/*
 * Draws the text of a project row in a list: two stacked lines when there is a client, one line
 * otherwise. Text too wide for the row ends in an ellipsis.
 */
#include "app/views/components/ProjectTitles.h"

#include "app/views/components/Palette.h"
#include "model/Project.h"

#include <QFontMetrics>
#include <QPainter>

namespace vok {

namespace {

// Built on the first call and then reused, so painting many rows does not create the fonts again.
const QFont& clientFont() {
    static const QFont font = uiFont(14, QFont::Medium);
    return font;
}
const QFont& nameUnderClientFont() {
    static const QFont font = uiFont(12);
    return font;
}
const QFont& nameAloneFont() {
    static const QFont font = uiFont(14);
    return font;
}

} // namespace

void paintProjectTitles(QPainter& painter, const QRect& titles, int middle,
                        const Project& project) {
    if (project.clientName.isEmpty()) {
        painter.setFont(nameAloneFont());
        painter.setPen(Palette::primary());
        painter.drawText(
            titles, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(nameAloneFont()).elidedText(project.name, Qt::ElideRight, titles.width()));
        return;
    }
    const QFontMetrics top(clientFont());
    const QFontMetrics bottom(nameUnderClientFont());
    const int height = top.height() + 1 + bottom.height();
    // Centres both lines and the one-pixel gap as a block. With line heights 18 and 15 the block
    // is 34 high, so for a middle of 30 the client starts at 30 - 17 + 1 = 14 and the name at 14 +
    // 18 + 1 = 33.
    const int y = middle - height / 2 + 1;
    painter.setFont(clientFont());
    painter.setPen(Palette::primary());
    painter.drawText(QRect(titles.left(), y, titles.width(), top.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     top.elidedText(project.clientName, Qt::ElideRight, titles.width()));
    painter.setFont(nameUnderClientFont());
    painter.setPen(Palette::secondary());
    painter.drawText(QRect(titles.left(), y + top.height() + 1, titles.width(), bottom.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     bottom.elidedText(project.name, Qt::ElideRight, titles.width()));
}

} // namespace vok
