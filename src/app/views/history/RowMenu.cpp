/*
 * Draws the actions button of a row and keeps the eased hover levels that its opacity can be taken
 * from. RowHover records the wanted state at once in m_targets, while m_levels follows step by
 * step as the animation runs and changed() is emitted after each step.
 */
#include "app/views/history/RowMenu.h"

#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace vok {

Motion RowMenu::motion() {
    return Motion::easeOut(0.12);
}

// Maps level 0 to 0.001, 0.5 to 0.5005 and 1 to 1; levels outside that range are clamped first.
double RowMenu::opacityAt(double level) {
    return hiddenOpacity + (1.0 - hiddenOpacity) * qBound(0.0, level, 1.0);
}

void RowMenu::paint(QPainter& painter, const QRect& rect, double opacity, bool pointed,
                    bool pressed, qreal devicePixelRatio) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to the backdrop as well as the symbol, so both fade together.
    painter.setOpacity(opacity);
    if (pointed || pressed) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 6, 6);
        painter.fillPath(path, Palette::faded(Palette::primary(), pressed ? 0.12 : 0.07));
    }
    const int side = 15;
    const QPixmap symbol =
        Symbols::pixmap(QStringLiteral("ellipsis"), side, Palette::secondary(), devicePixelRatio);
    painter.drawPixmap(
        rect.topLeft() + QPoint((rect.width() - side) / 2, (rect.height() - side) / 2), symbol);
    painter.restore();
}

QVariantAnimation* RowHover::set(const QString& key, bool hovering) {
    // An empty key or a repeated state also returns nullptr and starts nothing.
    if (key.isEmpty() || hovering == m_targets.contains(key))
        return nullptr;
    if (hovering)
        m_targets.insert(key);
    else
        m_targets.remove(key);
    // The name carries the key, so each row's animation is told apart from the others'. It starts
    // from the present level, so a pointer leaving at 0.4 eases back from 0.4 without a jump.
    const QByteArray name = QByteArrayLiteral("hover:") + key.toUtf8();
    return animate(this, name.constData(), level(key), hovering ? 1.0 : 0.0, RowMenu::motion(),
                   [this, key](const QVariant& value) {
                       const double level = value.toDouble();
                       if (level <= 0.0)
                           m_levels.remove(key);
                       else
                           m_levels.insert(key, level);
                       Q_EMIT changed();
                   });
}

} // namespace vok
