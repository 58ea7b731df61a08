#include "app/views/history/RowMenu.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace vok {

RowMenu::RowMenu(Items items, QWidget* parent)
    : QAbstractButton(parent)
    , m_items(std::move(items)) {
    setObjectName(QStringLiteral("rowMenu"));
    setToolTip(QStringLiteral("Actions"));
    setAccessibleName(QStringLiteral("Actions"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &RowMenu::open);
}

void RowMenu::setRevealed(bool revealed) {
    if (m_revealed == revealed)
        return;
    m_revealed = revealed;
    update();
}

QMenu* RowMenu::makeMenu(QWidget* parent, bool withSymbols) const {
    auto* menu = new QMenu(parent);
    if (m_items)
        m_items(*menu, withSymbols);
    return menu;
}

void RowMenu::popUpContextMenu(QWidget* row, const QPoint& globalPos) const {
    QMenu* menu = makeMenu(row, false);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void RowMenu::open() {
    QMenu* menu = makeMenu(this, true);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void RowMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    if (m_hovering || isDown()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        painter.fillPath(path, Palette::faded(Palette::primary(), isDown() ? 0.12 : 0.07));
    }
    const int side = 15;
    const QPixmap symbol = Symbols::pixmap(QStringLiteral("ellipsis"), side, Palette::secondary(),
                                           devicePixelRatioF());
    painter.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2), symbol);
}

void RowMenu::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RowMenu::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace vok
