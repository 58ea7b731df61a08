#include "app/views/history/CalendarLegend.h"
#include "app/views/components/PlainText.h"

#include "app/views/components/Palette.h"
#include "model/DurationText.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace vok {

namespace {

constexpr double legendPadding = 16;
constexpr double bottom = 10;
constexpr double legendItemSpacing = 16;
constexpr double innerSpacing = 5;
constexpr double swatch = 9;
// A long client name gives way before it pushes the others out of sight.
constexpr double longestName = 220;

} // namespace

CalendarLegend::CalendarLegend(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("calendarLegend"));
    PaintedItems::install();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QWidget::setVisible(false);
}

void CalendarLegend::setEntries(const QList<TimeEntry>& entries, Instant now) {
    m_clients = CalendarLayout::legendClients(entries, now);
    m_rest = CalendarLayout::legendRest(m_clients);
    setVisible(!m_clients.isEmpty());
    update();
}

QSize CalendarLegend::sizeHint() const {
    const double line = QFontMetricsF(uiFont(11)).height();
    return QSize(200, int(std::ceil(line + bottom)));
}

QSize CalendarLegend::minimumSizeHint() const {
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

    double x = legendPadding;
    m_clientRects.clear();
    const qsizetype listed = std::min(m_clients.size(), CalendarLayout::legendListed);
    for (qsizetype i = 0; i < listed && x < right; ++i) {
        const CalendarLayout::LegendClient& client = m_clients[i];
        const double left = x;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::faded(client.colour, 0.5));
        painter.drawRoundedRect(QRectF(x, (line - swatch) / 2, swatch, swatch), 2, 2);
        x += swatch + innerSpacing;

        const QString name =
            nameMetrics.elidedText(client.name, Qt::ElideRight, std::min(longestName, right - x));
        painter.setFont(nameFont);
        painter.setPen(primary);
        painter.drawText(QRectF(x, 0, right - x, line), Qt::AlignLeft | Qt::AlignVCenter, name);
        x += nameMetrics.horizontalAdvance(name) + innerSpacing;

        const QString total = coarseString(client.total);
        painter.setFont(totalFont);
        painter.setPen(tertiary);
        painter.drawText(QRectF(x, 0, std::max(right - x, 0.0), line),
                         Qt::AlignLeft | Qt::AlignVCenter, total);
        x += totalMetrics.horizontalAdvance(total);
        m_clientRects.append(QRectF(left, 0, std::min(x, right) - left, line));
        x += legendItemSpacing;
    }

    m_restRect = {};
    if (m_rest && x < right) {
        painter.setFont(nameFont);
        painter.setPen(tertiary);
        const double advance = nameMetrics.horizontalAdvance(m_rest->text);
        m_restRect = QRectF(x, 0, std::min(advance, right - x), line);
        painter.drawText(m_restRect, Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(m_rest->text, Qt::ElideRight, right - x));
    }
}

QList<PaintedItem> CalendarLegend::paintedItems() const {
    QList<PaintedItem> items;
    const qsizetype listed = std::min(m_clients.size(), CalendarLayout::legendListed);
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
            QToolTip::showText(help->globalPos(), plainToolTip(m_rest->tooltip), this,
                               m_restRect.toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace vok
