#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vok::testing {

// Whether a control shows a clearly visible ring while it has the keyboard's focus: drawn with
// and without the focus on the window's own colour, pixels must change to ones that stand out
// from what was there, two pixels deep along at least half of each of its four sides. Says what
// it measured, empty when the ring shows.
class FocusRing {
public:
    // `elsewhere` takes the focus for the picture without it; none: the window keeps none.
    static QString problem(QWidget* control, QWidget* elsewhere) {
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (!control->hasFocus())
            return QStringLiteral("it takes no focus");
        const QImage with = picture(control);
        if (elsewhere && elsewhere != control)
            elsewhere->setFocus(Qt::TabFocusReason);
        else
            control->clearFocus();
        QApplication::processEvents();
        const QImage without = picture(control);
        control->setFocus(Qt::TabFocusReason);
        // The four sides as seen from the middle (a circle's quarters): along each, the ring
        // must stand out along half its length at least, two pixels deep.
        const int w = with.width();
        const int h = with.height();
        const QPointF middle(w / 2.0, h / 2.0);
        int hits[4] = {0, 0, 0, 0};
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!standsOut(with.pixelColor(x, y), without.pixelColor(x, y)))
                    continue;
                const double dx = (x + 0.5 - middle.x()) / w;
                const double dy = (y + 0.5 - middle.y()) / h;
                ++hits[std::abs(dx) > std::abs(dy) ? (dx < 0 ? 0 : 1) : (dy < 0 ? 2 : 3)];
            }
        }
        double worst = 1;
        for (int side = 0; side < 4; ++side)
            worst = std::min(worst, hits[side] / (2.0 * (side < 2 ? h : w)));
        if (worst >= 0.5)
            return {};
        return QStringLiteral("its ring stands out along %1% of its weakest side")
            .arg(int(std::round(worst * 100)));
    }

    // A pixel of the ring is brighter or darker than what it covers (1.8:1), or of another
    // colour altogether (a blue ring over a red edge).
    static bool standsOut(const QColor& a, const QColor& b) {
        const double distance =
            std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
        return contrast(a, b) >= 1.8 || distance >= 120;
    }

private:
    static QImage picture(QWidget* control) {
        QImage image(control->size() * control->devicePixelRatioF(),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(control->devicePixelRatioF());
        image.fill(control->palette().color(QPalette::Window));
        QPainter painter(&image);
        control->render(&painter, {}, {}, QWidget::DrawChildren);
        painter.end();
        return image.scaled(control->size());
    }
    static double luminance(const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    }
    static double contrast(const QColor& a, const QColor& b) {
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
};

} // namespace vok::testing
