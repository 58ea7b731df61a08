#include "app/views/settings/DeletedList.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Surfaces.h"
#include "app/views/settings/DeletedSettings.h"
#include "model/DurationText.h"
#include "support/Calendar.h"

#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vok {

namespace {

// The cards' and rows' spacing, as the settings screens' cards lay out their content.
constexpr int cardLeft = 16;
constexpr int cardTop = 12;
constexpr int cardRight = 16;
constexpr int cardBottom = 14;
constexpr int cardRadius = 12;
constexpr int cardGap = 16;
constexpr int lineGap = 10;
constexpr int rowPadding = 2;
constexpr int spacing = 12;
constexpr int buttonRadius = 8;

QString restoreText() {
    return QStringLiteral("Restore");
}

// A line of text as tall as a label showing it would be.
int lineHeight(const QFont& font) {
    return int(std::ceil(QFontMetricsF(font).height()));
}

int advance(const QFont& font, const QString& text) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

DeletedList::Style DeletedList::Style::measure() {
    Style style{.cardTitle = uiFont(13, QFont::DemiBold),
                .title = uiFont(14.5),
                .subtitle = uiFont(12.5),
                .duration = digitsFont(14.5),
                .button = uiFont(14.5)};
    style.cardTitleHeight = lineHeight(style.cardTitle);
    style.titleHeight = lineHeight(style.title);
    style.subtitleHeight = lineHeight(style.subtitle);
    style.namesHeight = style.titleHeight + 1 + style.subtitleHeight;
    const QFontMetrics button(style.button);
    style.restoreWidth = button.horizontalAdvance(restoreText());
    style.buttonSize = {style.restoreWidth + 24, std::max(28, button.height() + 12)};
    const int badge =
        ProjectBadge::idealSize(QStringLiteral("0"), ProjectBadge::Size::compact).height();
    style.rowHeight = std::max({style.namesHeight, style.buttonSize.height(),
                                lineHeight(style.duration), badge}) +
                      2 * rowPadding;
    return style;
}

DeletedList::DeletedList(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("deletedList"));
    setAccessibleName(QStringLiteral("Deleted sessions"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DeletedList::setDays(const QList<Day>& days, Instant now) {
    m_rows.clear();
    m_cards.clear();
    m_badgeWidth = 0;
    const Calendar calendar = Calendar::current();
    QHash<QString, QSize> badges;
    int y = 0;
    for (const Day& day : days) {
        if (!m_cards.empty())
            y += cardGap;
        Card card{.title = day.title, .top = y};
        y += cardTop + m_style.cardTitleHeight;
        for (const TimeEntry& entry : day.entries) {
            y += lineGap;
            Row row{.entry = entry,
                    .project = Project{.serial = entry.projectSerial,
                                       .name = entry.projectName,
                                       .clientName = entry.clientName,
                                       .isActive = true,
                                       .updatedAt = now,
                                       .createdAt = now},
                    .title = entry.clientName.isEmpty() ? entry.projectName : entry.clientName,
                    .subtitle = DeletedSettings::subtitle(entry, calendar),
                    .duration = coarseString(entry.duration(now)),
                    .top = y};
            // Many rows share a number: each is measured once.
            const QString number = ProjectBadge::textOf(row.project, entry.isInternal);
            auto badge = badges.constFind(number);
            if (badge == badges.cend())
                badge = badges.insert(number,
                                      ProjectBadge::idealSize(number, ProjectBadge::Size::compact));
            row.badge = *badge;
            // One width for every badge, so the titles line up.
            m_badgeWidth = std::max(m_badgeWidth, row.badge.width());
            m_rows.push_back(std::move(row));
            y += m_style.rowHeight;
        }
        y += cardBottom;
        card.height = y - card.top;
        m_cards.push_back(std::move(card));
    }
    m_height = y;
    m_hovered = -1;
    m_pressed = -1;
    m_current = std::clamp(m_current, 0, std::max(0, rowCount() - 1));
    describeCurrent();
    updateGeometry();
    update();
}

QStringList DeletedList::textsAt(int row) const {
    const Row& shown = m_rows[std::size_t(row)];
    return {shown.title, shown.subtitle, shown.duration};
}

QStringList DeletedList::dayTitles() const {
    QStringList titles;
    for (const Card& card : m_cards)
        titles.append(card.title);
    return titles;
}

QRect DeletedList::rowRect(int row) const {
    return {cardLeft, m_rows[std::size_t(row)].top, std::max(0, width() - cardLeft - cardRight),
            m_style.rowHeight};
}

QRect DeletedList::restoreRect(int row) const {
    const QRect line = rowRect(row);
    const QSize button = m_style.buttonSize;
    return {line.right() + 1 - button.width(), line.top() + (line.height() - button.height()) / 2,
            button.width(), button.height()};
}

QSize DeletedList::sizeHint() const {
    return {0, m_height};
}

QSize DeletedList::minimumSizeHint() const {
    return sizeHint();
}

void DeletedList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect dirty = event->rect();
    // Text is elided only when it does not fit: eliding measures it again.
    const auto fitted = [](const QFont& font, const QString& text, int advance, int width) {
        return advance <= width ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    };
    const int textWidth = std::max(0, width() - cardLeft - cardRight);
    for (const Card& card : m_cards) {
        const QRect box(0, card.top, width(), card.height);
        if (!box.intersects(dirty))
            continue;
        paintGlassSurface(painter, box, cardRadius);
        painter.setFont(m_style.cardTitle);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(cardLeft, card.top + cardTop, textWidth, m_style.cardTitleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fitted(m_style.cardTitle, card.title,
                                advance(m_style.cardTitle, card.title), textWidth));
    }

    for (int index = 0; index < rowCount(); ++index) {
        const QRect line = rowRect(index);
        if (!line.intersects(dirty))
            continue;
        Row& row = m_rows[std::size_t(index)];
        // Measured when first painted: most rows are never scrolled to.
        if (row.durationWidth < 0) {
            row.titleWidth = advance(m_style.title, row.title);
            row.subtitleWidth = advance(m_style.subtitle, row.subtitle);
            row.durationWidth = advance(m_style.duration, row.duration);
        }

        ProjectBadge::paint(
            painter, QPoint(line.left(), line.top() + (line.height() - row.badge.height()) / 2),
            row.project, ProjectBadge::Size::compact, row.entry.isInternal);

        const QRect restore = restoreRect(index);
        const int durationLeft = restore.left() - spacing - row.durationWidth;
        painter.setFont(m_style.duration);
        painter.setPen(Palette::secondary());
        painter.drawText(QRect(durationLeft, line.top(), row.durationWidth, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, row.duration);

        // The names take what the badge column and the right-hand side leave.
        const int namesLeft = line.left() + m_badgeWidth + spacing;
        const int namesWidth = std::max(0, durationLeft - 2 * spacing - namesLeft);
        const int namesTop = line.top() + (line.height() - m_style.namesHeight) / 2;
        painter.setFont(m_style.title);
        painter.setPen(Palette::primary());
        painter.drawText(QRect(namesLeft, namesTop, namesWidth, m_style.titleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fitted(m_style.title, row.title, row.titleWidth, namesWidth));
        painter.setFont(m_style.subtitle);
        painter.setPen(Palette::secondary());
        painter.drawText(QRect(namesLeft, namesTop + m_style.titleHeight + 1, namesWidth,
                               m_style.subtitleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fitted(m_style.subtitle, row.subtitle, row.subtitleWidth, namesWidth));

        // "Restore", drawn as the app's buttons are.
        const ButtonLook look = m_pressed == index   ? ButtonLook::pressed
                                : m_hovered == index ? ButtonLook::hovered
                                                     : ButtonLook::resting;
        painter.drawPixmap(restore.topLeft(), buttonFace(look, devicePixelRatioF()));
        if (hasFocus() && m_current == index) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath ring;
            ring.addRoundedRect(QRectF(restore).adjusted(1.5, 1.5, -1.5, -1.5), buttonRadius,
                                buttonRadius);
            painter.setPen(QPen(Palette::faded(Palette::action(), 0.7), 2));
            painter.drawPath(ring);
            painter.restore();
        }
        const int restoreWidth = m_style.restoreWidth + 2;
        painter.setFont(m_style.button);
        painter.setPen(Palette::primary());
        painter.drawText(QRect(restore.left() + (restore.width() - restoreWidth) / 2, restore.top(),
                               restoreWidth, restore.height()),
                         Qt::AlignVCenter, restoreText());
    }
}

// Stroking a rounded outline costs more than the rest of a row; the three faces a button can
// show are drawn once.
const QPixmap& DeletedList::buttonFace(ButtonLook look, qreal ratio) {
    QPixmap& face = m_buttonFaces[std::size_t(look)];
    if (!face.isNull() && face.devicePixelRatio() == ratio)
        return face;
    const QSize size = m_style.buttonSize;
    face = QPixmap(size * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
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

void DeletedList::changeEvent(QEvent* event) {
    // The faces take the palette's colours.
    if (event->type() == QEvent::PaletteChange)
        m_buttonFaces = {};
    QWidget::changeEvent(event);
}

int DeletedList::restoreAt(const QPoint& position) const {
    for (int row = 0; row < rowCount(); ++row)
        if (restoreRect(row).contains(position))
            return row;
    return -1;
}

void DeletedList::updateRestore(int row) {
    if (row >= 0 && row < rowCount())
        update(restoreRect(row).adjusted(-2, -2, 2, 2));
}

void DeletedList::setHovered(int row) {
    if (m_hovered == row)
        return;
    updateRestore(m_hovered);
    m_hovered = row;
    updateRestore(m_hovered);
    if (row < 0)
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

void DeletedList::setCurrent(int row) {
    row = std::clamp(row, 0, std::max(0, rowCount() - 1));
    if (m_current == row)
        return;
    updateRestore(m_current);
    m_current = row;
    updateRestore(m_current);
    describeCurrent();
}

void DeletedList::describeCurrent() {
    setAccessibleDescription(m_current < rowCount() ? textsAt(m_current).join(QStringLiteral(", "))
                                                    : QString());
}

void DeletedList::showCurrent() {
    if (m_current < rowCount())
        scrollIntoView(this, rowRect(m_current));
}

void DeletedList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(restoreAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void DeletedList::leaveEvent(QEvent* event) {
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void DeletedList::mousePressEvent(QMouseEvent* event) {
    const int row = restoreAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || row < 0)
        return QWidget::mousePressEvent(event);
    m_pressed = row;
    setCurrent(row);
    updateRestore(row);
}

void DeletedList::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(m_pressed, -1);
    updateRestore(pressed);
    if (event->button() != Qt::LeftButton || pressed < 0)
        return QWidget::mouseReleaseEvent(event);
    // A press dragged off the button is not a click.
    if (restoreAt(event->position().toPoint()) == pressed)
        Q_EMIT restoreRequested(m_rows[std::size_t(pressed)].entry);
}

void DeletedList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrent(m_current - 1);
        break;
    case Qt::Key_Down:
        setCurrent(m_current + 1);
        break;
    case Qt::Key_Home:
        setCurrent(0);
        break;
    case Qt::Key_End:
        setCurrent(rowCount() - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_current < rowCount())
            Q_EMIT restoreRequested(m_rows[std::size_t(m_current)].entry);
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    showCurrent();
    event->accept();
}

void DeletedList::focusInEvent(QFocusEvent* event) {
    updateRestore(m_current);
    QWidget::focusInEvent(event);
}

void DeletedList::focusOutEvent(QFocusEvent* event) {
    updateRestore(m_current);
    QWidget::focusOutEvent(event);
}

} // namespace vok
