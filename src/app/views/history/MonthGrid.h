#pragma once

#include "app/model/AppModel.h"
#include "app/views/components/PaintedItems.h"
#include "model/TimeEntry.h"
#include "support/Instant.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace vok {

// The month calendar: weekday names over a Monday-first grid with one cell per day, each
// with its total and a bar that compares it with the busiest day, coloured as the day's
// longest session. A click on a cell chooses that day; nothing else acts. Screen readers see
// one button per day, named by its date.
class MonthGrid : public QWidget, public PaintedItems {
    Q_OBJECT
public:
    using DayAction = std::function<void(Instant)>;

    explicit MonthGrid(QWidget* parent = nullptr);

    void setOnSelectDay(DayAction action) { m_onSelectDay = std::move(action); }
    // The month's days in order from its first, their sessions by day (for the bars'
    // colours only) and the moment at which the longest session is measured.
    void setDays(QList<AppModel::CalendarDay> days, QHash<Instant, QList<TimeEntry>> entriesByDay,
                 Instant now);
    void setNow(Instant now);

    const QList<AppModel::CalendarDay>& days() const { return m_days; }
    int leadingBlanks() const { return m_blanks; }
    // A day's cell by its index in days(), in this widget's coordinates.
    QRectF cellRect(qsizetype index) const;
    // The session that colours a day's bar; none gives the accent colour.
    const TimeEntry* barSession(qsizetype index) const;

    static constexpr double cellHeight = 74;
    static constexpr double spacing = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QList<PaintedItem> paintedItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refreshBars();
    qsizetype dayAt(QPointF point) const;
    double gridTop() const;
    int rows() const;

    QList<AppModel::CalendarDay> m_days;
    QHash<Instant, QList<TimeEntry>> m_entriesByDay;
    Instant m_now = 0;
    int m_blanks = 0;
    double m_busiest = 3600;
    QStringList m_weekdays;
    // Per day: the index of the session whose colour its bar takes among the day's
    // sessions, or -1.
    QList<qsizetype> m_barSessions;
    qsizetype m_hover = -1;
    qsizetype m_pressed = -1;
    DayAction m_onSelectDay;
};

} // namespace vok
