#include "app/views/components/SearchField.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vok {

SearchField::SearchField(const Options& options, QWidget* parent)
    : RoundedField(options.height, false, new QWidget, parent)
    , m_row(new QHBoxLayout(content()))
    , m_field(new QLineEdit)
    , m_clear(new QToolButton) {
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(options.spacing);
    m_row->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), options.glassPixels,
                                    &Palette::secondary));
    m_field->setObjectName(options.fieldName);
    m_field->setPlaceholderText(options.placeholder);
    // Without a name of its own the field is read by its prompt.
    m_field->setAccessibleName(options.accessibleName.isEmpty() ? options.placeholder
                                                                : options.accessibleName);
    // The rounded box is the field's frame.
    m_field->setFrame(false);
    // The box sets the 14-pixel face on its content; the field needs its own.
    m_field->setFont(options.font);
    m_row->addWidget(m_field, 1);
    m_clear->setObjectName(options.clearName);
    m_clear->setAccessibleName(options.clearText);
    m_clear->setToolTip(options.clearText);
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setIconSize(QSize(options.clearPixels, options.clearPixels));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    m_clear->hide();
    m_row->addWidget(m_clear);
    setFocusProxy(m_field);
    applyColours();
}

int SearchField::wholePromptWidth() const {
    // The line edit keeps a few pixels around its text for the cursor and its inner margins.
    constexpr int kFieldMargins = 8;
    const int beside = sizeHint().width() - m_field->sizeHint().width();
    return beside + kFieldMargins +
           m_field->fontMetrics().horizontalAdvance(m_field->placeholderText());
}

void SearchField::addTrailing(QWidget* widget) {
    m_row->addWidget(widget);
}

void SearchField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    RoundedField::changeEvent(event);
}

void SearchField::applyColours() {
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), Palette::tertiary()));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
}

} // namespace vok
