#include "app/views/search/SearchResultsList.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/search/SearchTexts.h"
#include "model/DurationText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vok {

namespace {

constexpr int kPadding = 12;     // inside a card
constexpr int kSpacing = 10;     // between cards
constexpr int kHeader = 36;      // a card's header row
constexpr int kDividerZone = 17; // 8 above the hairline, 8 below
constexpr int kRow = 22;         // a session row, 3 above and below its line
constexpr int kRowSpacing = 2;
constexpr int kChevronFrame = 12;
constexpr int kDayFrame = 90;

int cardHeight(qsizetype rows) {
    int height = kPadding + kHeader + kPadding;
    if (rows > 0)
        height += kDividerZone + int(rows) * kRow + int(rows - 1) * kRowSpacing;
    return height;
}

QFont titleFont() {
    return uiFont(14, QFont::Medium);
}
QFont subtitleFont() {
    return uiFont(12);
}
QFont totalFont() {
    return digitsFont(15, QFont::Medium);
}
QFont rowFont() {
    return digitsFont(12);
}
QFont taskFont() {
    return uiFont(11, QFont::Medium);
}
QFont noteFont() {
    return uiFont(12, QFont::Normal, true);
}

bool isInternalCard(const ProjectTotal& total) {
    return !total.entries.isEmpty() && total.entries.first().isInternal;
}

// The task capsule, drawn as TaskLabel draws it; returns its width.
int paintTask(QPainter& painter, QPoint origin, int height, const QString& task, qreal ratio) {
    const QFont font = taskFont();
    const QFontMetrics metrics(font);
    const int symbol = 9;
    const int capsuleHeight = metrics.height() + 4;
    const int width = 7 + symbol + 4 + metrics.horizontalAdvance(task) + 2 + 7;
    const QRectF box(origin.x(), origin.y() + (height - capsuleHeight) / 2.0, width, capsuleHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, Palette::faded(Palette::quaternary(), 0.5));
    const QColor ink = Palette::secondary();
    painter.drawPixmap(QPointF(box.left() + 7, box.top() + (box.height() - symbol) / 2),
                       Symbols::pixmap(QStringLiteral("tag"), symbol, ink, ratio));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(box.adjusted(7 + symbol + 4, 0, -7, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     task);
    return width;
}

} // namespace

SearchResultsList::SearchResultsList(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("results"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void SearchResultsList::setTotals(QList<ProjectTotal> totals, Instant now) {
    QStringList previousIds;
    for (const Card& card : m_cards)
        previousIds.append(card.id);
    m_now = now;
    m_cards.clear();
    m_cards.reserve(totals.size());
    for (ProjectTotal& total : totals) {
        Card card;
        card.id = total.id();
        card.total = std::move(total);
        m_cards.append(std::move(card));
    }
    m_hovered = {};
    m_pressed = {};
    // The keyboard stays on its card where the card is still there, else on the first.
    const QString currentId = m_current.isValid() && m_current.card < previousIds.size()
                                  ? previousIds[m_current.card]
                                  : QString();
    m_current = m_cards.isEmpty() ? Spot{} : Spot{0, -1};
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        if (m_cards[i].id == currentId)
            m_current = {i, -1};
    relayout();
    setAccessibleDescription(QString());
}

void SearchResultsList::relayout() {
    int y = 0;
    for (Card& card : m_cards) {
        card.top = y;
        card.height = cardHeight(m_open.contains(card.id) ? card.total.entries.size() : 0);
        y += card.height + kSpacing;
    }
    m_height = m_cards.isEmpty() ? 0 : y - kSpacing;
    // A closed card's sessions can't be current: its header is.
    if (m_current.row >= 0 &&
        (!isOpen(m_current.card) || m_current.row >= m_cards[m_current.card].total.entries.size()))
        m_current.row = -1;
    updateGeometry();
    setFixedHeight(m_height);
    update();
}

QSize SearchResultsList::sizeHint() const {
    return {400, m_height};
}

QSize SearchResultsList::minimumSizeHint() const {
    return {300, m_height};
}

bool SearchResultsList::isOpen(qsizetype card) const {
    return card >= 0 && card < m_cards.size() && m_open.contains(m_cards[card].id);
}

QRect SearchResultsList::cardRect(qsizetype card) const {
    if (card < 0 || card >= m_cards.size())
        return {};
    return {0, m_cards[card].top, width(), m_cards[card].height};
}

QRect SearchResultsList::headerRect(qsizetype card) const {
    const QRect box = cardRect(card);
    if (box.isEmpty())
        return {};
    // The padding belongs to the header's button, so the whole top of the card answers.
    return {box.left(), box.top(), box.width(), kPadding + kHeader + kPadding / 2};
}

QRect SearchResultsList::rowRect(qsizetype card, qsizetype row) const {
    if (!isOpen(card) || row < 0 || row >= m_cards[card].total.entries.size())
        return {};
    const int top =
        m_cards[card].top + kPadding + kHeader + kDividerZone + int(row) * (kRow + kRowSpacing);
    return {kPadding - 4, top, width() - 2 * (kPadding - 4), kRow};
}

SearchResultsList::CardText SearchResultsList::cardText(qsizetype card) const {
    const ProjectTotal& total = m_cards[card].total;
    return {.badge = ProjectBadge::textOf(total.project, isInternalCard(total)),
            .title = SearchTexts::cardTitle(total),
            .subtitle = SearchTexts::cardSubtitle(total),
            .total = coarseString(total.total)};
}

SearchResultsList::RowText SearchResultsList::rowText(qsizetype card, qsizetype row) const {
    const TimeEntry& entry = m_cards[card].total.entries[row];
    return {.day = SearchTexts::day(entry.startedAt),
            .task = entry.task,
            .note = noteText(entry.note),
            .duration = coarseString(entry.duration(m_now))};
}

void SearchResultsList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    // Cards lie top to bottom: find the first one that reaches into the exposed band.
    auto first =
        std::lower_bound(m_cards.cbegin(), m_cards.cend(), exposed.top(),
                         [](const Card& card, int y) { return card.top + card.height < y; });
    for (auto it = first; it != m_cards.cend() && it->top <= exposed.bottom(); ++it)
        paintCard(painter, it - m_cards.cbegin(), exposed);
    if (hasFocus() && m_current.isValid()) {
        const QRectF ring = m_current.row < 0
                                ? QRectF(cardRect(m_current.card)).adjusted(1.5, 1.5, -1.5, -1.5)
                                : QRectF(spotRect(m_current)).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        const qreal radius = m_current.row < 0 ? 15 : 6;
        path.addRoundedRect(ring, radius, radius);
        painter.setPen(QPen(Palette::faded(Palette::action(), 0.7), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}

void SearchResultsList::paintCard(QPainter& painter, qsizetype index, const QRect& exposed) const {
    const Card& card = m_cards[index];
    const QRect box = cardRect(index);
    const qreal ratio = devicePixelRatioF();
    paintGlassSurface(painter, QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 16);
    const bool open = m_open.contains(card.id);
    const CardText text = cardText(index);

    if (m_hovered == Spot{index, -1}) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(headerRect(index)).adjusted(1, 1, -1, 0), 15, 15);
        painter.fillPath(hover, Palette::faded(Palette::primary(), 0.035));
    }

    // Header: chevron, badge, two lines, total.
    const int headerTop = box.top() + kPadding;
    int x = box.left() + kPadding;
    const int symbol = 11;
    painter.drawPixmap(
        QPointF(x + (kChevronFrame - symbol) / 2.0, headerTop + (kHeader - symbol) / 2.0),
        Symbols::pixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                        symbol, Palette::secondary(), ratio));
    x += kChevronFrame + 10;
    const bool internal = isInternalCard(card.total);
    const QSize badge = ProjectBadge::idealSize(text.badge, ProjectBadge::Size::regular);
    ProjectBadge::paint(painter, QPoint(x, headerTop + (kHeader - badge.height()) / 2),
                        card.total.project, ProjectBadge::Size::regular, internal);
    x += badge.width() + 10;

    painter.setFont(totalFont());
    const QFontMetrics totalMetrics(totalFont());
    const int totalWidth = totalMetrics.horizontalAdvance(text.total);
    const int right = box.right() - kPadding;
    painter.setPen(Palette::primary());
    painter.drawText(QRect(right - totalWidth, headerTop, totalWidth + 1, kHeader),
                     Qt::AlignVCenter | Qt::AlignRight, text.total);

    const int columnWidth = std::max(0, right - totalWidth - 8 - x);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    const int columnHeight = titleMetrics.height() + 1 + subtitleMetrics.height();
    const int columnTop = headerTop + (kHeader - columnHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(Palette::primary());
    painter.drawText(QRect(x, columnTop, columnWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text.title, Qt::ElideRight, columnWidth));
    painter.setFont(subtitleFont());
    painter.setPen(Palette::secondary());
    painter.drawText(
        QRect(x, columnTop + titleMetrics.height() + 1, columnWidth, subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics.elidedText(text.subtitle, Qt::ElideRight, columnWidth));

    if (!open)
        return;
    const int dividerY = headerTop + kHeader + 8;
    painter.setPen(QPen(Palette::separator(), 1));
    painter.drawLine(QPointF(box.left() + kPadding, dividerY + 0.5),
                     QPointF(box.right() - kPadding, dividerY + 0.5));

    // Only the rows in the exposed band are drawn: an open card may hold thousands.
    const qsizetype rows = card.total.entries.size();
    const int rowsTop = headerTop + kHeader + kDividerZone;
    const qsizetype firstRow =
        std::clamp<qsizetype>((exposed.top() - rowsTop) / (kRow + kRowSpacing), 0, rows);
    const QFontMetrics rowMetrics(rowFont());
    const QFontMetrics noteMetrics(noteFont());
    for (qsizetype r = firstRow; r < rows; ++r) {
        const QRect line = rowRect(index, r);
        if (line.top() > exposed.bottom())
            break;
        if (m_hovered == Spot{index, r}) {
            QPainterPath hover;
            hover.addRoundedRect(QRectF(line), 6, 6);
            painter.fillPath(
                hover, Palette::faded(Palette::primary(), m_pressed == m_hovered ? 0.10 : 0.06));
        }
        const RowText row = rowText(index, r);
        int rx = box.left() + kPadding;
        const int rowRight = box.right() - kPadding;
        painter.setFont(rowFont());
        painter.setPen(Palette::secondary());
        painter.drawText(QRect(rx, line.top(), kDayFrame, kRow), Qt::AlignLeft | Qt::AlignVCenter,
                         rowMetrics.elidedText(row.day, Qt::ElideRight, kDayFrame));
        rx += kDayFrame + 8;
        const int durationWidth = rowMetrics.horizontalAdvance(row.duration);
        painter.setPen(Palette::primary());
        painter.drawText(QRect(rowRight - durationWidth, line.top(), durationWidth + 1, kRow),
                         Qt::AlignRight | Qt::AlignVCenter, row.duration);
        const int limit = rowRight - durationWidth - 4;
        if (!row.task.isEmpty() && rx < limit) {
            painter.save();
            painter.setClipRect(QRect(rx, line.top(), limit - rx, kRow));
            rx += paintTask(painter, QPoint(rx, line.top()), kRow, row.task, ratio) + 8;
            painter.restore();
        }
        if (!row.note.isEmpty() && rx < limit) {
            painter.setFont(noteFont());
            painter.setPen(Palette::secondary());
            painter.drawText(QRect(rx, line.top(), limit - rx, kRow),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             noteMetrics.elidedText(row.note, Qt::ElideRight, limit - rx));
        }
    }
}

SearchResultsList::Spot SearchResultsList::spotAt(QPoint point) const {
    auto it = std::lower_bound(m_cards.cbegin(), m_cards.cend(), point.y(),
                               [](const Card& card, int y) { return card.top + card.height <= y; });
    if (it == m_cards.cend() || point.y() < it->top || point.x() < 0 || point.x() >= width())
        return {};
    const qsizetype card = it - m_cards.cbegin();
    if (headerRect(card).contains(point))
        return {card, -1};
    if (!m_open.contains(it->id))
        return {};
    const int rowsTop = it->top + kPadding + kHeader + kDividerZone;
    if (point.y() < rowsTop)
        return {};
    const qsizetype row = (point.y() - rowsTop) / (kRow + kRowSpacing);
    if (rowRect(card, row).contains(point))
        return {card, row};
    return {};
}

void SearchResultsList::setHovered(Spot spot) {
    if (spot == m_hovered)
        return;
    m_hovered = spot;
    setCursor(spot.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QRect SearchResultsList::spotRect(Spot spot) const {
    return spot.row < 0 ? headerRect(spot.card) : rowRect(spot.card, spot.row);
}

SearchResultsList::Spot SearchResultsList::stepped(Spot spot, int direction) const {
    if (!spot.isValid())
        return m_cards.isEmpty() ? Spot{} : Spot{0, -1};
    const auto rows = [&](qsizetype card) {
        return isOpen(card) ? m_cards[card].total.entries.size() : qsizetype(0);
    };
    if (direction > 0) {
        if (spot.row + 1 < rows(spot.card))
            return {spot.card, spot.row + 1};
        return spot.card + 1 < m_cards.size() ? Spot{spot.card + 1, -1} : spot;
    }
    if (spot.row >= 0)
        return {spot.card, spot.row - 1};
    if (spot.card == 0)
        return spot;
    return {spot.card - 1, rows(spot.card - 1) - 1};
}

void SearchResultsList::setCurrent(Spot spot) {
    if (!spot.isValid())
        return;
    m_current = spot;
    update();
    scrollIntoView(this, spotRect(spot));
    if (spot.row < 0) {
        const CardText text = cardText(spot.card);
        setAccessibleDescription(
            QStringList{text.badge, text.title, text.subtitle, text.total}.join(
                QStringLiteral(", ")));
    } else {
        const RowText text = rowText(spot.card, spot.row);
        QStringList parts{text.day, text.task, text.note, text.duration};
        parts.removeAll(QString());
        setAccessibleDescription(parts.join(QStringLiteral(", ")));
    }
}

void SearchResultsList::press(Spot spot) {
    if (!spot.isValid())
        return;
    if (spot.row < 0) {
        const QString& id = m_cards[spot.card].id;
        if (m_open.contains(id))
            m_open.remove(id);
        else
            m_open.insert(id);
        relayout();
        return;
    }
    update();
    // A copy: whoever opens the editor may well replace the cards meanwhile.
    const TimeEntry entry = m_cards[spot.card].total.entries[spot.row];
    Q_EMIT entryChosen(entry);
}

void SearchResultsList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrent(stepped(m_current, -1));
        break;
    case Qt::Key_Down:
        setCurrent(stepped(m_current, 1));
        break;
    case Qt::Key_Home:
        setCurrent(m_cards.isEmpty() ? Spot{} : Spot{0, -1});
        break;
    case Qt::Key_End:
        if (!m_cards.isEmpty()) {
            const qsizetype card = m_cards.size() - 1;
            setCurrent({card, isOpen(card) ? m_cards[card].total.entries.size() - 1 : -1});
        }
        break;
    case Qt::Key_Right:
        if (m_current.isValid() && !isOpen(m_current.card))
            press({m_current.card, -1});
        break;
    case Qt::Key_Left:
        if (m_current.isValid() && isOpen(m_current.card)) {
            const Spot header{m_current.card, -1};
            press(header);
            setCurrent(header);
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        press(m_current);
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void SearchResultsList::focusInEvent(QFocusEvent* event) {
    if (!m_current.isValid() && !m_cards.isEmpty())
        m_current = {0, -1};
    update();
    QWidget::focusInEvent(event);
}

void SearchResultsList::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void SearchResultsList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = spotAt(event->position().toPoint());
    if (m_pressed.isValid())
        m_current = m_pressed;
    update();
}

void SearchResultsList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const Spot pressed = m_pressed;
    m_pressed = {};
    // A press counts where it was released, as a button's does.
    if (!pressed.isValid() || spotAt(event->position().toPoint()) != pressed) {
        update();
        return;
    }
    press(pressed);
}

void SearchResultsList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(spotAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void SearchResultsList::leaveEvent(QEvent* event) {
    setHovered({});
    QWidget::leaveEvent(event);
}

} // namespace vok
