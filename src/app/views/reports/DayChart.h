#pragma once

#include "app/views/components/PaintedItems.h"
#include "report/StudioHours.h"
#include "support/Instant.h"
#include "sync/TimesheetPeriod.h"

#include <QFont>
#include <QList>
#include <QWidget>

#include <optional>

namespace vok {

// The report's chart of tracked time by day (by month for a year), with a header that reads
// out the bar under the pointer. Painted in one widget, so hovering repaints only this; screen
// readers see one element per bar.
class DayChart : public QWidget, public PaintedItems {
    Q_OBJECT
public:
    explicit DayChart(QWidget* parent = nullptr);

    void setBuckets(const QList<StudioHours::Bucket>& buckets, TimesheetPeriod::Kind kind);
    const QList<StudioHours::Bucket>& buckets() const { return m_buckets; }
    double peak() const { return m_peak; }

    // The day under the pointer; kept across new buckets, changed only by the pointer.
    std::optional<Instant> hoveredDay() const { return m_hoveredDay; }
    // What the header shows at its right: the hovered bar's readout, or the hint.
    QString headerText() const;
    QString heading() const;

    // Geometry, in this widget's coordinates: the pointer's area of a bar and its filled part.
    QRectF barArea(qsizetype index) const;
    QRectF barRect(qsizetype index) const;
    int spacing() const;
    double barOpacity(qsizetype index) const;
    // The strength of a bar's fill: full while hovered.
    double barFill(qsizetype index) const;
    QString barToolTip(qsizetype index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QList<PaintedItem> paintedItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF barsRow() const;
    double labelsHeight() const;
    // The bar whose hit area holds the point, or -1.
    qsizetype barAt(QPointF point) const;
    void setHoveredDay(std::optional<Instant> day);

    // Worked out once per set of buckets, so a move of the pointer only paints.
    struct Labels {
        QString weekday;
        QString number;
        bool isWeekend = false;
    };
    QList<Labels> m_labels;
    QFont m_labelFont;
    QFont m_labelBold;
    QFont m_labelMedium;
    QList<StudioHours::Bucket> m_buckets;
    TimesheetPeriod::Kind m_kind = TimesheetPeriod::Kind::month;
    double m_peak = 0;
    std::optional<Instant> m_hoveredDay;
    qsizetype m_hoveredIndex = -1;
    // The hover the bars ease from, and how far they came.
    bool m_fromHovering = false;
    qsizetype m_fromIndex = -1;
    double m_hoverProgress = 1.0;
};

} // namespace vok
