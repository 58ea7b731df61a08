#include "app/views/search/SearchResultsList.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/search/SearchCardDelegate.h"
#include "app/views/search/SearchResultsModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vok {

SearchResultsList::SearchResultsList(QWidget* parent)
    : QTreeView(parent)
    , m_results(new SearchResultsModel(this)) {
    setObjectName(QStringLiteral("results"));
    setAccessibleName(QStringLiteral("Search results"));
    setModel(m_results);
    setItemDelegate(new SearchCardDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    // Cards open by their header's press, never by the tree's own keys or double clicks.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    // The screen's scroll area scrolls; the tree is as tall as its cards.
    setAutoScroll(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    connect(this, &QAbstractItemView::clicked, this, &SearchResultsList::press);
    relayout();
}

void SearchResultsList::setTotals(QList<ProjectTotal> totals, Instant now) {
    const QModelIndex current = currentIndex();
    const QString currentId = current.isValid()
                                  ? (current.parent().isValid() ? current.parent() : current)
                                        .data(SearchResultsModel::IdRole)
                                        .toString()
                                  : QString();
    m_results->setTotals(std::move(totals), now);
    for (int card = 0; card < m_results->rowCount(); ++card)
        if (m_open.contains(m_results->cardId(card)))
            setExpanded(m_results->index(card, 0), true);
    // The keyboard stays on its card where the card is still there, else on the first.
    if (!currentIndex().isValid() && m_results->rowCount() > 0) {
        const QModelIndex card = m_results->cardIndex(currentId);
        selectionModel()->setCurrentIndex(card.isValid() ? card : m_results->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect);
    }
    relayout();
}

void SearchResultsList::relayout() {
    int height = 0;
    for (int card = 0; card < m_results->rowCount(); ++card) {
        const QModelIndex index = m_results->index(card, 0);
        if (card > 0)
            height += SearchCardDelegate::cardSpacing();
        height +=
            SearchCardDelegate::cardHeight(isExpanded(index) ? m_results->rowCount(index) : 0);
    }
    m_height = height;
    updateGeometry();
    setFixedHeight(m_height);
    viewport()->update();
}

QSize SearchResultsList::sizeHint() const {
    return {400, m_height};
}

QSize SearchResultsList::minimumSizeHint() const {
    return {300, m_height};
}

QRect SearchResultsList::itemRect(const QModelIndex& index) const {
    const QRect visual = visualRect(index);
    if (visual.isEmpty())
        return {};
    return {0, visual.top(), viewport()->width(), visual.height()};
}

QModelIndex SearchResultsList::indexAt(const QPoint& point) const {
    const QModelIndex index = QTreeView::indexAt(point);
    if (!index.isValid() || !SearchCardDelegate::pressRect(itemRect(index), index).contains(point))
        return {};
    return index;
}

void SearchResultsList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    item.rect = QRect(0, option.rect.top(), viewport()->width(), option.rect.height());
    item.state.setFlag(QStyle::State_MouseOver, m_hovered.isValid() && index == m_hovered);
    item.state.setFlag(QStyle::State_Sunken, m_pressed.isValid() && index == m_pressed);
    item.state.setFlag(QStyle::State_Open, !index.parent().isValid() && isExpanded(index));
    itemDelegateForIndex(index)->paint(painter, item, index);
}

void SearchResultsList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // New results make their first card current while the keys stay in the search field: Qt's
    // tree would tell the reader that card has the focus.
    if (!hasFocus()) {
        QAbstractItemView::currentChanged(current, previous);
        return;
    }
    QTreeView::currentChanged(current, previous);
}

void SearchResultsList::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    // The keyboard's ring goes round a whole card for its header, else round the session.
    const bool header = !current.parent().isValid();
    const QRect item = itemRect(current);
    const QRectF ring =
        header
            ? QRectF(SearchCardDelegate::cardRect(item, current, isExpanded(current)))
                  .adjusted(1.5, 1.5, -1.5, -1.5)
            : QRectF(SearchCardDelegate::pressRect(item, current)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal radius = header ? 15 : 6;
    path.addRoundedRect(ring, radius, radius);
    painter.setPen(QPen(Palette::faded(Palette::action(), 0.7), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void SearchResultsList::setHovered(const QModelIndex& index) {
    if (index == m_hovered)
        return;
    m_hovered = index;
    viewport()->setCursor(index.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void SearchResultsList::setOpen(const QModelIndex& card, bool open) {
    const QString id = card.data(SearchResultsModel::IdRole).toString();
    if (open)
        m_open.insert(id);
    else
        m_open.remove(id);
    setExpanded(card, open);
    // A closed card's sessions can't be current: its header is.
    if (!open && currentIndex().parent() == card)
        selectionModel()->setCurrentIndex(card, QItemSelectionModel::ClearAndSelect);
    relayout();
}

void SearchResultsList::moveTo(const QModelIndex& index) {
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollIntoView(viewport(), SearchCardDelegate::pressRect(itemRect(index), index));
}

void SearchResultsList::press(const QModelIndex& index) {
    if (!index.isValid())
        return;
    if (!index.parent().isValid()) {
        setOpen(index, !isExpanded(index));
        return;
    }
    viewport()->update();
    // A copy: whoever opens the editor may well replace the cards meanwhile.
    const TimeEntry entry = index.data(SearchResultsModel::EntryRole).value<TimeEntry>();
    Q_EMIT entryChosen(entry);
}

void SearchResultsList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const QModelIndex card = current.parent().isValid() ? current.parent() : current;
    switch (event->key()) {
    case Qt::Key_Right:
        if (current.isValid() && !isExpanded(card))
            setOpen(card, true);
        break;
    case Qt::Key_Left:
        if (current.isValid() && isExpanded(card)) {
            setOpen(card, false);
            moveTo(card);
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        press(current);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The screen's scroll area pages; the tree is never taller than its cards.
        event->ignore();
        return;
    default:
        QTreeView::keyPressEvent(event);
        if (currentIndex() != current)
            moveTo(currentIndex());
        return;
    }
    event->accept();
}

void SearchResultsList::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    if (!currentIndex().isValid() && m_results->rowCount() > 0)
        selectionModel()->setCurrentIndex(m_results->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect);
    // A card made current while the keys were in the search field went untold: told once the
    // reader has heard of the list itself, as Qt's tree tells of a current row it moves to.
    else if (currentIndex().isValid())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus() && currentIndex().isValid())
                    QTreeView::currentChanged(currentIndex(), currentIndex());
            },
            Qt::QueuedConnection);
    viewport()->update();
}

void SearchResultsList::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void SearchResultsList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        event->accept();
        return;
    }
    m_pressed = index;
    viewport()->update();
    QTreeView::mousePressEvent(event);
}

void SearchResultsList::mouseReleaseEvent(QMouseEvent* event) {
    m_pressed = QPersistentModelIndex();
    viewport()->update();
    // A press counts where it was released, as a button's does: the tree's click.
    QTreeView::mouseReleaseEvent(event);
}

void SearchResultsList::mouseDoubleClickEvent(QMouseEvent* event) {
    // Two presses, as on a button: the second one toggles a card back.
    mousePressEvent(event);
}

void SearchResultsList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(indexAt(event->position().toPoint()));
    QTreeView::mouseMoveEvent(event);
}

bool SearchResultsList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave)
        setHovered({});
    return QTreeView::viewportEvent(event);
}

} // namespace vok
