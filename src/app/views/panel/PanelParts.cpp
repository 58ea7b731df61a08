/*
 * Two self-drawn widgets: a text and a borderless button. Both keep their colour as a callable
 * that is read on each paint, so a new ink needs a repaint but no new layout. The text uses
 * lines() for its wrapped height as well as for drawing, so the room it asks for matches what it
 * paints at the same width. Setters that change the size call updateGeometry(), and those that
 * change the look call update().
 */
#include "app/views/panel/PanelParts.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace vok {

PanelText::PanelText(const QFont& font, Ink ink, QWidget* parent)
    : QWidget(parent)
    , m_ink(std::move(ink)) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Setting the same text again does nothing, so no layout, repaint or announcement follows from an
// unchanged value.
void PanelText::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    if (m_counting)
        m_counting->setText(text);
    updateGeometry();
    update();
    if (m_announces)
        announceNameChange(this);
}

void PanelText::setCounting(bool counting) {
    if (counting == m_counting.has_value())
        return;
    if (!counting) {
        m_counting.reset();
        update();
        return;
    }
    // The counter starts from the text already held, because setText() passes on later changes
    // only.
    m_counting.emplace(this);
    m_counting->setText(m_text);
}

void PanelText::setInk(Ink ink) {
    m_ink = std::move(ink);
    update();
}

void PanelText::setMaxLines(int lines) {
    m_maxLines = lines;
    updateGeometry();
    update();
}

// The wrap width enters sizeHint() alone, not the painting, so a new layout is enough and no
// repaint is asked for.
void PanelText::setWrapWidth(int width) {
    m_wrapWidth = width;
    updateGeometry();
}

void PanelText::setWordWrap(bool wrap) {
    m_wrap = wrap;
    // The policy's height-for-width flag is kept in step with hasHeightForWidth(), which returns
    // the same m_wrap.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void PanelText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QStringList PanelText::lines(int width) const {
    if (m_text.isEmpty())
        return {};
    const QFontMetrics metrics(font());
    QStringList result;
    // Without wrapping, each newline starts a line that is elided on its own, and lines beyond
    // m_maxLines are dropped with no further ellipsis.
    if (!m_wrap) {
        for (const QString& line : m_text.split(u'\n'))
            result << metrics.elidedText(line, Qt::ElideRight, width);
        if (m_maxLines > 0 && result.size() > m_maxLines)
            result = result.mid(0, m_maxLines);
        return result;
    }
    const QStringList paragraphs = m_text.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A width of zero or less is raised to 1, so the layout still has a positive line
            // width to break at.
            line.setLineWidth(qMax(1, width));
            const QString piece = paragraphs[p].mid(line.textStart(), line.textLength());
            // With a limit of 2, the first wrapped line is added as it is. When the second is
            // reached, result.size() is 1, so that line takes everything from its start to the end
            // of the paragraph, elided to fit, and the loop ends there. With a limit of 1 this
            // happens on the very first line.
            if (m_maxLines > 0 && result.size() == m_maxLines - 1) {
                // The last line allowed takes the rest of the text, cut with an ellipsis.
                const QString rest = paragraphs[p].mid(line.textStart());
                const bool more = p + 1 < paragraphs.size();
                QString last = metrics.elidedText(rest.trimmed(), Qt::ElideRight, width);
                // When the rest of this paragraph fits but more paragraphs follow, nothing was
                // elided, so an ellipsis is appended to show that text is left over. The joined
                // string is elided again in case the addition no longer fits.
                if (more && last == rest.trimmed())
                    last = metrics.elidedText(rest.trimmed() + QStringLiteral(" …"), Qt::ElideRight,
                                              width);
                result << last;
                layout.endLayout();
                return result;
            }
            result << piece.trimmed();
        }
        layout.endLayout();
        if (paragraphs[p].isEmpty())
            result << QString();
    }
    return result;
}

QSize PanelText::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = 0;
    const QStringList paragraphs = m_text.split(u'\n');
    for (const QString& line : paragraphs)
        width = qMax(width, metrics.horizontalAdvance(line));
    // Two spare pixels keep rounding in the measured width from eliding text that is given just
    // the width it asked for.
    width += 2;
    if (m_wrap)
        return {qMin(width, m_wrapWidth), heightForWidth(qMin(width, m_wrapWidth))};
    // Splitting an empty string still gives one empty part, so empty text is counted as zero lines
    // explicitly. Three lines of text with a limit of 2 ask for two line spacings.
    int count = m_text.isEmpty() ? 0 : int(paragraphs.size());
    if (m_maxLines > 0)
        count = qMin(count, m_maxLines);
    return {width, count * metrics.lineSpacing()};
}

