#pragma once

#include "app/views/components/PaintedItems.h"
#include "app/views/history/CalendarLayout.h"
#include "model/TimeEntry.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace vok {

// Names the calendars' colours: one swatch per client with the time tracked for it, the
// largest first, the sixth and later summed into one text whose tooltip lists them. Takes
// no space when there is nothing to name. Screen readers read each entry as one text.
class CalendarLegend : public QWidget, public PaintedItems {
    Q_OBJECT
public:
    explicit CalendarLegend(QWidget* parent = nullptr);

    // The sessions the calendar above shows, measured at `now`.
    void setEntries(const QList<TimeEntry>& entries, Instant now);

    const QList<CalendarLayout::LegendClient>& clients() const { return m_clients; }
    const std::optional<CalendarLayout::LegendRest>& rest() const { return m_rest; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QList<PaintedItem> paintedItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QList<CalendarLayout::LegendClient> m_clients;
    std::optional<CalendarLayout::LegendRest> m_rest;
    QRectF m_restRect;
    // Where each listed client was last painted.
    QList<QRectF> m_clientRects;
};

} // namespace vok
