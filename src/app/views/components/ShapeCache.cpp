/*
 * Paints shapes by copying pictures held in QPixmapCache, and gives scroll bars a style that does
 * so for their grooves. A shape is drawn into a transparent image the first time its key is asked
 * for, and copied from then on while the cache keeps it. The key has to tell apart everything that
 * changes the pixels, so a look that leaves something out would bring up the wrong picture.
 */
#include "app/views/components/ShapeCache.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <cmath>

namespace vok {

// `draw` runs before this returns, or not at all when a picture is found. It must place everything
// by the rectangle it is given, which starts at (0, 0) for a picture, and set its own pen and
// brush, since only the render hints carry over.
void paintCachedShape(QPainter& painter, const QRectF& rect, const QString& look,
                      const std::function<void(QPainter&, const QRectF&)>& draw) {
    // A wide card at twice the scale; larger ones are drawn each time rather than crowd the
    // shared picture cache (10 MB).
    constexpr qint64 kMostPixels = 2000 * 350;
    // Logical pixels: the widest edge drawn on a border is 2 wide.
    constexpr double kMargin = 2;
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    if (device.type() > QTransform::TxScale || scale != device.m22() || !(scale > 0) ||
        rect.isEmpty()) {
        draw(painter, rect);
        return;
    }
    // Room around the rectangle for edges drawn on its border, half their width outside.
    const int margin = int(std::ceil(kMargin * scale));
    const QPointF at = device.map(rect.topLeft());
    // The picture starts on a whole pixel, and `offset` is where the shape starts inside it. At
    // scale 2 a left edge of 10.3 maps to 20.6: with a margin of 4 the picture starts at 16 and
    // the offset of 4.6 rounds to 4.5.
    const QPointF whole(std::floor(at.x()) - margin, std::floor(at.y()) - margin);
    // Quarter pixels: finer places look the same.
    const QPointF offset(std::round((at.x() - whole.x()) * 4) / 4,
                         std::round((at.y() - whole.y()) * 4) / 4);
    const QSize pixels(int(std::ceil(offset.x() + rect.width() * scale)) + margin + 1,
                       int(std::ceil(offset.y() + rect.height() * scale)) + margin + 1);
    if (qint64(pixels.width()) * pixels.height() > kMostPixels) {
        draw(painter, rect);
        return;
    }
    const QString key = QStringLiteral("vok-shape:%1:%2:%3:%4:%5:%6")
                            .arg(look)
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(scale)
                            .arg(offset.x())
                            .arg(offset.y());
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter on(&image);
            on.setRenderHints(painter.renderHints());
            // Moved before it is scaled, as the offset is already in device pixels.
            on.translate(offset);
            on.scale(scale, scale);
            draw(on, QRectF(QPointF(0, 0), rect.size()));
        }
        // Set before it is kept: setting it on a kept picture copies the picture each time.
        image.setDevicePixelRatio(scale);
        picture = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, picture);
    }
    // Mapped back because the painter expects logical coordinates.
    painter.drawPixmap(device.inverted().map(whole), picture);
}

namespace {

class CachedGrooveStyle final : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarGroove)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionSlider groove = *bar;
        groove.subControls = SC_ScrollBarGroove;
        groove.rect = QRect(QPoint(0, 0), bar->rect.size());
        const QPalette& colours = bar->palette;
        // The colours are part of the look, so a palette change asks for new pictures.
        const QString look = QStringLiteral("groove:%1:%2:%3:%4:%5:%6")
                                 .arg(int(bar->orientation))
                                 .arg(int(bar->state))
                                 .arg(int(bar->activeSubControls))
                                 .arg(colours.color(QPalette::Window).rgba(), 0, 16)
                                 .arg(colours.color(QPalette::Button).rgba(), 0, 16)
                                 .arg(colours.color(QPalette::WindowText).rgba(), 0, 16);
        paintCachedShape(*painter, QRectF(bar->rect), look, [&](QPainter& on, const QRectF&) {
            QProxyStyle::drawComplexControl(control, &groove, &on, widget);
        });
        // Drawn after the groove, so the slider lies on top.
        QStyleOptionSlider rest = *bar;
        rest.subControls &= ~SC_ScrollBarGroove;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
    }
};

} // namespace

// setStyle() takes no ownership, so the bars can share one style; the application object must
// exist by the first call.
void useCachedScrollBarGroove(QScrollBar* bar) {
    // One for the program, following whatever style it runs with.
    static CachedGrooveStyle* const style = [] {
        auto* made = new CachedGrooveStyle;
        made->setParent(qApp);
        return made;
    }();
    bar->setStyle(style);
}

} // namespace vok
