#include "app/TrayIcon.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vok {

namespace {

const QColor grey(122, 127, 135);
const QColor green(31, 150, 80);
const QColor red(214, 59, 47);
const QColor amber(201, 122, 0);
const QColor violet(124, 77, 219);
const QColor blue(47, 123, 246);

// The hands of a clock at `centre`, twelve and three o'clock.
void hands(QPainter& p, QPointF centre, qreal radius, const QColor& colour, qreal width) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(centre, centre - QPointF(0, radius * 0.62));
    p.drawLine(centre, centre + QPointF(radius * 0.45, 0));
}

void symbol(QPainter& p, const TrayIcon::Look& look, qreal s) {
    const QPointF centre(s / 2, s / 2);
    const QColor colour = TrayIcon::colour(look);
    const qreal stroke = std::max<qreal>(1.5, s * 0.11);
    switch (look.state) {
    case TrayIcon::State::idle: {
        // A ring, open inside: nothing runs.
        const qreal radius = s / 2 - stroke / 2 - s * 0.03;
        p.setPen(QPen(colour, stroke));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, radius, radius);
        hands(p, centre, radius, colour, stroke);
        break;
    }
    case TrayIcon::State::running: {
        const qreal radius = s * 0.48;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(centre, radius, radius);
        if (look.longRunning) {
            // An exclamation mark: too long on one session.
            p.setPen(QPen(Qt::white, stroke * 1.1, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(centre - QPointF(0, radius * 0.52), centre + QPointF(0, radius * 0.08));
            p.drawPoint(centre + QPointF(0, radius * 0.5));
        } else {
            hands(p, centre, radius, Qt::white, stroke);
        }
        break;
    }
    case TrayIcon::State::paused: {
        const qreal inset = s * 0.06;
        const QRectF square(inset, inset, s - 2 * inset, s - 2 * inset);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(square, s * 0.2, s * 0.2);
        const qreal bar = std::max<qreal>(1.5, s * 0.14);
        const qreal height = s * 0.46;
        p.setBrush(Qt::white);
        for (const qreal x : {s / 2 - bar * 1.5, s / 2 + bar * 0.5})
            p.drawRoundedRect(QRectF(x, (s - height) / 2, bar, height), bar / 3, bar / 3);
        break;
    }
    case TrayIcon::State::away: {
        // A diamond with a crescent moon.
        const qreal reach = s * 0.5 - stroke / 2;
        QPolygonF diamond({centre - QPointF(0, reach), centre + QPointF(reach, 0),
                           centre + QPointF(0, reach), centre - QPointF(reach, 0)});
        p.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour);
        p.drawPolygon(diamond);
        const qreal moon = s * 0.22;
        QPainterPath crescent;
        crescent.addEllipse(centre, moon, moon);
        QPainterPath bite;
        bite.addEllipse(centre + QPointF(moon * 0.55, -moon * 0.4), moon * 0.85, moon * 0.85);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(crescent.subtracted(bite));
        break;
    }
    }
}

// The corner mark of a state whose tile would otherwise differ from running by colour alone:
// cut out of the tile with a gap around it, so the outline tells it even in grey.
qreal outlineWidth(qreal s) {
    return std::max<qreal>(1.5, s * 0.1);
}

struct Mark {
    QPointF centre;
    qreal radius = 0;
    qreal gap = 0;
    // The lowest the mark and its gap reach.
    qreal bottom() const { return centre.y() + radius + gap; }
};

std::optional<Mark> markOf(const TrayIcon::Look& look, qreal s) {
    const bool tooLong = look.state == TrayIcon::State::running && look.longRunning;
    if (!tooLong && look.state != TrayIcon::State::away)
        return std::nullopt;
    // Small enough that the digits below it keep most of their height.
    const qreal radius = s * 0.19;
    return Mark{QPointF(s - radius - 0.5, radius + 0.5), radius, std::max<qreal>(1, s * 0.06)};
}

