/*
 * Measures and paints one line of text with plain font metrics; a new text asks the layout for
 * room again through updateGeometry().
 */
#include "app/views/history/ToneText.h"

#include <QFontMetrics>
#include <QPainter>

namespace vok {

ToneText::ToneText(Tone tone, const QFont& font, QWidget* parent)
    : QWidget(parent)
    , m_tone(tone) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ToneText::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ToneText::setTrailing(int minimumWidth) {
    m_trailing = true;
    m_minimumWidth = minimumWidth;
    updateGeometry();
}

QSize ToneText::sizeHint() const {
    const QFontMetrics metrics(font());
    // One pixel more than the measured advance, as slack before elidedText() starts to cut.
    return {qMax(m_minimumWidth, metrics.horizontalAdvance(m_text) + 1), metrics.height()};
}

QSize ToneText::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // A text 120 wide has the hint 121; it may shrink to 40, or not at all when trailing.
    return {m_trailing ? sizeHint().width() : qMin(sizeHint().width(), 40), metrics.height()};
}

void ToneText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_tone());
    const QFontMetrics metrics(font());
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignVCenter | (m_trailing ? Qt::AlignRight : Qt::AlignLeft),
                     shown);
}

} // namespace vok
