/*
 * Lays out, paints and fills the menu of one card in the History list. The geometry functions work
 * from the card's rectangle and the shared constants, so painting and hit areas come from the same
 * sums. totalLeft is the pivot: it fixes where the total begins, and with it both the end of the
 * texts and the width of the area that folds the card. Nothing is stored between calls; expansion,
 * hover and press states come in as arguments.
 */
#include "app/views/history/ProjectGroupRow.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/history/HistoryTexts.h"
#include "app/views/history/RowMenu.h"
#include "app/views/history/SessionLine.h"
#include "model/DurationText.h"

#include <QMenu>
#include <QPainter>

namespace vok::ProjectGroupRow {

namespace {

constexpr int chevronWidth = 12;
constexpr int groupSpacing = 10;
constexpr int totalMinimum = 56;

QFont headlineFont() {
    return uiFont(13, QFont::DemiBold);
}
QFont detailFont() {
    return uiFont(13);
}
QFont totalFont() {
    return digitsFont(15);
}

// The total's column is measured back from the card's trailing edge: past the padding, the actions
// button and a gap. QRect::right() is the last pixel inside, hence the + 1. On a card 400 wide at
// x 0 the column ends at 400 - 12 - 26 - 10 = 352, and a short total takes the minimum 56, so it
// starts at 296. A longer total moves the start left and narrows the texts.
int totalLeft(const QRect& card, const ProjectDay& group) {
    const int right = card.right() + 1 - padding - RowMenu::width - groupSpacing;
    const int totalWidth =
        qMax(totalMinimum, QFontMetrics(totalFont()).horizontalAdvance(totalText(group)) + 2);
    return right - totalWidth;
}

} // namespace

// Folded this is 2 * 12 + 36 = 60. Unfolded it adds the divider block of 17 and the rows, with one
// gap fewer than there are rows: three rows bring two gaps of 2. Without sessions the gap count
// would be -1, so that case adds the divider block alone and gives 77.
int heightFor(qsizetype sessions, bool isExpanded) {
    int height = 2 * padding + summaryHeight;
    if (isExpanded && sessions > 0)
        height +=
            dividerBlock + int(sessions) * SessionLine::rowHeight + int(sessions - 1) * rowSpacing;
    else if (isExpanded)
        height += dividerBlock;
    return height;
}

// Folded, 12 + 36 + 12 = 60 equals heightFor; unfolded, 12 + 36 + 17 = 65 is the offset at which
// sessionRect puts row 0. The three must change together.
int summaryPartHeight(bool isExpanded) {
    return padding + summaryHeight + (isExpanded ? dividerBlock : padding);
}

// paintSummary draws these same parts piece by piece to colour and shorten them separately, so a
// change of wording or separator here has to be made there too.
QString detailText(const ProjectDay& group) {
    const QString count = HistoryTexts::countPhrase(group.entries.size());
    if (group.showsProjectName())
        return group.project.name + QStringLiteral(" · ") + count;
    return count;
}

QString totalText(const ProjectDay& group) {
    return coarseString(group.total);
}

// Runs from the leading padding to the start of the total, so it covers neither the total nor the
// actions button. For the 400 wide card above it is 296 - 12 = 284 wide; a card too narrow for its
// total gives a width of 0 rather than a negative one.
QRect expandButtonRect(const QRect& card, const ProjectDay& group) {
    return {card.left() + padding, card.top() + padding,
            qMax(0, totalLeft(card, group) - card.left() - padding), summaryHeight};
}

QRect menuRect(const QRect& card) {
    return {card.right() + 1 - padding - RowMenu::width,
            card.top() + padding + (summaryHeight - RowMenu::height) / 2, RowMenu::width,
            RowMenu::height};
}

// Rows step by lineHeight plus the gap. heightFor counts with SessionLine::rowHeight, so the rows
// fill the card exactly only when lineHeight is that same value.
QRect sessionRect(const QRect& card, qsizetype index, int lineHeight) {
    const int x = card.left() + padding + rowIndent;
    const int y = card.top() + padding + summaryHeight + dividerBlock +
                  int(index) * (lineHeight + rowSpacing);
    return {x, y, qMax(0, card.right() + 1 - x - padding), lineHeight};
}

void paintSurface(QPainter& painter, const QRect& card, bool isExpanded) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(card.topLeft());
    const QRect rect(QPoint(0, 0), card.size());
    paintGlassSurface(painter, QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 16);
    if (isExpanded) {
        const int y = padding + summaryHeight + dividerBlock / 2;
        painter.setPen(QPen(Palette::separator(), 1));
        painter.drawLine(QPointF(padding + rowIndent, y + 0.5),
                         QPointF(rect.width() - padding, y + 0.5));
    }
    painter.restore();
}

