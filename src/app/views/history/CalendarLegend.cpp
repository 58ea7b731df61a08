/*
 * Draws one row of client names with colour swatches and tracked totals, followed by a text for
 * the clients that are not listed. setEntries works out the clients and that text and hides the
 * widget when there are none. paintEvent then divides the width and records where each part
 * landed. Those rectangles are state shared with paintedItems and the tooltip handling, so both
 * describe the latest paint, and before the first one the rectangles are empty.
 */
#include "app/views/history/CalendarLegend.h"
#include "app/views/components/PlainText.h"

#include "app/views/components/Palette.h"
#include "model/DurationText.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace vok {

namespace {

constexpr double legendPadding = 16;
// Empty strip below the row: sizeHint adds it to the height and painting stays above it.
constexpr double bottom = 10;
constexpr double legendItemSpacing = 16;
constexpr double innerSpacing = 5;
constexpr double swatch = 9;
// A long client name gives way before it pushes the others out of sight.
constexpr double longestName = 220;

// The widest any one of `widths` may be so that together they take at most `room`: the
// narrow ones keep their width, the wide ones share the rest alike.
double sharedCap(QList<double> widths, double room) {
    // Ascending order lets each name that fits hand its unused share to the wider ones. With
    // widths 50, 100, 200 and room 240, the first share is 80, so 50 fits and leaves 190. The next
    // share is 95, which 100 exceeds, so the cap is 95 and the row takes 50 + 95 + 95 = 240.
    std::sort(widths.begin(), widths.end());
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const double share = room / double(widths.size() - i);
        if (widths[i] > share)
            return share;
        room -= widths[i];
    }
    // All names fit, or there are none. The caller has already limited each width to this value,
    // so as a cap it shortens nothing further.
    return longestName;
}

} // namespace

CalendarLegend::CalendarLegend(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("calendarLegend"));
    PaintedItems::install();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hidden explicitly, so showing the parent does not reveal an empty legend; setEntries shows
    // it once there are clients.
    QWidget::setVisible(false);
}

void CalendarLegend::setEntries(const QList<TimeEntry>& entries, Instant now) {
    m_clients = CalendarLayout::legendClients(entries, now);
    // Must follow the line above, since the rest is taken from the freshly sorted clients.
    m_rest = CalendarLayout::legendRest(m_clients);
    setVisible(!m_clients.isEmpty());
    update();
}

QSize CalendarLegend::sizeHint() const {
    // The same font as the names in paintEvent, so the fixed height matches the painted line.
    const double line = QFontMetricsF(uiFont(11)).height();
    return QSize(200, int(std::ceil(line + bottom)));
}

QSize CalendarLegend::minimumSizeHint() const {
    // A minimum width of zero lets a layout squeeze the legend; paintEvent then shortens the
    // names.
    return QSize(0, sizeHint().height());
}

void CalendarLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = uiFont(11);
    const QFont totalFont = digitsFont(11);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF totalMetrics(totalFont);
    const double line = nameMetrics.height();
    const double right = width() - legendPadding;
    const QColor primary = Palette::primary();
    const QColor tertiary = Palette::tertiary();

    // The rest's text is whole, so its room comes first; the names share what is left.
    const double restAdvance = m_rest ? nameMetrics.horizontalAdvance(m_rest->text) : 0;
    // The right limit for the clients leaves room for the rest's text and one gap before it.
    const double clientsRight = m_rest ? right - restAdvance - legendItemSpacing : right;
    const qsizetype listed = std::min(m_clients.size(), CalendarLayout::legendListed);
    QList<double> nameWidths;
    double fixedParts = 0;
    for (qsizetype i = 0; i < listed; ++i) {
        nameWidths.append(std::min(longestName, nameMetrics.horizontalAdvance(m_clients[i].name)));
        // What a client needs besides its name: swatch, a gap on either side of the name, the
        // total and, except after the last, the space to the next client. The names share only
        // what remains after this.
        fixedParts += swatch + 2 * innerSpacing +
                      totalMetrics.horizontalAdvance(coarseString(m_clients[i].total)) +
                      (i + 1 < listed ? legendItemSpacing : 0);
    }
    const double nameCap =
        sharedCap(nameWidths, std::max(clientsRight - legendPadding - fixedParts, 0.0));

    double x = legendPadding;
    m_clientRects.clear();
    // In a very narrow widget the loop stops early, so m_clientRects can be shorter than the
    // number of listed clients.
    for (qsizetype i = 0; i < listed && x < clientsRight; ++i) {
        const CalendarLayout::LegendClient& client = m_clients[i];
        const double left = x;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::faded(client.colour, 0.5));
        painter.drawRoundedRect(QRectF(x, (line - swatch) / 2, swatch, swatch), 2, 2);
        x += swatch + innerSpacing;

        // A hair of slack so a name measured to fit is not elided by rounding.
        const QString name = nameMetrics.elidedText(client.name, Qt::ElideRight,
                                                    std::min(nameWidths[i], nameCap) + 0.5);
        painter.setFont(nameFont);
        painter.setPen(primary);
        painter.drawText(QRectF(x, 0, std::max(clientsRight - x, 0.0), line),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        x += nameMetrics.horizontalAdvance(name) + innerSpacing;

        const QString total = coarseString(client.total);
        painter.setFont(totalFont);
        painter.setPen(tertiary);
        painter.drawText(QRectF(x, 0, std::max(clientsRight - x, 0.0), line),
                         Qt::AlignLeft | Qt::AlignVCenter, total);
        x += totalMetrics.horizontalAdvance(total);
        // Covers swatch, name and total, cut at the clients' limit where the text is cut too.
        m_clientRects.append(QRectF(left, 0, std::min(x, clientsRight) - left, line));
        x += legendItemSpacing;
    }

    // Cleared first, so that a rest that is gone or no longer fits leaves no old area answering
    // tooltips.
    m_restRect = {};
    if (m_rest && x < right) {
        painter.setFont(nameFont);
        painter.setPen(tertiary);
        m_restRect = QRectF(x, 0, std::min(restAdvance, right - x), line);
        painter.drawText(m_restRect, Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(m_rest->text, Qt::ElideRight, right - x + 0.5));
    }
}

QList<PaintedItem> CalendarLegend::paintedItems() const {
    QList<PaintedItem> items;
    const qsizetype listed = std::min(m_clients.size(), CalendarLayout::legendListed);
    // Clients that found no room in the last paint are still reported, with an empty rectangle, so
    // their text remains readable.
    for (qsizetype i = 0; i < listed; ++i)
        items.append(
            {.name = m_clients[i].name + QStringLiteral(", ") + coarseString(m_clients[i].total),
             .rect = i < m_clientRects.size() ? m_clientRects[i].toAlignedRect() : QRect()});
    if (m_rest)
        items.append({.name = m_rest->text,
                      .description = m_rest->tooltip,
                      .rect = m_restRect.toAlignedRect()});
    return items;
}

bool CalendarLegend::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_rest && m_restRect.contains(help->pos())) {
            // Given the rectangle, Qt takes the tooltip away once the pointer leaves the rest's
            // text.
            QToolTip::showText(help->globalPos(), plainToolTip(m_rest->tooltip), this,
                               m_restRect.toAlignedRect());
        } else {
            // Elsewhere an earlier tooltip is closed and the event ignored, which lets Qt offer it
            // to the parent widget.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace vok
