#include "app/views/settings/DeletedList.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Surfaces.h"
#include "app/views/settings/DeletedSettings.h"
#include "model/DurationText.h"
#include "support/Calendar.h"

#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace vok {

namespace {

// The cards' and rows' deletedSpacing, as the settings screens' cards lay out their content.
constexpr int cardLeft = 16;
constexpr int cardTop = 12;
constexpr int cardRight = 16;
constexpr int cardBottom = 14;
constexpr int cardRadius = 12;
constexpr int cardGap = 16;
constexpr int lineGap = 10;
constexpr int rowPadding = 2;
constexpr int deletedSpacing = 12;
constexpr int buttonRadius = 8;

// A day's index carries no id; a session's carries its day's row plus one.
constexpr quintptr dayId = 0;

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

// Text is elided only when it does not fit: eliding measures it again.
QString fitted(const QFont& font, const QString& text, int advance, int width) {
    return advance <= width ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

} // namespace

double DeletedSessions::lengthOf(const TimeEntry& entry, Instant now) {
    return entry.restored().duration(now);
}

void DeletedSessions::setDays(const QList<Day>& days, Instant now) {
    beginResetModel();
    m_days.clear();
    m_flat.clear();
    m_badgeWidth = 0;
    const Calendar calendar = Calendar::current();
    QHash<QString, QSize> badges;
    for (const Day& day : days) {
        DayRows shown{.title = day.title, .firstPosition = int(m_flat.size())};
        for (const TimeEntry& entry : day.entries) {
            Row row{.entry = entry,
                    .project = Project{.serial = entry.projectSerial,
                                       .name = entry.projectName,
                                       .clientName = entry.clientName,
                                       .isActive = true,
                                       .updatedAt = now,
                                       .createdAt = now},
                    .title = entry.clientName.isEmpty() ? entry.projectName : entry.clientName,
                    .subtitle = DeletedSettings::subtitle(entry, calendar),
                    .duration = coarseString(lengthOf(entry, now))};
            // Many rows share a number: each is measured once.
            const QString number = ProjectBadge::textOf(row.project, entry.isInternal);
            auto badge = badges.constFind(number);
            if (badge == badges.cend())
                badge = badges.insert(number,
                                      ProjectBadge::idealSize(number, ProjectBadge::Size::compact));
            row.badge = *badge;
            m_badgeWidth = std::max(m_badgeWidth, row.badge.width());
            m_flat.emplace_back(int(m_days.size()), int(shown.rows.size()));
            shown.rows.push_back(std::move(row));
        }
        m_days.push_back(std::move(shown));
    }
    endResetModel();
}

bool DeletedSessions::isSession(const QModelIndex& index) const {
    return index.isValid() && index.internalId() != dayId;
}

const DeletedSessions::Row& DeletedSessions::row(const QModelIndex& session) const {
    return m_days[std::size_t(session.internalId() - 1)].rows[std::size_t(session.row())];
}

QModelIndex DeletedSessions::session(int position) const {
    if (position < 0 || position >= sessionCount())
        return {};
    const auto [day, row] = m_flat[std::size_t(position)];
    return createIndex(row, 0, quintptr(day) + 1);
}

int DeletedSessions::positionOf(const QModelIndex& session) const {
    if (!isSession(session))
        return -1;
    return m_days[std::size_t(session.internalId() - 1)].firstPosition + session.row();
}

QModelIndex DeletedSessions::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_days.size()) ? createIndex(row, 0, dayId) : QModelIndex();
    if (isSession(parent) || row >= int(m_days[std::size_t(parent.row())].rows.size()))
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex DeletedSessions::parent(const QModelIndex& child) const {
    if (!isSession(child))
        return {};
    return createIndex(int(child.internalId() - 1), 0, dayId);
}

int DeletedSessions::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_days.size());
    if (isSession(parent) || parent.column() != 0)
        return 0;
    return int(m_days[std::size_t(parent.row())].rows.size());
}

int DeletedSessions::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant DeletedSessions::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (!isSession(index)) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_days[std::size_t(index.row())].title;
        return {};
    }
    const Row& shown = row(index);
    switch (role) {
    case Qt::DisplayRole:
        return shown.title;
    case SubtitleRole:
        return shown.subtitle;
    case DurationRole:
        return shown.duration;
    case Qt::AccessibleTextRole:
        return QStringList{shown.title, shown.subtitle, shown.duration}.join(QStringLiteral(", "));
    case Qt::AccessibleDescriptionRole:
        // The number badge drawn at the row's start, as its spoken label reads.
        return ProjectBadge::spokenLabelOf(shown.project, shown.entry.isInternal);
    default:
        return {};
    }
}

