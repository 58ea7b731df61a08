/*
 * Paints a round button entirely by itself: a circle, filled or as glass with a ring, then its
 * symbol in the ink that suits the circle. The enabled, pressed, hover and focus states are read
 * at each paint, so a change of look needs no more than an update. The tint is a function called
 * while painting, which lets it answer with the colours of the moment. Symbols are recoloured from
 * their SVG source and kept in the application's pixmap cache.
 */
#include "app/views/panel/RoundButton.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QShortcut>
#include <QSvgRenderer>

namespace vok {

namespace {

// The solid form of a symbol: its outline filled in its ink, as play, pause and stop read
// best on a round button.
QPixmap solidGlyph(const QString& name, int pixels, const QColor& ink, qreal ratio) {
    // The key names all that the image depends on, the ink's alpha included: the same symbol at 20
    // pixels has one entry for ratio 1 and another for ratio 2.
    const QString key = QStringLiteral("vok-solid:%1:%2:%3:%4")
                            .arg(name)
                            .arg(pixels)
                            .arg(ink.name(QColor::HexArgb))
                            .arg(ratio);
    QPixmap image;
    if (QPixmapCache::find(key, &image))
        return image;
    QFile file(Symbols::resourceFor(name));
    // A resource that does not open gives empty data, and the image stays transparent.
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QByteArray colour = ink.name(QColor::HexRgb).toLatin1();
    // The colour put into the SVG has no alpha; the painter's opacity below brings it in.
    svg.replace("fill=\"none\"", QByteArray(QByteArray("fill=\"") + colour + "\""));
    svg.replace("currentColor", colour);
    // In real pixels: 20 at a ratio of 1.5 gives 30, and never less than 1.
    const int device = qMax(1, qRound(pixels * ratio));
    image = QPixmap(device, device);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(ink.alphaF());
    QSvgRenderer(svg).render(&painter, QRectF(0, 0, device, device));
    painter.end();
    // Set after painting: set earlier, it would scale the painter's coordinates, and a drawing
    // sized in real pixels would run over the edge.
    image.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, image);
    return image;
}

} // namespace

RoundButton::RoundButton(const QString& title, const QString& systemImage, Ink tint, Weight weight,
                         const QKeySequence& shortcut, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemImage(systemImage)
    , m_tint(std::move(tint))
    , m_weight(weight) {
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    if (!shortcut.isEmpty()) {
        // Pressed at once: a button's own shortcut clicks only after its press animation.
        auto* keys = new QShortcut(shortcut, this);
        connect(keys, &QShortcut::activated, this, [this] {
            if (isEnabled())
                click();
        });
    }
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Reached with Tab; Space and Return press it while it has the focus.
    setFocusPolicy(Qt::TabFocus);
}

void RoundButton::setWeight(Weight weight) {
    m_weight = weight;
    update();
}

// Leaves out the corners of the 62-pixel square. With the centre at (31, 31), the point (0, 0)
// gives 961 + 961 = 1922, above the limit of 961, while (5, 31) gives 676 and counts.
bool RoundButton::hitButton(const QPoint& pos) const {
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= (side / 2.0) * (side / 2.0);
}

void RoundButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RoundButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RoundButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set once on the painter, so the circle, the ring and the symbol all fade together.
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QColor tint = m_tint();
    // Half a pixel in on each side: a 1-pixel pen is centred on its path, so the outline fills the
    // widget to its edge without being cut off.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor ink;
    if (m_weight == Weight::filled) {
        QColor fill = tint;
        if (isDown())
            fill = fill.darker(115);
        else if (m_hovering)
            fill = fill.lighter(108);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        ink = Qt::white;
    } else {
        painter.setPen(QPen(Palette::separator(), 1));
        painter.setBrush(Palette::material());
        painter.drawEllipse(circle);
        // Pressed is asked before hovering, since the pointer is usually over a button that is
        // being pressed.
        const double wash = isDown() ? 0.14 : m_hovering ? 0.08 : 0.04;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::faded(Palette::primary(), wash));
        painter.drawEllipse(circle);
        // The ring lies along the inside edge.
        painter.setBrush(Qt::NoBrush);
        // The inset below is half of this pen's width, so the ring covers the outer 1.5 pixels.
        painter.setPen(QPen(Palette::faded(tint, 0.5), 1.5));
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        ink = tint;
    }
    if (hasFocus()) {
        // Inside a filled circle, a white ring a little in from the edge.
        const double inset = m_weight == Weight::filled ? 2.5 : 0;
        paintFocusMark(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), -1,
                       m_weight == Weight::filled);
    }
    // In logical pixels, as the pixmap carries its ratio: (62 - 20) / 2 puts the symbol 21 from
    // each edge.
    const int glyph = 20;
    painter.drawPixmap((width() - glyph) / 2, (height() - glyph) / 2,
                       solidGlyph(m_systemImage, glyph, ink, devicePixelRatioF()));
}

} // namespace vok
