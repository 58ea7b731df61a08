/*
 * Paints a month as a grid of day cards and reports which one is clicked, without a child widget
 * per day. setDays() stores the days with their sessions and works out what painting needs: the
 * blanks before the first day, the busiest total and the session that colours each bar. Painting,
 * hit testing, tooltips and the accessible items all take their places from cellRect(), so they
 * agree on where a day is. A new time goes through setNow(), since a running session may become
 * its day's longest.
 */
#include "app/views/history/MonthGrid.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ShapeCache.h"
#include "app/views/components/Surfaces.h"
#include "app/views/history/CalendarLayout.h"
#include "model/DurationText.h"
#include "support/Calendar.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace vok {

namespace {

constexpr double monthPadding = 16;
constexpr double monthHeaderHeight = 14;
constexpr double monthHeaderSpacing = 8;
constexpr double cellPadding = 8;
constexpr double dayBarHeight = 4;

} // namespace

MonthGrid::MonthGrid(QWidget* parent)
    : QWidget(parent)
    , m_weekdays(CalendarLayout::weekdayNames(QLocale())) {
    setObjectName(QStringLiteral("monthGrid"));
    PaintedItems::install();
    // Without tracking, move events come only while a button is held, and the hover shade would
    // not follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MonthGrid::setDays(QList<AppModel::CalendarDay> days,
                        QHash<Instant, QList<TimeEntry>> entriesByDay, Instant now) {
    // Taken before the days are replaced, because the height depends on the number of rows alone
    // and the parent layout need only hear of a change in it.
    const int oldRows = rows();
    m_days = std::move(days);
    m_entriesByDay = std::move(entriesByDay);
    m_now = now;
    m_blanks = CalendarLayout::leadingBlanks(m_days, Calendar::iso8601());
    m_busiest = CalendarLayout::busiest(m_days);
    // Needs the new days, sessions and time, so it follows all three.
    refreshBars();
    if (rows() != oldRows)
        updateGeometry();
    update();
}

void MonthGrid::setNow(Instant now) {
    if (m_now == now)
        return;
    m_now = now;
    refreshBars();
    update();
}

// Keeps m_barSessions in step with m_days, one index per day into that day's sessions, or -1 where
// there is none. The subtraction works because `longest` points into the very list that was found.
void MonthGrid::refreshBars() {
    m_barSessions.clear();
    m_barSessions.reserve(m_days.size());
    for (const AppModel::CalendarDay& day : std::as_const(m_days)) {
        const auto found = m_entriesByDay.constFind(day.day);
        const TimeEntry* longest =
            found == m_entriesByDay.constEnd() ? nullptr : CalendarLayout::longest(*found, m_now);
        m_barSessions.append(longest ? longest - found->constData() : -1);
    }
}

// The pointer leads into m_entriesByDay and is good only until setDays() replaces it.
const TimeEntry* MonthGrid::barSession(qsizetype index) const {
    if (index < 0 || index >= m_days.size() || m_barSessions[index] < 0)
        return nullptr;
    const auto found = m_entriesByDay.constFind(m_days[index].day);
    return found == m_entriesByDay.constEnd() ? nullptr : &found->at(m_barSessions[index]);
}

// Rounds up to whole weeks: 3 blanks and 31 days make 34 cells and 5 rows, 6 blanks make 37 cells
// and 6 rows. No cells give 0 rows.
int MonthGrid::rows() const {
    const qsizetype cells = m_blanks + m_days.size();
    return int((cells + 6) / 7);
}

double MonthGrid::gridTop() const {
    return monthHeaderHeight + monthHeaderSpacing;
}

QSize MonthGrid::sizeHint() const {
    const int count = rows();
    // There is one gap fewer than rows. Without the check, zero rows would count a gap of -1.
    const double grid = count > 0 ? count * cellHeight + (count - 1) * spacing : 0;
    return QSize(7 * 60 + 2 * int(monthPadding), int(std::ceil(gridTop() + grid + monthPadding)));
}

