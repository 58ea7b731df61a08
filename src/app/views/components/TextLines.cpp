/*
 * Builds labels for plain, wrapping and elided text, and a row that puts a symbol beside wrapping
 * text. The helpers stack: wrappingLabel() starts from plainLabel(), NoteLine from
 * wrappingLabel(), and symbolLine() from NoteLine. The labels are set to plain text, so markup in
 * a string is shown as typed.
 */
#include "app/views/components/TextLines.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>

namespace vok {

// The label has no parent yet; the caller owns it until a layout or parent widget takes it. An
// empty ink leaves the label its palette colour.
QLabel* plainLabel(const QString& text, const QFont& font, Tint ink, const QString& objectName) {
    auto* label = new QLabel(text);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (ink)
        setInk(label, ink);
    return label;
}

QLabel* wrappingLabel(const QString& text, const QFont& font, Tint ink, const QString& objectName) {
    QLabel* label = plainLabel(text, font, std::move(ink), objectName);
    label->setWordWrap(true);
    return label;
}

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets a layout make the label narrower than its text, which is then
    // elided instead of widening the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Worked out from the current width each time; text() keeps the full string.
QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shownText(), foregroundRole());
}

NoteLine::NoteLine(const QString& symbol, const QString& text, Tint tint, QWidget* parent)
    : NoteLine(symbol, text, std::move(tint), Look{}, parent) {}

NoteLine::NoteLine(const QString& symbol, const QString& text, Tint tint, const Look& look,
                   QWidget* parent)
    : QWidget(parent)
    , m_text(wrappingLabel(text, look.font, tint, QStringLiteral("text"))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The tint was copied into the label above, not moved, because the symbol needs it as well.
    auto* picture = new SymbolView(symbol, look.symbolPixels, tint, look.symbolFrame);
    picture->setObjectName(QStringLiteral("symbol"));
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

QString NoteLine::text() const {
    return m_text->text();
}

void NoteLine::setText(const QString& text) {
    m_text->setText(text);
}

QWidget* symbolLine(const QString& symbol, const QString& text, const QFont& font, Tint ink,
                    const QString& objectName) {
    // The symbol is sized from the font, 2 pixels less than its line height: an 18-pixel line gets
    // a 16-pixel symbol.
    auto* line = new NoteLine(
        symbol, text, std::move(ink),
        {.font = font, .symbolPixels = QFontMetrics(font).height() - 2, .symbolFrame = 0});
    if (!objectName.isEmpty())
        line->label()->setObjectName(objectName);
    return line;
}

} // namespace vok
