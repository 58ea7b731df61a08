/*
 * Offers client names as clickable chips that wrap over as many rows as the width needs.
 * ClientSuggestions rebuilds its chips whenever a new result is set and passes a click on as
 * picked() with that chip's name. FlowRow works out the rows afresh for each question, so the
 * height it promises for a width and the places it gives at that width come from the same
 * calculation. ClientLabel paints itself and sizes itself to its name, and FlowRow places it at
 * that size.
 */
#include "app/views/components/ClientSuggestions.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <limits>

namespace vok {

FlowRow::FlowRow(int spacing, QWidget* parent)
    : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
    // Frees only the layout items; the widgets in them belong to their parent widget. The loop
    // ends when takeAt() returns null for an empty list.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

// The caller owns the item it gets. An index out of range gives null, which the loops that empty
// the layout rely on to stop.
QLayoutItem* FlowRow::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// Fills rows greedily in the order the items were added. With spacing 6 and width 120, items 50,
// 60 and 40 wide give one row of 50 + 6 + 60 = 116, and since 116 + 6 + 40 = 162 is too wide, a
// second row of 40.
QList<FlowRow::Row> FlowRow::arrange(qint64 maxWidth) const {
    QList<Row> rows;
    Row current;
    for (int i = 0; i < m_items.size(); ++i) {
        const QSize size = m_items[i]->sizeHint();
        // The first item of a row has no spacing before it. The sum is 64 bits wide, to compare
        // with a limit that may be the largest qint64.
        const qint64 candidate = current.indices.isEmpty()
                                     ? size.width()
                                     : qint64(current.width) + spacing() + size.width();
        if (maxWidth >= candidate) {
            current.width = int(candidate);
        } else if (!current.indices.isEmpty()) {
            rows.append(current);
            // The item that did not fit opens the next row without being measured against the
            // limit again, so one wider than the limit still gets placed.
            current = Row{{}, size.width(), 0};
        } else {
            // Only a too-wide item at the very start comes here. It is kept, or an empty row would
            // be closed before it.
            current.width = size.width();
        }
        current.height = qMax(current.height, size.height());
        current.indices.append(i);
    }
    if (!current.indices.isEmpty())
        rows.append(current);
    return rows;
}

// Spacing goes between rows only: two rows of 22 with spacing 6 make 50, one row makes 22, and no
// rows make 0 rather than minus one gap.
int FlowRow::heightOf(const QList<Row>& rows) const {
    int height = 0;
    for (const Row& row : rows)
        height += row.height;
    return rows.isEmpty() ? 0 : height + spacing() * int(rows.size() - 1);
}

QSize FlowRow::sizeHint() const {
    // A limit no row can reach puts everything on one row.
    const QList<Row> rows = arrange(std::numeric_limits<qint64>::max());
    int width = 0;
    for (const Row& row : rows)
        width = qMax(width, row.width);
    return {width, heightOf(rows)};
}

// Lets a parent layout narrow the row below its widest chip; the height needed then comes from
// heightForWidth().
QSize FlowRow::minimumSize() const {
    return {0, 0};
}

int FlowRow::heightForWidth(int width) const {
    return heightOf(arrange(width));
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int top = rect.top();
    for (const Row& row : arrange(rect.width())) {
        int left = rect.left();
        for (int index : row.indices) {
            QLayoutItem* item = m_items[index];
            const QSize size = item->sizeHint();
            // An item keeps its ideal size even where that passes the right edge of the rect.
            item->setGeometry(QRect(QPoint(left, top), size));
            left += size.width() + spacing();
        }
        top += row.height + spacing();
    }
}

ClientLabel::ClientLabel(const QString& name, double size, QWidget* parent)
    : QAbstractButton(parent)
    , m_name(name)
    , m_size(size) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // A click on a chip leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFont(uiFont(size));
    setText(name);
    setToolTip(QStringLiteral("Use %1").arg(name));
    setAccessibleName(QStringLiteral("Use client %1").arg(name));
}

QSize ClientLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_name) + 18, metrics.height() + 8};
}

QSize ClientLabel::minimumSizeHint() const {
    // Only the side margins are kept, so the name may be elided down to nothing.
    return {18, sizeHint().height()};
}

void ClientLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    chip.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(chip, Palette::faded(Palette::primary(), fillOpacity()));
    painter.setPen(m_hovering ? Palette::primary() : Palette::secondary());
    const QRect text = rect().adjusted(9, 4, -9, -4);
    // At its ideal width the whole name shows: a painter on a high-density screen measures
    // a shade wider than the widget's metrics, which must not cut a name that fits.
    const bool fits = width() >= sizeHint().width();
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fits ? m_name
                          : fontMetrics().elidedText(m_name, Qt::ElideRight, text.width()));
}

void ClientLabel::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    // The fill and the text colour both depend on m_hovering, so the chip has to be repainted.
    update();
    QAbstractButton::enterEvent(event);
}

void ClientLabel::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ClientSuggestions::ClientSuggestions(double size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_caption(new QLabel(QStringLiteral("Already in the studio")))
    , m_hidden(new QLabel)
    , m_flow(new FlowRow(6)) {
    setObjectName(QStringLiteral("clientSuggestions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* captionLine = new QHBoxLayout;
    captionLine->setSpacing(6);
    m_caption->setObjectName(QStringLiteral("suggestionsCaption"));
    m_caption->setFont(uiFont(size - 1, QFont::DemiBold));
    m_hidden->setObjectName(QStringLiteral("hiddenSuggestions"));
    m_hidden->setFont(uiFont(size - 1));
    captionLine->addWidget(m_caption);
    captionLine->addWidget(m_hidden);
    captionLine->addStretch();
    // The labels and the flow were made without a parent; adding them to the column, which is
    // already installed on this widget, hands them over to it.
    column->addLayout(captionLine);
    column->addLayout(m_flow);
    for (QLabel* label : {m_caption, m_hidden})
        setInk(label, &Palette::secondary);
    setSuggestions({});
}

void ClientSuggestions::setSuggestions(const ClientName::Suggestions& suggestions) {
    m_suggestions = suggestions;
    // Called while the old chips are still in place, before the loop below removes them.
    crossFade(this, changeMotion());
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        // Deleting the layout item would leave its chip on screen, so the widget goes first, while
        // the item can still name it.
        delete item->widget();
        delete item;
    }
    for (const QString& name : suggestions.shown) {
        auto* chip = new ClientLabel(name, m_size);
        // The name is captured by value, as the list it comes from may be gone by the time of the
        // click.
        connect(chip, &QAbstractButton::clicked, this, [this, name] { Q_EMIT picked(name); });
        m_flow->addWidget(chip);
    }
    m_hidden->setText(QStringLiteral("%1 more, keep typing").arg(suggestions.hidden()));
    m_hidden->setVisible(suggestions.hidden() >= 1);
    // Other chips may need another number of rows, so the parent layout must measure again.
    updateGeometry();
}

} // namespace vok
