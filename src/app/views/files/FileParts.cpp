#include "app/views/files/FileParts.h"

#include "app/views/components/Palette.h"

#include <QPainter>

namespace vok {

TintedCard::TintedCard(Tint fill, double opacity, QWidget* parent)
    : QFrame(parent)
    , m_fill(std::move(fill))
    , m_opacity(opacity) {}

void TintedCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::faded(m_fill(), m_opacity));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace vok
