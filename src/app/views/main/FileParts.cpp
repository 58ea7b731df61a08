/*
 * Paints a rounded card in a faint tint and builds the wrapping labels used for plain text and for
 * a symbol beside a sentence.
 */
#include "app/views/main/FileParts.h"

#include "app/views/components/Palette.h"

#include <QHBoxLayout>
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
    // The tint is called at each paint, so a changed colour shows at the next repaint without a
    // new card.
    painter.setBrush(Palette::faded(m_fill(), m_opacity));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

QLabel* wrappingLabel(const QString& text, const QFont& font, Tint ink) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    // Markup characters in the text are shown as they are, not read as rich text.
    label->setTextFormat(Qt::PlainText);
    if (ink)
        setInk(label, ink);
    return label;
}

QWidget* symbolLine(const QString& symbol, const QString& text, const QFont& font, Tint ink,
                    const QString& objectName) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The symbol grows with the font: a line height of 18 gives a side of 16.
    const int side = QFontMetrics(font).height() - 2;
    row->addWidget(new SymbolView(symbol, side, ink), 0, Qt::AlignTop);
    QLabel* label = wrappingLabel(text, font, ink);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    row->addWidget(label, 1);
    return line;
}

} // namespace vok
