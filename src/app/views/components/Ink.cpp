/*
 * Gives text and symbols colours that are looked up again when needed, so that they follow a
 * change of palette. The free setInk() hangs one follower on a widget; it writes the resolved
 * colour into the widget's palette at once and again after palette changes. SymbolView keeps its
 * tint unresolved and asks for the colour while painting. An empty tint falls back on the primary
 * colour for text and the secondary one for symbols.
 */
#include "app/views/components/Ink.h"

#include "app/views/components/Accessibility.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"

#include <QEvent>
#include <QPainter>
#include <QVariant>

namespace vok {

namespace {

// Sets the text colours again whenever the palette changes under the widget.
class InkFollower final : public QObject {
public:
    InkFollower(QWidget* widget, Tint ink)
        : QObject(widget)
        , m_widget(widget)
        , m_ink(ink) {
        widget->installEventFilter(this);
        apply();
    }

    void setInk(Tint ink) {
        m_ink = ink;
        apply();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // setPalette() in apply() sends a PaletteChange straight back to this filter; m_applying
        // keeps that from recursing.
        if (!m_applying && (event->type() == QEvent::PaletteChange ||
                            event->type() == QEvent::ApplicationPaletteChange))
            apply();
        return false;
    }

private:
    void apply() {
        const QColor colour = m_ink.resolve(Palette::primary());
        QPalette palette = m_widget->palette();
        if (palette.color(QPalette::WindowText) == colour &&
            palette.color(QPalette::Text) == colour)
            return;
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        m_applying = true;
        m_widget->setPalette(palette);
        m_applying = false;
    }

    QWidget* m_widget;
    Tint m_ink;
    bool m_applying = false;
};

} // namespace

QColor Tint::operator()() const {
    return resolve(Palette::primary());
}

void setInk(QWidget* widget, Tint ink) {
    static const char* const key = "vokInkFollower";
    // The dynamic property finds the earlier follower, so a second call changes its ink instead of
    // stacking another filter. The cast is unchecked: nothing but an InkFollower may be stored
    // under this key.
    if (auto* follower = static_cast<InkFollower*>(widget->property(key).value<QObject*>()))
        follower->setInk(ink);
    else
        widget->setProperty(key, QVariant::fromValue<QObject*>(new InkFollower(widget, ink)));
}

SymbolView::SymbolView(const QString& name, int pixels, Tint tint, int frameWidth, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_pixels(pixels)
    , m_tint(tint)
    , m_frameWidth(qMax(frameWidth, pixels)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Decoration: the text beside it says what it means. One that stands alone is named.
    hideFromReaders(this, true);
}

void SymbolView::setSymbol(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void SymbolView::setInk(Tint tint) {
    m_tint = std::move(tint);
    update();
}

// The constructor widened the frame to at least the symbol: 16 pixels with frame 0 hint at 16 x
// 16, with frame 24 at 24 x 16.
QSize SymbolView::sizeHint() const {
    return {m_frameWidth, m_pixels};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap symbol = Symbols::pixmap(m_name, m_pixels, m_tint.resolve(Palette::secondary()),
                                           devicePixelRatioF());
    painter.drawPixmap(QPoint((width() - m_pixels) / 2, (height() - m_pixels) / 2), symbol);
}

} // namespace vok
