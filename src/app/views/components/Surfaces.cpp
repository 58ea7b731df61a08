/*
 * Paints the app's rounded cards, buttons and focus rings, and holds two helpers, one for settings
 * pages and one for scrolling. Card and button shapes go through paintCachedShape() under a text
 * key that spells out their radius and colours, so a palette change leads to a new key instead of
 * a stale picture. The widgets keep just flags, a radius and a Tint; colours are read from Palette
 * at each paint, and a setter or hover event that changes the look calls update(). A button paints
 * in layers: shape, focus ring, symbol, then text.
 */
#include "app/views/components/Surfaces.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ShapeCache.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyleOptionButton>

namespace vok {

namespace {

// A negative radius becomes half the shorter side, which rounds the short ends fully: a 100 by 28
// rectangle gets a radius of 14. It is worked out from the rectangle given here, so callers that
// inset first still get true half circles.
QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = radius < 0 ? qMin(rect.width(), rect.height()) / 2 : radius;
    path.addRoundedRect(rect, r, r);
    return path;
}

} // namespace

void paintGlassSurface(QPainter& painter, const QRectF& rect, double cornerRadius, bool) {
    const QColor material = Palette::material();
    const QColor edge = Palette::separator();
    // The key has to name everything the drawing below depends on besides the rectangle, which is
    // passed separately. If the edge colour were left out, cards would keep their old hairline
    // after a switch between light and dark.
    const QString look = QStringLiteral("glass:%1:%2:%3")
                             .arg(cornerRadius)
                             .arg(material.rgba(), 0, 16)
                             .arg(edge.rgba(), 0, 16);
    // A list paints dozens of cards of a few sizes: each is drawn once, then copied.
    paintCachedShape(painter, rect, look, [&](QPainter& on, const QRectF& card) {
        on.save();
        on.setRenderHint(QPainter::Antialiasing);
        // A 1-pixel pen is centred on its path, so half a pixel of inset makes the hairline cover
        // exactly the outermost pixel. Without it, half the line would fall outside the card and
        // the rest would blur.
        const QRectF inside = card.adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath path = roundedPath(inside, cornerRadius);
        on.fillPath(path, material);
        on.setPen(QPen(edge, 1));
        // Only the edge: whatever brush the caller left set must not fill the card.
        on.setBrush(Qt::NoBrush);
        on.drawPath(path);
        on.restore();
    });
}

// The painter's state is saved and restored, so callers can go on drawing with their own pen,
// brush and opacity. A negative radius gives a capsule here too.
void paintFocusMark(QPainter& painter, const QRectF& rect, double cornerRadius, bool onAccent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    // The caller may have a brush set, as SwitchBox does for its white knob; it would fill the
    // whole ring and cover the control.
    painter.setBrush(Qt::NoBrush);
    // The accent a shade darker on light surfaces and lighter on dark ones: as it is, it
    // stands out less than 3:1 from a light grey fill.
    const QColor ring =
        Palette::isDark() ? Palette::action().lighter(115) : Palette::action().darker(135);
    painter.setPen(QPen(onAccent ? QColor(Qt::white) : ring, 2));
    // The 2-pixel pen is centred one pixel in, so the ring covers the outer two pixels of the
    // rectangle and none of it is clipped at the widget's edge.
    painter.drawPath(roundedPath(rect.adjusted(1, 1, -1, -1), cornerRadius));
    painter.restore();
}

GlassCard::GlassCard(double cornerRadius, QWidget* parent)
    : QFrame(parent)
    , m_cornerRadius(cornerRadius) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void GlassCard::setInteractive(bool interactive) {
    if (m_interactive == interactive)
        return;
    m_interactive = interactive;
    update();
}

void GlassCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlassSurface(painter, rect(), m_cornerRadius, m_interactive);
}

GlassButton::GlassButton(const QString& text, bool prominent, QWidget* parent)
    : QPushButton(text, parent)
    , m_prominent(prominent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void GlassButton::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    update();
}

void GlassButton::setForeground(Tint ink) {
    m_foreground = std::move(ink);
    update();
}

// Leaves 12 pixels on either side of the content, and 6 between symbol and text when both are
// there: a 60-pixel text with a 16-pixel symbol asks for 60 + 24 + 16 + 6 = 106. paintEvent()
// reserves less than this, 16 pixels plus 2 of slack, so a button at its hint shows its text
// uncut.
QSize GlassButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 24;
    if (!icon().isNull())
        width += iconSize().width() + (text().isEmpty() ? 0 : 6);
    return {width, qMax(28, metrics.height() + 12)};
}

// The same as the hint, so that a layout short of room does not squeeze the button until its text
// is elided.
QSize GlassButton::minimumSizeHint() const {
    return sizeHint();
}

void GlassButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QPushButton::enterEvent(event);
}

void GlassButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QPushButton::leaveEvent(event);
}

void GlassButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool pressed = isDown();
    // Fades everything drawn through this painter from here on, symbol and text included.
    if (!isEnabled())
        painter.setOpacity(0.45);

    QColor ink;
    if (m_prominent) {
        QColor fill = Palette::action();
        // Pressed is tested before hovering because the pointer is normally over the button during
        // a press, when both are true. A disabled button takes neither shade.
        if (isEnabled() && pressed)
            fill = fill.darker(115);
        else if (isEnabled() && m_hovering)
            fill = fill.lighter(108);
        paintCachedShape(painter, inside,
                         QStringLiteral("button:%1:%2").arg(m_cornerRadius).arg(fill.rgba(), 0, 16),
                         [&](QPainter& on, const QRectF& box) {
                             on.setRenderHint(QPainter::Antialiasing);
                             on.fillPath(roundedPath(box, m_cornerRadius), fill);
                         });
        ink = m_foreground.resolve(QColor(Qt::white));
    } else {
        const QColor material = Palette::material();
        // The strength of the text colour laid over the material: stronger on hover, strongest
        // while pressed, none when disabled. The resulting shade is part of the key below, so the
        // states do not share one cached picture.
        const double tint = !isEnabled() ? 0 : pressed ? 0.14 : m_hovering ? 0.08 : 0.04;
        const QColor shade = Palette::faded(Palette::primary(), tint);
        const QColor edge = Palette::separator();
        const QString look = QStringLiteral("button:%1:%2:%3:%4")
                                 .arg(m_cornerRadius)
                                 .arg(material.rgba(), 0, 16)
                                 .arg(shade.rgba(), 0, 16)
                                 .arg(edge.rgba(), 0, 16);
        paintCachedShape(painter, inside, look, [&](QPainter& on, const QRectF& box) {
            on.setRenderHint(QPainter::Antialiasing);
            const QPainterPath outline = roundedPath(box, m_cornerRadius);
            on.fillPath(outline, material);
            on.fillPath(outline, shade);
            on.setPen(QPen(edge, 1));
            on.drawPath(outline);
        });
        ink = m_foreground.resolve(Palette::primary());
    }
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        // On the accent fill the ring is white, inset so that the button keeps its edge.
        const double inset = m_prominent ? 2 : 0;
        // A capsule's -1 is passed on as it is. Other radii shrink with the inset, so 8 becomes 6
        // on a prominent button, and stop at 0: a radius of 1 would otherwise turn into -1 and
        // draw a capsule.
        paintFocusMark(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                       m_cornerRadius < 0 ? -1 : qMax(0.0, m_cornerRadius - inset), m_prominent);
    }

    const QFontMetrics metrics(font());
    const QSize symbolSize = icon().isNull() ? QSize(0, 0) : iconSize();
    const int gap = (!icon().isNull() && !text().isEmpty()) ? 6 : 0;
    // A little slack: eliding measures a shade wider than the advance.
    const int textWidth =
        qMin(metrics.horizontalAdvance(text()) + 2, width() - symbolSize.width() - gap - 16);
    // The width left for text goes below zero on a very narrow button and then counts as 0.
    // Symbol, gap and text are centred as one block: in a 120-pixel button, 16 + 6 + 42 makes 64,
    // so the block starts at x = 28.
    const int total = symbolSize.width() + gap + qMax(0, textWidth);
    int x = (width() - total) / 2;
    if (!icon().isNull()) {
        // Asked for at the screen's pixel ratio, so the symbol stays sharp on scaled displays
        // while its layout stays in logical pixels.
        const QPixmap symbol = icon().pixmap(symbolSize, devicePixelRatioF());
        painter.drawPixmap(QPoint(x, (height() - symbolSize.height()) / 2), symbol);
        x += symbolSize.width() + gap;
    }
    if (!text().isEmpty()) {
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRect(x, 0, qMax(0, textWidth), height()), Qt::AlignVCenter,
                         metrics.elidedText(this->text(), Qt::ElideRight, qMax(0, textWidth)));
    }
}

void settingsScreen(QWidget* page) {
    // Child widgets inherit this font unless they set one of their own.
    page->setFont(uiFont(14.5));
    page->setProperty("vokSettingsScreen", true);
    page->setAutoFillBackground(false);
}

// Walks up the parents and stops at the first scroll area that has a content widget; with none
// around, nothing happens.
void scrollIntoView(QWidget* widget, const QRect& rect) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up); scroll && scroll->widget()) {
            const QPoint centre = widget->mapTo(scroll->widget(), rect.center());
            // The vertical margin is the rectangle's full height, measured from its centre. A
            // 30-pixel row centred at y = 214 brings 184 to 244 into view: the whole row and about
            // half a row on each side. The horizontal margin is 0, so only the centre counts
            // sideways.
            scroll->ensureVisible(centre.x(), centre.y(), 0, rect.height());
            return;
        }
    }
}

} // namespace vok
