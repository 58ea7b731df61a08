/*
 * Draws the Deleted list as cards, although the list itself deals in rows: each row paints the
 * whole card it belongs to, clipped to its own rectangle, and the slices join up. itemHeight()
 * sets the row heights, and the two paint methods work out the card's place and height from the
 * same constants and m_style, so a size changed in one place must be changed in the others.
 * restoreRect() also serves the painting, so the button asked about and the button drawn share one
 * place. Text widths and button faces are worked out at first use and kept.
 */
#include "app/views/settings/DeletedListDelegate.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Surfaces.h"
#include "app/views/settings/DeletedList.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vok {

namespace {

// The cards' and rows' spacing, as the settings screens' cards lay out their content.
constexpr int cardLeft = 16;
// deletedCard() in DeletedSettings.cpp has the same margins, radius and spacing as plain numbers,
// so the cards above the list match these only while both are changed together.
constexpr int cardTop = 12;
constexpr int cardRight = 16;
constexpr int cardBottom = 14;
constexpr int cardRadius = 12;
// Belongs to the day row below it, so the first card has none.
constexpr int cardGap = 16;
constexpr int lineGap = 10;
constexpr int rowPadding = 2;
constexpr int deletedSpacing = 12;
constexpr int buttonRadius = 8;

QString restoreText() {
    return QStringLiteral("Restore");
}

// A line of text as tall as a label showing it would be.
int textHeight(const QFont& font) {
    // Rounded up, so a height such as 16.4 gets 17 whole pixels and nothing is cut at the edge.
    return int(std::ceil(QFontMetricsF(font).height()));
}

int advance(const QFont& font, const QString& text) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// Text is elided only when it does not fit: eliding measures it again.
QString fitted(const QFont& font, const QString& text, int advance, int width) {
    // The caller passes an advance it has already measured: 120 in a width of 100 is elided, 100
    // in 100 is returned whole.
    return advance <= width ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

} // namespace

DeletedListDelegate::Style DeletedListDelegate::Style::measure() {
    Style style{.cardTitle = uiFont(13, QFont::DemiBold),
                .title = uiFont(14.5),
                .subtitle = uiFont(12.5),
                .duration = digitsFont(14.5),
                .button = uiFont(14.5)};
    style.cardTitleHeight = textHeight(style.cardTitle);
    style.titleHeight = textHeight(style.title);
    style.subtitleHeight = textHeight(style.subtitle);
    // The 1 is the pixel between the two lines; paintSession() adds it again when it places the
    // subtitle.
    style.namesHeight = style.titleHeight + 1 + style.subtitleHeight;
    const QFontMetrics button(style.button);
    style.restoreWidth = button.horizontalAdvance(restoreText());
    // The text gets 12 on each side and 6 above and below, with a least height of 28: a text 15
    // high gives 27 and so 28, one 18 high gives 30.
    style.buttonSize = {style.restoreWidth + 24, std::max(28, button.height() + 12)};
    const int badge =
        ProjectBadge::idealSize(QStringLiteral("0"), ProjectBadge::Size::compact).height();
    // The tallest part decides, so the sessions share one height, which paintSession() relies on
    // to find its card. If names 36 high are the tallest, the row is 36 + 2 * 2 = 40.
    style.rowHeight = std::max({style.namesHeight, style.buttonSize.height(),
                                textHeight(style.duration), badge}) +
                      2 * rowPadding;
    return style;
}

// The list is the QObject parent too, so the delegate does not outlive the object m_list refers
// to.
DeletedListDelegate::DeletedListDelegate(DeletedList& list)
    : QStyledItemDelegate(&list)
    , m_list(list) {}

const DeletedSessions& DeletedListDelegate::sessions() const {
    return m_list.sessions();
}

// Geometry.

int DeletedListDelegate::itemHeight(const QModelIndex& index) const {
    // A day's row holds the gap above its card and the card's top, but not the bottom padding,
    // which its last session brings.
    if (!sessions().isSession(index))
        return (index.row() > 0 ? cardGap : 0) + cardTop + m_style.cardTitleHeight;
    // With a title 16 high and rows of 40, a first day with two sessions takes 28 + 50 + 64 = 142,
    // the same as the paint methods reckon: 12 + 16 + 2 * 50 + 14.
    const bool last = index.row() == sessions().rowCount(index.parent()) - 1;
    return lineGap + m_style.rowHeight + (last ? cardBottom : 0);
}

int DeletedListDelegate::lineHeight() const {
    return lineGap + m_style.rowHeight;
}

QSize DeletedListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The width stays 0; painting takes it from the rectangle it is given.
    return {0, itemHeight(index)};
}

