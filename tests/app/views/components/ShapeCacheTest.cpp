#include "app/views/components/ShapeCache.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace vok {
namespace {

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qRed(left[x]) - qRed(right[x])),
                             std::abs(qGreen(left[x]) - qGreen(right[x])),
                             std::abs(qBlue(left[x]) - qBlue(right[x])),
                             std::abs(qAlpha(left[x]) - qAlpha(right[x]))});
        }
    }
    return most;
}

QImage canvas(double scale) {
    QImage image(QSize(160, 120) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(236, 236, 240));
    return image;
}

// A copied picture looks as the shape drawn in place, wherever it lies on the quarter pixels
// it is kept for, at any scale and under any move of the painter; a painter that rotates
// draws in place.
TEST(ShapeCacheTest, ACopiedShapeLooksAsOneDrawnInPlace) {
    std::mt19937 random(2);
    const auto quarters = [&](int most, double scale) {
        return double(random() % (4 * most)) / (4 * scale);
    };
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        static constexpr double scales[] = {1, 1.25, 1.5, 2};
        const double scale = scales[random() % 4];
        const QRectF rect(quarters(30, scale), quarters(30, scale), 20 + quarters(100, scale),
                          10 + quarters(70, scale));
        const QPointF moved(quarters(20, scale), quarters(20, scale));
        const double radius = double(random() % 16);
        const QColor fill = QColor::fromRgb(QRgb(random() | 0xff000000));
        QColor edge = QColor::fromRgb(QRgb(random()));
        edge.setAlpha(int(random() % 256));
        const bool rotated = round % 10 == 0;
        // An edge within the rectangle, or on its border and half outside.
        const double inset = (random() % 2) * 0.5;
        const double width = 1 + double(random() % 3) / 2;
        const auto draw = [&](QPainter& painter, const QRectF& box) {
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
            painter.fillPath(path, fill);
            painter.setPen(QPen(edge, width));
            painter.drawPath(path);
        };
        QImage inPlace = canvas(scale);
        QImage copied = canvas(scale);
        for (QImage* image : {&inPlace, &copied}) {
            QPainter painter(image);
            painter.translate(moved);
            if (rotated)
                painter.rotate(3);
            if (image == &inPlace) {
                draw(painter, rect);
            } else {
                const QString look = QStringLiteral("test:%1:%2:%3:%4:%5")
                                         .arg(inset)
                                         .arg(width)
                                         .arg(radius)
                                         .arg(fill.rgba(), 0, 16)
                                         .arg(edge.rgba(), 0, 16);
                paintCachedShape(painter, rect, look, [&](QPainter& on, const QRectF& box) {
                    // The picture is drawn at its own origin, at the painter's size.
                    EXPECT_EQ(box.size(), rect.size());
                    draw(on, box);
                });
            }
        }
        // Composing the fill and the edge in the picture first rounds a little differently; a
        // shape out of place by a pixel differs by a hundred and more.
        EXPECT_LE(largestDifference(inPlace, copied), 6)
            << "scale " << scale << ", rect " << rect.x() << "," << rect.y() << " " << rect.width()
            << "x" << rect.height();
    }
}

// A scroll bar whose groove is copied looks as the application's style draws it.
TEST(ShapeCacheTest, AScrollBarWithACopiedGrooveLooksTheSame) {
    for (const double scale : {1.0, 2.0}) {
        for (const int value : {0, 40, 100}) {
            SCOPED_TRACE(scale);
            SCOPED_TRACE(value);
            QScrollBar plain(Qt::Vertical);
            QScrollBar cached(Qt::Vertical);
            useCachedScrollBarGroove(&cached);
            QImage images[2];
            int i = 0;
            for (QScrollBar* bar : {&plain, &cached}) {
                bar->setRange(0, 100);
                bar->setPageStep(30);
                bar->setValue(value);
                bar->resize(14, 300);
                QImage& image = images[i++];
                image = QImage(QSize(14, 300) * scale, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(Qt::white);
                bar->render(&image);
            }
            EXPECT_LE(largestDifference(images[0], images[1]), 3);
        }
    }
}

} // namespace
} // namespace vok