// The width may shrink to 172 (7 × 20 + 32), the height not at all.
QSize MonthGrid::minimumSizeHint() const {
    return QSize(7 * 20 + 2 * int(monthPadding), sizeHint().height());
}

// Blanks shift the days along the grid: with 3 blanks, index 4 is position 7, the first column of
// the second row. An index out of range gives an empty rectangle, and columns never get narrower
// than 10.
QRectF MonthGrid::cellRect(qsizetype index) const {
    if (index < 0 || index >= m_days.size())
        return {};
    const qsizetype position = m_blanks + index;
    const double columnWidth = std::max((width() - 2 * monthPadding - 6 * spacing) / 7, 10.0);
    const double x = monthPadding + double(position % 7) * (columnWidth + spacing);
    const double y = gridTop() + double(position / 7) * (cellHeight + spacing);
    return QRectF(x, y, columnWidth, cellHeight);
}

// Gives -1 for the weekday header, the gaps between cards and the blank cells.
qsizetype MonthGrid::dayAt(QPointF point) const {
    if (point.y() < gridTop())
        return -1;
    for (qsizetype i = 0; i < m_days.size(); ++i) {
        if (cellRect(i).contains(point))
            return i;
    }
    return -1;
}

void MonthGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dirty = event->rect();

    // Must stay the same formula as in cellRect(), or the weekday names drift away from their
    // columns.
    const double columnWidth = std::max((width() - 2 * monthPadding - 6 * spacing) / 7, 10.0);
    painter.setFont(uiFont(11, QFont::Medium));
    painter.setPen(Palette::secondary());
    for (int i = 0; i < 7; ++i) {
        const QRectF box(monthPadding + i * (columnWidth + spacing), 0, columnWidth,
                         monthHeaderHeight);
        painter.drawText(box, Qt::AlignCenter, m_weekdays.value(i));
    }

    const Calendar calendar = Calendar::iso8601();
    const QLocale locale;
    const Instant today = Clock::now();
    const QColor accent = Palette::action();
    const QColor primary = Palette::primary();
    const QColor quaternary = Palette::quaternary();
    const QFont dayFont = digitsFont(13);
    const QFont todayFont = digitsFont(13, QFont::Bold);
    const QFont totalFont = digitsFont(12, QFont::Medium);
    const QFont dotFont = uiFont(12);
    const double totalLine = QFontMetricsF(totalFont).height();
    const QColor ring = Palette::faded(accent, 0.6);

    // Cards, shades and the ring are drawn once per look and copied (paintCachedShape).
    for (qsizetype i = 0; i < m_days.size(); ++i) {
        const QRectF cell = cellRect(i);
        if (!cell.intersects(dirty))
            continue;
        const AppModel::CalendarDay& day = m_days[i];
        const bool isToday = calendar.isSameDay(day.day, today);
        paintGlassSurface(painter, cell, 10);
        // A pressed day takes the stronger shade even while it is also hovered.
        if (i == m_hover || i == m_pressed) {
            const QColor shade = Palette::faded(primary, i == m_pressed ? 0.08 : 0.04);
            // The colour is part of the key, so a changed palette gets a shape of its own instead
            // of the one cached before.
            paintCachedShape(painter, cell, QStringLiteral("day-shade:%1").arg(shade.rgba(), 0, 16),
                             [&](QPainter& on, const QRectF& box) {
                                 on.setRenderHint(QPainter::Antialiasing);
                                 on.setPen(Qt::NoPen);
                                 on.setBrush(shade);
                                 on.drawRoundedRect(box, 10, 10);
                             });
        }
        if (isToday) {
            paintCachedShape(painter, cell, QStringLiteral("day-ring:%1").arg(ring.rgba(), 0, 16),
                             [&](QPainter& on, const QRectF& box) {
                                 on.setRenderHint(QPainter::Antialiasing);
                                 on.setPen(QPen(ring, 1.5));
                                 on.setBrush(Qt::NoBrush);
                                 // Half of the 1.5 pen lies outside its path, so the path moves in
                                 // by 0.75 to keep the ring inside the card; the radius shrinks
                                 // with it from 10 to 9.25.
                                 on.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 9.25,
                                                    9.25);
                             });
        }

        const QRectF content = cell.adjusted(cellPadding, cellPadding, -cellPadding, -cellPadding);
        painter.setFont(isToday ? todayFont : dayFont);
        painter.setPen(isToday ? accent : primary);
        painter.drawText(content, Qt::AlignLeft | Qt::AlignTop,
                         locale.toString(calendar.date(day.day).day()));

        if (day.total > 0) {
            // Built upwards from the bottom edge: the bar, a gap of 4, then the total's line.
            const double barTop = content.bottom() - dayBarHeight;
            painter.setFont(totalFont);
            painter.setPen(primary);
            painter.drawText(
                QRectF(content.left(), barTop - 4 - totalLine, content.width(), totalLine),
                Qt::AlignLeft | Qt::AlignBottom, coarseString(day.total));
            const CalendarLayout::Bar bar =
                CalendarLayout::bar(day.total, m_busiest, content.width());
            const TimeEntry* session = barSession(i);
            // A day can have a total and yet no session to take a colour from; the accent stands
            // in.
            const QColor colour = session ? CalendarLayout::sessionColour(*session) : accent;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::faded(colour, bar.opacity));
            painter.drawRoundedRect(QRectF(content.left(), barTop, bar.width, dayBarHeight),
                                    dayBarHeight / 2, dayBarHeight / 2);
        } else {
            painter.setFont(dotFont);
            painter.setPen(quaternary);
            painter.drawText(content, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("·"));
        }
    }
}