QRect DeletedListDelegate::restoreRect(const QModelIndex& session) const {
    // These are viewport coordinates, so the result changes with scrolling and has to be asked for
    // again, not kept.
    const QRect item = m_list.visualRect(session);
    const QRect line(cardLeft, item.top() + lineGap,
                     std::max(0, m_list.viewport()->width() - cardLeft - cardRight),
                     m_style.rowHeight);
    const QSize button = m_style.buttonSize;
    // QRect::right() is the last pixel inside, hence the + 1. In a viewport 600 wide the line
    // covers 16 to 583, so a button 80 wide starts at 504 and ends 16 short of the edge.
    return {line.right() + 1 - button.width(), line.top() + (line.height() - button.height()) / 2,
            button.width(), button.height()};
}

// Painting.

void DeletedListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (sessions().isSession(index))
        paintSession(*painter, option.rect, index);
    else
        paintDay(*painter, option.rect, index);
}

void DeletedListDelegate::paintDay(QPainter& painter, const QRect& rect,
                                   const QModelIndex& day) const {
    const int rows = sessions().rowCount(day);
    const int top = rect.top() + (day.row() > 0 ? cardGap : 0);
    // The full height of the card, though this row shows its top alone: a shorter shape would
    // round off the corners at the end of the title row.
    const int height =
        cardTop + m_style.cardTitleHeight + rows * (lineGap + m_style.rowHeight) + cardBottom;
    painter.save();
    painter.setClipRect(rect);
    paintGlassSurface(painter, QRect(0, top, rect.width(), height), cardRadius);
    painter.restore();
    const int textWidth = std::max(0, rect.width() - cardLeft - cardRight);
    const QString title = day.data().toString();
    painter.setFont(m_style.cardTitle);
    painter.setPen(m_list.palette().color(QPalette::WindowText));
    painter.drawText(
        QRect(cardLeft, top + cardTop, textWidth, m_style.cardTitleHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        fitted(m_style.cardTitle, title, advance(m_style.cardTitle, title), textWidth));
}

void DeletedListDelegate::paintSession(QPainter& painter, const QRect& rect,
                                       const QModelIndex& session) const {
    // This row's slice of its day's card.
    const int rows = sessions().rowCount(session.parent());
    // Works back from the row to the top of its card, which holds because the sessions above it
    // are equally tall. With a title 16 high and rows of 40, the second session of the first day
    // starts at 78, and 78 - 12 - 16 - 50 = 0.
    const int cardTopY = rect.top() - cardTop - m_style.cardTitleHeight -
                         session.row() * (lineGap + m_style.rowHeight);
    const int cardHeight =
        cardTop + m_style.cardTitleHeight + rows * (lineGap + m_style.rowHeight) + cardBottom;
    painter.save();
    painter.setClipRect(rect);
    paintGlassSurface(painter, QRect(0, cardTopY, rect.width(), cardHeight), cardRadius);
    painter.restore();

    const DeletedSessions::Row& row = sessions().row(session);
    // A negative width marks a row not measured yet. The three widths are set together, so one
    // test covers them, and later paints reuse them.
    if (row.durationWidth < 0) {
        row.titleWidth = advance(m_style.title, row.title);
        row.subtitleWidth = advance(m_style.subtitle, row.subtitle);
        row.durationWidth = advance(m_style.duration, row.duration);
    }
    const QRect line(cardLeft, rect.top() + lineGap,
                     std::max(0, rect.width() - cardLeft - cardRight), m_style.rowHeight);

    ProjectBadge::paint(painter,
                        QPoint(line.left(), line.top() + (line.height() - row.badge.height()) / 2),
                        row.project, ProjectBadge::Size::compact, row.entry.isInternal);

    const QRect restore = restoreRect(session);
    // The right-hand side is laid out leftwards from the button: with the button at 504 and a
    // length 50 wide, the length starts at 504 - 12 - 50 = 442.
    const int durationLeft = restore.left() - deletedSpacing - row.durationWidth;
    painter.setFont(m_style.duration);
    painter.setPen(Palette::secondary());
    painter.drawText(QRect(durationLeft, line.top(), row.durationWidth, line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, row.duration);

    // The names take what the badge column and the right-hand side leave.
    const int namesLeft = line.left() + sessions().badgeWidth() + deletedSpacing;
    // With the length at 442 and a badge column 40 wide, the names start at 16 + 40 + 12 = 68 and
    // get 442 - 24 - 68 = 350. In a narrow list the difference can fall below zero and is held at
    // 0.
    const int namesWidth = std::max(0, durationLeft - 2 * deletedSpacing - namesLeft);
    const int namesTop = line.top() + (line.height() - m_style.namesHeight) / 2;
    painter.setFont(m_style.title);
    painter.setPen(Palette::primary());
    painter.drawText(QRect(namesLeft, namesTop, namesWidth, m_style.titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     fitted(m_style.title, row.title, row.titleWidth, namesWidth));
    painter.setFont(m_style.subtitle);
    painter.setPen(Palette::secondary());
    painter.drawText(
        QRect(namesLeft, namesTop + m_style.titleHeight + 1, namesWidth, m_style.subtitleHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        fitted(m_style.subtitle, row.subtitle, row.subtitleWidth, namesWidth));

    // "Restore", drawn as the app's buttons are.
    const ButtonLook look = m_pressed == session   ? ButtonLook::pressed
                            : m_hovered == session ? ButtonLook::hovered
                                                   : ButtonLook::resting;
    painter.drawPixmap(restore.topLeft(), buttonFace(look, m_list.devicePixelRatioF()));
    if (m_list.hasFocus() && m_list.currentIndex() == session) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        // Inset by 1.5, the stroke of 2 covers 0.5 to 2.5 inside the edge and so stays within the
        // button.
        ring.addRoundedRect(QRectF(restore).adjusted(1.5, 1.5, -1.5, -1.5), buttonRadius,
                            buttonRadius);
        painter.setPen(QPen(Palette::faded(Palette::action(), 0.7), 2));
        painter.drawPath(ring);
        painter.restore();
    }
    // A box slightly wider than the measured word, centred by hand: a word 56 wide in a button of
    // 80 gets a box of 58 that starts 11 in.
    const int restoreWidth = m_style.restoreWidth + 2;
    painter.setFont(m_style.button);
    painter.setPen(Palette::primary());
    painter.drawText(QRect(restore.left() + (restore.width() - restoreWidth) / 2, restore.top(),
                           restoreWidth, restore.height()),
                     Qt::AlignVCenter, restoreText());
}

// Stroking a rounded outline costs more than the rest of a row; the three faces a button can
// show are drawn once.
const QPixmap& DeletedListDelegate::buttonFace(ButtonLook look, qreal ratio) const {
    // A face is kept per look and checked for its pixel ratio, not its colours, so new colours
    // show only after paletteChanged() has emptied the cache.
    QPixmap& face = m_buttonFaces[std::size_t(look)];
    if (!face.isNull() && face.devicePixelRatio() == ratio)
        return face;
    const QSize size = m_style.buttonSize;
    // The size is in device pixels, but once the ratio is set the painter works in logical ones:
    // 80 by 30 at a ratio of 1.5 is 120 by 45. A new pixmap's content is undefined, hence the
    // transparent fill.
    face = QPixmap(size * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel in, the outline of width 1 lies wholly inside the pixmap instead of losing its
    // outer half.
    shape.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), buttonRadius,
                         buttonRadius);
    painter.fillPath(shape, Palette::material());
    const double tint = look == ButtonLook::pressed   ? 0.14
                        : look == ButtonLook::hovered ? 0.08
                                                      : 0.04;
    painter.fillPath(shape, Palette::faded(Palette::primary(), tint));
    painter.setPen(QPen(Palette::separator(), 1));
    painter.drawPath(shape);
    return face;
}

} // namespace vok