void paintSummary(QPainter& painter, const QRect& card, const ProjectDay& group, const Look& look,
                  qreal devicePixelRatio) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // From here until the restore the card's corner is the origin, so helpers that take a card are
    // given the local rect instead. Passing card to them would count its offset twice.
    painter.translate(card.topLeft());
    const QRect rect(QPoint(0, 0), card.size());
    const int width = rect.width();

    const int top = padding;
    const int middle = top + summaryHeight / 2;
    int x = padding;
    const int chevron = 12;
    painter.drawPixmap(QPoint(x + (chevronWidth - chevron) / 2, middle - chevron / 2),
                       Symbols::pixmap(look.isExpanded ? QStringLiteral("chevron.down")
                                                       : QStringLiteral("chevron.right"),
                                       chevron, Palette::secondary(), devicePixelRatio));
    x += chevronWidth + groupSpacing;

    const bool internal = group.isInternal();
    const QSize badge = ProjectBadge::idealSize(ProjectBadge::textOf(group.project, internal),
                                                ProjectBadge::Size::prominent);
    ProjectBadge::paint(painter, QPoint(x, middle - badge.height() / 2), group.project,
                        ProjectBadge::Size::prominent, internal);
    x += badge.width() + groupSpacing;

    const int left = totalLeft(rect, group);
    // Keeps the texts 8 clear of the total, however wide it has grown.
    const int textRight = left - 8;
    const int textWidth = qMax(0, textRight - x);
    const QFontMetrics headlineMetrics(headlineFont());
    const QFontMetrics detailMetrics(detailFont());
    const int lineGap = 1;
    // Centres the two lines with their gap as one block on the middle that the chevron and badge
    // also use.
    const int textTop = middle - (headlineMetrics.height() + lineGap + detailMetrics.height()) / 2;
    painter.setFont(headlineFont());
    painter.setPen(Palette::primary());
    painter.drawText(QRect(x, textTop, textWidth, headlineMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     headlineMetrics.elidedText(group.headline(), Qt::ElideRight, textWidth));

    // The detail line: the project's name and "·" in the secondary colour, the count in the
    // tertiary one; the name gives way first when space runs short.
    painter.setFont(detailFont());
    const QRect detail(x, textTop + headlineMetrics.height() + lineGap, textWidth,
                       detailMetrics.height());
    const QString count = HistoryTexts::countPhrase(group.entries.size());
    int countX = detail.left();
    if (group.showsProjectName()) {
        const int countWidth = detailMetrics.horizontalAdvance(count);
        const int dotWidth = detailMetrics.horizontalAdvance(QStringLiteral(" · "));
        // The count and the separator are reserved first and the name gets what is left: with 200
        // of room, a count of 70 and a separator of 10, the name is shortened to 120.
        const int nameRoom = qMax(0, textWidth - countWidth - dotWidth);
        const QString name = detailMetrics.elidedText(group.project.name, Qt::ElideRight, nameRoom);
        painter.setPen(Palette::secondary());
        painter.drawText(detail, Qt::AlignLeft | Qt::AlignVCenter, name + QStringLiteral(" ·"));
        // The name is drawn with " ·" but the advance is that of " · ", so the count starts after
        // the trailing space. It uses the shortened name's width, which keeps the two together.
        countX += detailMetrics.horizontalAdvance(name) + dotWidth;
    }
    painter.setPen(Palette::tertiary());
    painter.drawText(QRect(countX, detail.top(), qMax(0, detail.right() - countX), detail.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, count);

    painter.setFont(totalFont());
    painter.setPen(group.isLive() ? Palette::wrong() : Palette::primary());
    // The width undoes the sum in totalLeft, so the box is exactly the total's column and its
    // right edge stays put while the digits change.
    painter.drawText(
        QRect(left, top, width - padding - RowMenu::width - groupSpacing - left, summaryHeight),
        Qt::AlignRight | Qt::AlignVCenter, totalText(group));
    painter.restore();

    // Drawn after the restore because menuRect(card) is in the caller's coordinates, not the
    // card's own.
    RowMenu::paint(painter, menuRect(card), look.menuOpacity, look.menuPointed, look.menuPressed,
                   devicePixelRatio);
}

// The menu is the context object of each connection, so the handlers go away with it. They are
// connected unchecked, so the caller must set each one whose item can be triggered.
void fillMenu(QMenu& menu, const ProjectDay& group, bool canResume, bool withSymbols,
              const Actions& actions) {
    const auto icon = [withSymbols](const char* name, QColor tint) {
        return withSymbols ? Symbols::icon(QLatin1String(name), tint) : QIcon();
    };
    QAction* resume =
        menu.addAction(icon("play.fill", Palette::primary()), QStringLiteral("Resume"));
    // A group with an open session cannot be resumed again, whatever the caller allows.
    resume->setEnabled(canResume && !group.isLive());
    QObject::connect(resume, &QAction::triggered, &menu, actions.resume);

    if (group.isInternal()) {
        if (group.entries.size() == 1) {
            // Copied and then captured by value, since the menu may be triggered after the group
            // it was filled from is gone.
            const TimeEntry entry = group.entries.first();
            QAction* edit = menu.addAction(icon("square.and.pencil", Palette::primary()),
                                           QStringLiteral("Edit…"));
            QObject::connect(edit, &QAction::triggered, &menu,
                             [editEntry = actions.editEntry, entry] { editEntry(entry); });
        }
    } else {
        QAction* edit = menu.addAction(icon("square.and.pencil", Palette::primary()),
                                       QStringLiteral("Edit project…"));
        QObject::connect(edit, &QAction::triggered, &menu, actions.editProject);
    }
    menu.addSeparator();
    QAction* remove = menu.addAction(icon("trash", Palette::wrong()), group.deleteLabel());
    QObject::connect(remove, &QAction::triggered, &menu, actions.deleteAll);
}

} // namespace vok::ProjectGroupRow