Qt::ItemFlags DeletedSessions::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return isSession(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                            : Qt::ItemIsEnabled;
}

QVariant DeletedSessions::headerData(int, Qt::Orientation, int) const {
    return {};
}

// Rows are as tall as their part of a card; the view paints them.
class DeletedRowDelegate : public QStyledItemDelegate {
public:
    explicit DeletedRowDelegate(DeletedList& list)
        : QStyledItemDelegate(&list)
        , m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (m_list.m_sessions.isSession(index))
            m_list.paintSession(*painter, option.rect, index);
        else
            m_list.paintDay(*painter, option.rect, index);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {0, m_list.itemHeight(index)};
    }

private:
    DeletedList& m_list;
};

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
    : QTreeView(parent) {
    makeAccessible();
    setObjectName(QStringLiteral("deletedList"));
    setAccessibleName(QStringLiteral("Deleted sessions"));
    setModel(&m_sessions);
    setItemDelegate(new DeletedRowDelegate(*this));
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The page scrolls, never the list: it is as tall as its rows.
    setAutoScroll(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DeletedList::setDays(const QList<Day>& days, Instant now) {
    const int position = std::max(0, m_sessions.positionOf(currentIndex()));
    m_hovered = QPersistentModelIndex();
    m_pressed = QPersistentModelIndex();
    m_sessions.setDays(days, now);
    expandAll();
    m_height = 0;
    for (int day = 0; day < m_sessions.rowCount(); ++day) {
        const QModelIndex shown = m_sessions.index(day, 0);
        m_height += itemHeight(shown);
        for (int row = 0; row < m_sessions.rowCount(shown); ++row)
            m_height += itemHeight(m_sessions.index(row, 0, shown));
    }
    // The same place in the list stays chosen, as near as the new rows allow.
    selectionModel()->setCurrentIndex(
        m_sessions.session(std::min(position, m_sessions.sessionCount() - 1)),
        QItemSelectionModel::NoUpdate);
    updateGeometry();
    viewport()->update();
}

int DeletedList::itemHeight(const QModelIndex& index) const {
    if (!m_sessions.isSession(index))
        return (index.row() > 0 ? cardGap : 0) + cardTop + m_style.cardTitleHeight;
    const bool last = index.row() == m_sessions.rowCount(index.parent()) - 1;
    return lineGap + m_style.rowHeight + (last ? cardBottom : 0);
}

QRect DeletedList::restoreRect(const QModelIndex& session) const {
    const QRect item = visualRect(session);
    const QRect line(cardLeft, item.top() + lineGap,
                     std::max(0, viewport()->width() - cardLeft - cardRight), m_style.rowHeight);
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

void DeletedList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // The delegate draws the whole row: no selection, branch or focus look of the style.
    QStyleOptionViewItem row = option;
    row.rect = QRect(0, option.rect.top(), viewport()->width(), option.rect.height());
    itemDelegate()->paint(painter, row, index);
}

void DeletedList::paintDay(QPainter& painter, const QRect& rect, const QModelIndex& day) const {
    const int rows = m_sessions.rowCount(day);
    const int top = rect.top() + (day.row() > 0 ? cardGap : 0);
    const int height =
        cardTop + m_style.cardTitleHeight + rows * (lineGap + m_style.rowHeight) + cardBottom;
    painter.save();
    painter.setClipRect(rect);
    paintGlassSurface(painter, QRect(0, top, rect.width(), height), cardRadius);
    painter.restore();
    const int textWidth = std::max(0, rect.width() - cardLeft - cardRight);
    const QString title = day.data().toString();
    painter.setFont(m_style.cardTitle);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(
        QRect(cardLeft, top + cardTop, textWidth, m_style.cardTitleHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        fitted(m_style.cardTitle, title, advance(m_style.cardTitle, title), textWidth));
}

void DeletedList::paintSession(QPainter& painter, const QRect& rect,
                               const QModelIndex& session) const {
    // This row's slice of its day's card.
    const int rows = m_sessions.rowCount(session.parent());
    const int cardTopY = rect.top() - cardTop - m_style.cardTitleHeight -
                         session.row() * (lineGap + m_style.rowHeight);
    const int cardHeight =
        cardTop + m_style.cardTitleHeight + rows * (lineGap + m_style.rowHeight) + cardBottom;
    painter.save();
    painter.setClipRect(rect);
    paintGlassSurface(painter, QRect(0, cardTopY, rect.width(), cardHeight), cardRadius);
    painter.restore();

    const DeletedSessions::Row& row = m_sessions.row(session);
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
    const int durationLeft = restore.left() - deletedSpacing - row.durationWidth;
    painter.setFont(m_style.duration);
    painter.setPen(Palette::secondary());
    painter.drawText(QRect(durationLeft, line.top(), row.durationWidth, line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, row.duration);

    // The names take what the badge column and the right-hand side leave.
    const int namesLeft = line.left() + m_sessions.badgeWidth() + deletedSpacing;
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
    painter.drawPixmap(restore.topLeft(), buttonFace(look, devicePixelRatioF()));
    if (hasFocus() && currentIndex() == session) {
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

// Stroking a rounded outline costs more than the rest of a row; the three faces a button can
// show are drawn once.
const QPixmap& DeletedList::buttonFace(ButtonLook look, qreal ratio) const {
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
    QTreeView::changeEvent(event);
}

QModelIndex DeletedList::restoreAt(const QPoint& position) const {
    const QModelIndex item = indexAt(position);
    if (m_sessions.isSession(item) && restoreRect(item).contains(position))
        return item;
    return {};
}

void DeletedList::updateRestore(const QModelIndex& session) {
    if (m_sessions.isSession(session))
        viewport()->update(restoreRect(session).adjusted(-2, -2, 2, 2));
}

void DeletedList::setHovered(const QModelIndex& session) {
    if (m_hovered == session)
        return;
    updateRestore(m_hovered);
    m_hovered = session;
    updateRestore(m_hovered);
    if (!session.isValid())
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
}

void DeletedList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    updateRestore(previous);
    updateRestore(current);
    QTreeView::currentChanged(current, previous);
}

void DeletedList::showCurrent() {
    if (m_sessions.isSession(currentIndex()))
        scrollIntoView(viewport(), visualRect(currentIndex()));
}

// Only sessions are chosen: the days are their cards' titles.
QModelIndex DeletedList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int last = m_sessions.sessionCount() - 1;
    const int position = m_sessions.positionOf(currentIndex());
    const int page = std::max(1, window()->height() / std::max(1, lineGap + m_style.rowHeight));
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return m_sessions.session(std::max(0, position - 1));
    case MoveDown:
    case MoveNext:
        return m_sessions.session(std::min(last, position + 1));
    case MoveHome:
        return m_sessions.session(0);
    case MoveEnd:
        return m_sessions.session(last);
    case MovePageUp:
        return m_sessions.session(std::max(0, position - page));
    case MovePageDown:
        return m_sessions.session(std::min(last, position + page));
    default:
        return currentIndex();
    }
}

void DeletedList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(restoreAt(event->position().toPoint()));
    QTreeView::mouseMoveEvent(event);
}

void DeletedList::leaveEvent(QEvent* event) {
    setHovered(QModelIndex());
    QTreeView::leaveEvent(event);
}

void DeletedList::mousePressEvent(QMouseEvent* event) {
    const QModelIndex session = restoreAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !session.isValid())
        return;
    m_pressed = session;
    setCurrentIndex(session);
    updateRestore(session);
}

void DeletedList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex pressed = std::exchange(m_pressed, QPersistentModelIndex());
    updateRestore(pressed);
    if (event->button() != Qt::LeftButton || !pressed.isValid())
        return;
    // A press dragged off the button is not a click.
    if (restoreAt(event->position().toPoint()) == pressed)
        Q_EMIT restoreRequested(m_sessions.entry(pressed));
}

void DeletedList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like the first.
    mousePressEvent(event);
}

void DeletedList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_sessions.isSession(currentIndex()))
            Q_EMIT restoreRequested(m_sessions.entry(currentIndex()));
        event->accept();
        return;
    default:
        QTreeView::keyPressEvent(event);
        showCurrent();
    }
}

void DeletedList::focusInEvent(QFocusEvent* event) {
    updateRestore(currentIndex());
    QTreeView::focusInEvent(event);
}

void DeletedList::focusOutEvent(QFocusEvent* event) {
    updateRestore(currentIndex());
    QTreeView::focusOutEvent(event);
}

} // namespace vok
