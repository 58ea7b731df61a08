/*
 * Shows a row of equal segments of which one is current, and reports the user's choice. Clicks,
 * arrow keys and the items offered to screen readers only emit chosen(); the selection moves when
 * the owner answers with setCurrent(). Painting, hit testing, tooltips and the accessible items
 * share segmentRect(), so what is drawn is also what responds.
 */
#include "app/views/history/Segments.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/PlainText.h"
#include "app/views/components/ShapeCache.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace vok {

namespace {

constexpr int segmentHeight = 28;
constexpr int inset = 2;

} // namespace

Segments::Segments(QList<Segment> segments, int width, QWidget* parent)
    : QWidget(parent)
    , m_segments(std::move(segments))
    , m_width(width) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches the picker but a click does not take the keyboard focus from elsewhere.
    setFocusPolicy(Qt::TabFocus);
    PaintedItems::install();
    setCursor(Qt::PointingHandCursor);
    // minimumSizeHint() measures with this font and the painter starts out with it, so titles are
    // drawn at the width they were measured at.
    setFont(uiFont(13, QFont::Medium));
}

// Does not emit chosen(), so an owner can call it in reply to that signal without a loop. An index
// out of range leaves no segment selected and keeps the last spoken name.
void Segments::setCurrent(int index) {
    if (m_current == index)
        return;
    m_current = index;
    if (index >= 0 && index < count())
        setSpokenName(this, m_segments[index].title.isEmpty() ? m_segments[index].help
                                                              : m_segments[index].title);
    update();
}

QSize Segments::sizeHint() const {
    return {m_width, segmentHeight};
}

QSize Segments::minimumSizeHint() const {
    // Segments share the width evenly: each as wide as the widest title (or symbol) with a
    // little room on either side, so a squeezed picker never runs its titles together.
    const QFontMetrics metrics(font());
    // The floor gives pickers that hold only symbols a usable width, as their segments have no
    // title to measure.
    int widest = 16;
    for (const Segment& segment : m_segments)
        if (!segment.title.isEmpty())
            widest = qMax(widest, metrics.horizontalAdvance(segment.title));
    // Three segments with a widest title of 40 need 3 * (40 + 16) + 4 = 172. The result is capped
    // at the preferred width, so the minimum never exceeds sizeHint().
    const int least = int(m_segments.size()) * (widest + 2 * 8) + 2 * inset;
    return {qMin(m_width, least), segmentHeight};
}

// Both edges are rounded from the same multiples of the exact width, so neighbours meet with no
// gap or overlap and the last one ends at the inset. At a width of 200 three segments share 196:
// the edges fall at 2, 67, 133 and 198, giving widths of 65, 66 and 65. An empty picker divides by
// 1 instead of 0.
QRect Segments::segmentRect(int index) const {
    const int n = qMax(1, count());
    const double w = double(width() - 2 * inset) / n;
    const int left = inset + int(std::round(index * w));
    const int right = inset + int(std::round((index + 1) * w));
    return {left, inset, right - left, this->height() - 2 * inset};
}

QList<PaintedItem> Segments::paintedItems() const {
    QList<PaintedItem> items;
    // The method is const but the press action emits a signal, which needs a non-const widget. The
    // action keeps this bare pointer, so it must not be run once the widget is gone.
    auto* self = const_cast<Segments*>(this);
    for (int i = 0; i < count(); ++i) {
        const Segment& segment = m_segments[i];
        items.append({.role = QAccessible::RadioButton,
                      .name = segment.title.isEmpty() ? segment.help : segment.title,
                      .rect = segmentRect(i),
                      .checked = i == m_current,
                      .press = [self, i] {
                          // Compared when the item is pressed, not when the list was built, so a
                          // selection that moved in between is respected.
                          if (i != self->m_current)
                              Q_EMIT self->chosen(i);
                      }});
    }
    return items;
}