// Wrapped text may shrink to 40 pixels wide and one line high, while unwrapped text does not go
// below its full hint.
QSize PanelText::minimumSizeHint() const {
    if (!m_wrap)
        return sizeHint();
    const QFontMetrics metrics(font());
    return {qMin(sizeHint().width(), 40), m_text.isEmpty() ? 0 : metrics.lineSpacing()};
}

int PanelText::heightForWidth(int width) const {
    return int(lines(width).size()) * QFontMetrics(font()).lineSpacing();
}

void PanelText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_ink ? m_ink() : Palette::primary());
    const QFontMetrics metrics(font());
    // The rolling digits are drawn for unwrapped text only; with wrapping on, the counter still
    // receives the text but the ordinary lines are painted.
    if (m_counting && !m_wrap) {
        m_counting->draw(painter, rect(), m_alignment);
        return;
    }
    const QStringList shown = lines(width());
    const int total = int(shown.size()) * metrics.lineSpacing();
    // Top alignment is the fallback. Two lines of 15 pixels in a height of 40 start at 5 when
    // centred and at 10 when aligned to the bottom.
    int y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - total;
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    for (const QString& line : shown) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()),
                         int(horizontal | Qt::AlignVCenter), line);
        y += metrics.lineSpacing();
    }
}

// The size hints are measured with the font, so a new font needs a new layout.
void PanelText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

PlainButton::PlainButton(const QString& text, const QFont& font, Ink ink, QWidget* parent)
    : QAbstractButton(parent)
    , m_ink(std::move(ink)) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not move the keyboard focus to it, so a field being
    // typed in keeps it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainButton::setSymbol(const QString& symbol, int pixels) {
    m_symbol = symbol;
    m_symbolPixels = pixels;
    updateGeometry();
    update();
}

void PlainButton::setInk(Ink ink) {
    m_ink = std::move(ink);
    update();
}

// Painting centres the content in whatever size the button has, so padding matters to sizeHint()
// alone.
void PlainButton::setPadding(int pixels) {
    m_padding = pixels;
    updateGeometry();
}

// Text measuring 40 pixels with a 14 pixel symbol gives 42 + 14 + 5 = 61, and 65 with the default
// padding. The 2 spare pixels and the gap of 5 must match those in paintEvent(), or the content
// would be off centre or elided.
QSize PlainButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + 2;
    int height = text().isEmpty() ? 0 : metrics.height();
    if (!m_symbol.isEmpty()) {
        width += m_symbolPixels + (text().isEmpty() ? 0 : 5);
        height = qMax(height, m_symbolPixels);
    }
    return {width + 2 * m_padding, height + 2 * m_padding};
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The order decides which state shows: disabled wins over pressed, and pressed over hovered.
    if (!isEnabled())
        painter.setOpacity(0.45);
    else if (isDown())
        painter.setOpacity(0.55);
    else if (m_hovering)
        painter.setOpacity(0.8);
    const QColor ink = m_ink ? m_ink() : Palette::action();
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + 2;
    const int gap = (!m_symbol.isEmpty() && !text().isEmpty()) ? 5 : 0;
    const int symbolWidth = m_symbol.isEmpty() ? 0 : m_symbolPixels;
    // Symbol, gap and text are centred as one group. At 65 pixels wide with 61 of content, the
    // symbol starts at 2 and the text at 2 + 14 + 5 = 21.
    int x = (width() - symbolWidth - gap - textWidth) / 2;
    if (!m_symbol.isEmpty()) {
        painter.drawPixmap(x, (height() - m_symbolPixels) / 2,
                           Symbols::pixmap(m_symbol, m_symbolPixels, ink, devicePixelRatioF()));
        x += symbolWidth + gap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(ink);
        // The text may use all the room to the right edge and is elided only when the button is
        // narrower than its hint.
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text(), Qt::ElideRight, width() - x));
    }
    if (hasFocus())
        paintFocusMark(painter, QRectF(rect()), 5);
}

void PlainButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PlainButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace vok