void MonthGrid::mouseMoveEvent(QMouseEvent* event) {
    const qsizetype hover = dayAt(event->position());
    // Repaints only when the pointer enters another day, not at every move.
    if (hover != m_hover) {
        m_hover = hover;
        setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void MonthGrid::leaveEvent(QEvent* event) {
    if (m_hover >= 0) {
        m_hover = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void MonthGrid::mousePressEvent(QMouseEvent* event) {
    // Pressing another button gives -1, which also drops a press already under way.
    m_pressed = event->button() == Qt::LeftButton ? dayAt(event->position()) : -1;
    update();
    event->accept();
}

void MonthGrid::mouseReleaseEvent(QMouseEvent* event) {
    const qsizetype pressed = std::exchange(m_pressed, -1);
    update();
    // A click counts only when let go on the day it began on. The comparison also keeps the index
    // within m_days, since dayAt() returns only days that exist now.
    if (event->button() != Qt::LeftButton || pressed < 0 || dayAt(event->position()) != pressed)
        return;
    if (m_onSelectDay)
        m_onSelectDay(m_days[pressed].day);
}

QList<PaintedItem> MonthGrid::paintedItems() const {
    const Calendar calendar = Calendar::current();
    const QLocale locale;
    QList<PaintedItem> items;
    items.reserve(m_days.size());
    for (qsizetype i = 0; i < m_days.size(); ++i) {
        const AppModel::CalendarDay& day = m_days[i];
        items.append({.role = QAccessible::Button,
                      .name = locale.toString(calendar.date(day.day), QLocale::LongFormat),
                      .value = day.total > 0 ? coarseString(day.total) : QString(),
                      .rect = cellRect(i).toAlignedRect(),
                      .press = [this, day = day.day] {
                          if (m_onSelectDay)
                              m_onSelectDay(day);
                      }});
    }
    return items;
}

bool MonthGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qsizetype index = dayAt(help->pos());
        if (index >= 0) {
            const QDate date = Calendar::current().date(m_days[index].day);
            // The cell's rectangle makes the tooltip go away once the pointer leaves that day.
            QToolTip::showText(help->globalPos(), QLocale().toString(date, QLocale::LongFormat),
                               this, cellRect(index).toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace vok