// A point on the inset around the segments belongs to none of them and gives -1.
int Segments::segmentAt(QPoint point) const {
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).contains(point))
            return i;
    return -1;
}

void Segments::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor material = Palette::material();
    const QColor shade = Palette::faded(Palette::primary(), 0.06);
    const QColor edge = Palette::separator();
    // The key spells out each colour the drawing uses, so a change of theme asks for a different
    // shape rather than getting the one in the old colours.
    paintCachedShape(painter, track,
                     QStringLiteral("segments:%1:%2:%3")
                         .arg(material.rgba(), 0, 16)
                         .arg(shade.rgba(), 0, 16)
                         .arg(edge.rgba(), 0, 16),
                     [&](QPainter& on, const QRectF& box) {
                         on.setRenderHint(QPainter::Antialiasing);
                         QPainterPath trackPath;
                         trackPath.addRoundedRect(box, 8, 8);
                         on.fillPath(trackPath, material);
                         on.fillPath(trackPath, shade);
                         on.setPen(QPen(edge, 1));
                         on.drawPath(trackPath);
                     });

    for (int i = 0; i < count(); ++i) {
        const QRect box = segmentRect(i);
        const bool selected = i == m_current;
        if (selected) {
            const QColor fill =
                Palette::isDark() ? Palette::faded(Palette::primary(), 0.22) : QColor(Qt::white);
            const QColor chipEdge = Palette::faded(Palette::separator(), 0.8);
            paintCachedShape(
                painter, QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5),
                QStringLiteral("segment:%1:%2").arg(fill.rgba(), 0, 16).arg(chipEdge.rgba(), 0, 16),
                [&](QPainter& on, const QRectF& area) {
                    on.setRenderHint(QPainter::Antialiasing);
                    QPainterPath chip;
                    chip.addRoundedRect(area, 6, 6);
                    on.fillPath(chip, fill);
                    on.setPen(QPen(chipEdge, 1));
                    on.drawPath(chip);
                });
        } else if (i > 0 && i - 1 != m_current) {
            painter.setPen(QPen(Palette::separator(), 1));
            painter.drawLine(QPointF(box.left() + 0.5, box.top() + 5),
                             QPointF(box.left() + 0.5, box.bottom() - 4));
        }
        // When disabled, the selected segment's ink dims like the rest and only its chip still
        // sets it apart.
        const QColor ink = isEnabled() ? (selected ? Palette::primary() : Palette::secondary())
                                       : Palette::tertiary();
        const Segment& segment = m_segments[i];
        if (!segment.symbol.isEmpty()) {
            const int side = 15;
            painter.drawPixmap(
                QPoint(box.center().x() - side / 2 + 1, box.center().y() - side / 2 + 1),
                Symbols::pixmap(segment.symbol, side, ink, devicePixelRatioF()));
        } else {
            painter.setPen(ink);
            painter.drawText(box, Qt::AlignCenter, segment.title);
        }
    }
    // Painted last so that the track and chip do not cover it.
    if (hasFocus())
        paintFocusMark(painter, QRectF(rect()), 8);
}

void Segments::mousePressEvent(QMouseEvent* event) {
    const int index = segmentAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0 && index != m_current)
        Q_EMIT chosen(index);
}

// The arrows stop at the ends without wrapping, and an unused arrow goes on to the base class like
// other keys. With no selection (-1), Right chooses segment 0 and Left does nothing here.
void Segments::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left && m_current > 0)
        Q_EMIT chosen(m_current - 1);
    else if (event->key() == Qt::Key_Right && m_current + 1 < count())
        Q_EMIT chosen(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

bool Segments::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = segmentAt(help->pos());
        // The segment's rectangle is passed along so that the tip closes once the pointer leaves
        // that segment. Over the inset or a segment without help, a tip still showing is hidden.
        if (index >= 0 && !m_segments[index].help.isEmpty())
            QToolTip::showText(help->globalPos(), plainToolTip(m_segments[index].help), this,
                               segmentRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace vok