void cornerMark(QPainter& p, const TrayIcon::Look& look, qreal s, const QColor& colour) {
    const std::optional<Mark> mark = markOf(look, s);
    if (!mark)
        return;
    const bool away = look.state == TrayIcon::State::away;
    const qreal radius = mark->radius;
    const qreal gap = mark->gap;
    const QPointF centre = mark->centre;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(centre, radius + gap, radius + gap);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    if (away) {
        // A crescent moon.
        QPainterPath moon;
        moon.addEllipse(centre, radius, radius);
        QPainterPath bite;
        bite.addEllipse(centre + QPointF(-radius * 0.45, radius * 0.4), radius * 0.8, radius * 0.8);
        p.drawPath(moon.subtracted(bite));
        return;
    }
    // A badge with an exclamation mark where there is room for one.
    p.drawEllipse(centre, radius, radius);
    if (s >= 22) {
        const qreal stroke = std::max<qreal>(1.2, s * 0.06);
        p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre - QPointF(0, radius * 0.5), centre + QPointF(0, radius * 0.1));
        p.drawPoint(centre + QPointF(0, radius * 0.5));
    }
}

// The time fills the picture: a tile in the state's colour (an outline while paused, the
// clock standing still) with the digits as large as fit, clear of the outline and of the
// corner mark, which they sit below.
QRectF digitsArea(const TrayIcon::Look& look, qreal s) {
    // The same room in every state, so that paused digits are as large as running ones.
    const qreal inset = outlineWidth(s) + s * 0.04;
    QRectF area(inset, inset, s - 2 * inset, s - 2 * inset);
    if (const std::optional<Mark> mark = markOf(look, s))
        area.setTop(mark->bottom());
    return area;
}

QPainterPath digits(const TrayIcon::Look& look, qreal s) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    QPainterPath text;
    text.addText(0, 0, font, look.time);
    const QRectF bounds = text.boundingRect();
    if (bounds.isEmpty())
        return {};
    const QRectF area = digitsArea(look, s);
    // Digits about half the picture tall, narrowed down to 62% before they shrink.
    qreal scale = std::min(s * 0.5, area.height()) / bounds.height();
    qreal squeeze = std::min<qreal>(1, area.width() / (bounds.width() * scale));
    if (squeeze < 0.62) {
        scale *= squeeze / 0.62;
        squeeze = 0.62;
    }
    QTransform place;
    // In the middle of the picture, or as near it as the area lets them.
    const qreal height = bounds.height() * scale;
    const qreal middle = std::clamp(s / 2, area.top() + height / 2, area.bottom() - height / 2);
    place.translate(area.center().x(), middle);
    place.scale(scale * squeeze, scale);
    place.translate(-bounds.center().x(), -bounds.center().y());
    return place.map(text);
}

void timeTile(QPainter& p, const TrayIcon::Look& look, qreal s) {
    const QColor colour = TrayIcon::colour(look);
    const bool hollow = look.state == TrayIcon::State::paused;
    const qreal stroke = outlineWidth(s);
    const qreal radius = s * 0.22;
    if (hollow) {
        p.setPen(QPen(colour, stroke));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(stroke / 2, stroke / 2, s - stroke, s - stroke), radius, radius);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(0, 0, s, s), radius, radius);
    }
    cornerMark(p, look, s, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(hollow ? colour : QColor(Qt::white));
    p.drawPath(digits(look, s));
}

} // namespace

QColor TrayIcon::colour(const Look& look) {
    switch (look.state) {
    case State::idle:
        return grey;
    case State::running:
        return look.longRunning ? red : green;
    case State::paused:
        return amber;
    case State::away:
        return violet;
    }
    return grey;
}

QImage TrayIcon::image(const Look& look, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    if (look.time.isEmpty()) {
        symbol(p, look, s);
        if (look.update) {
            // Ringed in white so it stands apart from the symbol and from a dark bar.
            const qreal radius = s * 0.18;
            p.setPen(QPen(Qt::white, std::max<qreal>(1, s * 0.06)));
            p.setBrush(blue);
            p.drawEllipse(QPointF(s - radius - 0.5, radius + 0.5), radius, radius);
        }
    } else {
        // No room for the update dot beside the digits: the tooltip and the panel tell it.
        timeTile(p, look, s);
    }
    return image;
}

QRectF TrayIcon::digitsBounds(const Look& look, int side) {
    return digits(look, side).boundingRect();
}

QRectF TrayIcon::digitsRoom(const Look& look, int side) {
    return digitsArea(look, side);
}

QIcon TrayIcon::icon(const Look& look) {
    QIcon icon;
    for (const int side : sizes)
        icon.addPixmap(QPixmap::fromImage(image(look, side)));
    return icon;
}

QString TrayIcon::hoursAndMinutes(double seconds) {
    const auto minutes = static_cast<long long>(std::floor(std::max(0.0, seconds) / 60));
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace vok
