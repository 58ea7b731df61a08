/*
 * Lays out and paints a row of bars, one per bucket, under a header that reads out the hovered
 * one. setBuckets() stores the buckets with their labels and peak; barArea() and barRect() turn
 * these into geometry that painting, hit testing, tooltips and the accessible items share, so they
 * agree on where a bar is. Pointer events go through barAt() to setHoveredDay(), which records the
 * old and new hover and runs one progress value from 0 to 1. barOpacity() and barFill() blend
 * between the two hovers by that value at each paint.
 */
#include "app/views/reports/DayChart.h"
#include "app/views/components/PlainText.h"

#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/reports/ReportsParts.h"
#include "app/views/reports/ReportsTexts.h"
#include "model/DurationText.h"
#include "support/Calendar.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace vok {

namespace {
// Header, gap and row add up to 16 + 8 + 140 = 164 pixels, the height both size hints give.
constexpr double kHeaderHeight = 16;
constexpr double kHeaderGap = 8;
constexpr double kRowHeight = 140;
constexpr double kRowPadding = 12;
constexpr double kLabelGap = 4;
// The opacity of the bars beside the hovered one.
constexpr double kDimmed = 0.55;

QFont labelFont(QFont::Weight weight = QFont::Normal) {
    return digitsFont(10, weight);
}

// The locale lists its working days, so the weekend follows the region: where Friday and Saturday
// are off, those two count.
bool isWeekend(QDate date, const QLocale& locale) {
    return !locale.weekdays().contains(Qt::DayOfWeek(date.dayOfWeek()));
}
} // namespace

DayChart::DayChart(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dayChart"));
    PaintedItems::install();
    m_labelFont = labelFont();
    m_labelBold = labelFont(QFont::Bold);
    m_labelMedium = labelFont(QFont::Medium);
    // Without tracking, move events would come only while a button is held, and hovering would do
    // nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DayChart::setBuckets(const QList<StudioHours::Bucket>& buckets, TimesheetPeriod::Kind kind) {
    m_buckets = buckets;
    m_kind = kind;
    const QLocale locale;
    const Calendar calendar = TimesheetPeriod::calendar();
    const bool year = kind == TimesheetPeriod::Kind::year;
    // Labels and buckets run in parallel: painting uses one index for both, so they have to be
    // replaced together.
    m_labels.clear();
    m_labels.reserve(buckets.size());
    for (const StudioHours::Bucket& bucket : buckets) {
        const QDate date = calendar.date(bucket.day);
        // A year's bars stand for months: they carry the month's short name.
        m_labels.append({locale.dayName(date.dayOfWeek(), QLocale::ShortFormat),
                         year ? locale.standaloneMonthName(date.month(), QLocale::ShortFormat)
                              : QString::number(date.day()),
                         !year && isWeekend(date, locale)});
    }
    m_peak = reports::peak(buckets);
    // New bars start at rest.
    animate(this, "hover", 1.0, 1.0, Motion::none(),
            [this](const QVariant&) { m_hoverProgress = 1.0; });
    // At progress 1 the blends give only the new hover, so an m_fromIndex left from the old bars
    // has no effect. The hovered index is looked up again because the same day may now stand
    // elsewhere or have no bar, which leaves -1.
    m_hoveredIndex = -1;
    if (m_hoveredDay) {
        for (qsizetype i = 0; i < m_buckets.size(); ++i) {
            if (m_buckets[i].day == *m_hoveredDay)
                m_hoveredIndex = i;
        }
    }
    update();
}

QString DayChart::heading() const {
    return reports::chartHeading(m_kind);
}

QString DayChart::headerText() const {
    if (m_hoveredIndex < 0)
        return reports::chartHint;
    const StudioHours::Bucket& bucket = m_buckets[m_hoveredIndex];
    return reports::readout(bucket.day, bucket.seconds, m_kind);
}

QSize DayChart::sizeHint() const {
    return {400, int(kHeaderHeight + kHeaderGap + kRowHeight)};
}

QSize DayChart::minimumSizeHint() const {
    return {200, int(kHeaderHeight + kHeaderGap + kRowHeight)};
}

int DayChart::spacing() const {
    return reports::barSpacing(m_buckets.size());
}

QRectF DayChart::barsRow() const {
    return QRectF(0, kHeaderHeight + kHeaderGap, width(), kRowHeight);
}

double DayChart::labelsHeight() const {
    const double line = QFontMetricsF(m_labelFont).height();
    const bool weekdays =
        m_kind != TimesheetPeriod::Kind::year && reports::showsWeekdays(m_buckets.size());
    return kLabelGap + line + (weekdays ? kLabelGap + line : 0);
}

QRectF DayChart::barArea(qsizetype index) const {
    const QRectF inner = barsRow().adjusted(kRowPadding, kRowPadding, -kRowPadding, -kRowPadding);
    const qsizetype count = m_buckets.size();
    // This also catches an empty chart, before the division by the count below.
    if (index < 0 || index >= count)
        return {};
    const double gap = spacing();
    // The gaps come off first and the bars share the rest. At a width of 400 the inner row is 376;
    // seven bars with gaps of 4 get (376 - 24) / 7, about 50.3 each. When the gaps alone fill the
    // row, the width stops at 0.
    const double width = std::max(0.0, (inner.width() - gap * double(count - 1)) / double(count));
    const double x = inner.left() + double(index) * (width + gap);
    return QRectF(x, inner.top(), width, std::max(0.0, inner.height() - labelsHeight()));
}

QRectF DayChart::barRect(qsizetype index) const {
    const QRectF area = barArea(index);
    if (area.isNull())
        return {};
    // The bar grows up from the bottom of its area: in an area 84 high, a fraction of 0.5 gives a
    // bar of 42.
    const double height =
        std::max(0.0, area.height() * reports::barFraction(m_buckets[index].seconds, m_peak));
    return QRectF(area.left(), area.bottom() - height, area.width(), height);
}

// When the pointer goes from bar 2 to bar 5, bar 2 eases from 1 to 0.55 and bar 5 from 0.55 to 1,
// both at 0.775 halfway, while the others stay at 0.55. With no hover on one side, that side is 1
// for the whole row, so entering the chart dims the others gradually.
double DayChart::barOpacity(qsizetype index) const {
    const double from = m_fromHovering && m_fromIndex != index ? kDimmed : 1.0;
    const double to = m_hoveredDay && m_hoveredIndex != index ? kDimmed : 1.0;
    return from + (to - from) * m_hoverProgress;
}

// Needs no check for a missing hover, as barOpacity() does: an index of -1 matches no bar, so that
// side is 0.85 throughout.
double DayChart::barFill(qsizetype index) const {
    const double from = m_fromIndex == index ? 1.0 : 0.85;
    const double to = m_hoveredIndex == index ? 1.0 : 0.85;
    return from + (to - from) * m_hoverProgress;
}

QString DayChart::barToolTip(qsizetype index) const {
    if (index < 0 || index >= m_buckets.size())
        return {};
    return reports::barReadout(m_buckets[index].day, m_buckets[index].seconds, m_kind);
}

QList<PaintedItem> DayChart::paintedItems() const {
    const Calendar calendar = Calendar::current();
    const QLocale locale;
    // The header's two texts, then one element per bar.
    const QRect header(0, 0, width(), int(kHeaderHeight));
    QList<PaintedItem> items{
        {.role = QAccessible::Heading, .name = heading(), .rect = header},
        {.name = headerText(), .rect = header},
    };
    for (qsizetype i = 0; i < m_buckets.size(); ++i) {
        // The rectangle is the bar's whole area, not its filled part, so a day with nothing
        // tracked can still be found.
        const StudioHours::Bucket& bucket = m_buckets[i];
        // A month's bar stands on its first day and says so, as its tooltip does.
        items.append({.name = locale.toString(calendar.date(bucket.day), QLocale::LongFormat),
                      .value = bucket.seconds > 0 ? coarseString(bucket.seconds)
                                                  : QStringLiteral("nothing tracked"),
                      .rect = barArea(i).toAlignedRect()});
    }
    return items;
}

qsizetype DayChart::barAt(QPointF point) const {
    const qsizetype count = m_buckets.size();
    if (count == 0)
        return -1;
    const QRectF first = barArea(0);
    const QRectF inner = barsRow().adjusted(kRowPadding, kRowPadding, -kRowPadding, -kRowPadding);
    // The whole inner height counts, so the space above a short bar and the labels below it belong
    // to the bar as well.
    if (point.y() < inner.top() || point.y() > inner.bottom() || point.x() < inner.left() ||
        point.x() > inner.right())
        return -1;
    // Each bar also owns half the gap on either side, so the pointer never falls between two.
    const double pitch = first.width() + spacing();
    // With bars 20 wide, gaps of 4 and the row starting at 12, the first gap runs from 32 to 36.
    // At x = 33 the quotient is 23 / 24, bar 0; at 34 it is 24 / 24, bar 1.
    const qsizetype index = qsizetype((point.x() - inner.left() + spacing() / 2.0) / pitch);
    return std::clamp<qsizetype>(index, 0, count - 1);
}

void DayChart::setHoveredDay(std::optional<Instant> day) {
    // Moves within one bar end here; otherwise each would start the easing over.
    if (day == m_hoveredDay)
        return;
    // The old hover has to be saved before the next lines overwrite it, as the blends start from
    // it.
    m_fromHovering = m_hoveredDay.has_value();
    m_fromIndex = m_hoveredIndex;
    m_hoveredDay = day;
    m_hoveredIndex = -1;
    for (qsizetype i = 0; day && i < m_buckets.size(); ++i) {
        if (m_buckets[i].day == *day)
            m_hoveredIndex = i;
    }
    const Motion motion = movesOnScreen(this) ? Motion::easeOut(0.12) : Motion::none();
    animate(this, "hover", 0.0, 1.0, motion, [this](const QVariant& at) {
        m_hoverProgress = at.toDouble();
        update();
    });
}

void DayChart::mouseMoveEvent(QMouseEvent* event) {
    const qsizetype index = barAt(event->position());
    if (index >= 0) {
        setHoveredDay(m_buckets[index].day);
    } else if (m_hoveredIndex >= 0) {
        // Left the bar it holds.
        setHoveredDay(std::nullopt);
    }
    QWidget::mouseMoveEvent(event);
}

void DayChart::leaveEvent(QEvent* event) {
    // A day kept from earlier buckets that has no bar now has index -1, so leaving does not clear
    // it.
    if (m_hoveredIndex >= 0)
        setHoveredDay(std::nullopt);
    QWidget::leaveEvent(event);
}

bool DayChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qsizetype index = barAt(help->pos());
        // The bar's area is passed along so that Qt drops the tooltip once the pointer leaves it,
        // and the next bar can bring its own.
        if (index >= 0)
            QToolTip::showText(help->globalPos(), plainToolTip(barToolTip(index)), this,
                               barArea(index).toAlignedRect());
        else
            QToolTip::hideText();
        // Handled here in either case, so the widget's default tooltip handling does not run.
        return true;
    }
    return QWidget::event(event);
}

void DayChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Header: the heading at the left, the readout or the hint at the right, on one baseline.
    const QFont headingFont = SectionLabel::headingFont();
    const QFont readoutFont = m_hoveredIndex >= 0 ? digitsFont(12.5, QFont::Medium) : uiFont(12.5);
    const double baseline = kHeaderHeight - 3;
    painter.setFont(headingFont);
    painter.setPen(Palette::secondary());
    painter.drawText(QPointF(0, baseline), heading().toUpper());
    painter.setFont(readoutFont);
    painter.setPen(m_hoveredIndex >= 0 ? Palette::primary() : Palette::tertiary());
    const QString header = headerText();
    // Right-aligned by measuring the text in the font it is drawn with, one pixel short of the
    // edge.
    painter.drawText(
        QPointF(width() - QFontMetricsF(readoutFont).horizontalAdvance(header) - 1, baseline),
        header);

    ReportBox::paintBackground(painter, barsRow());

    const bool year = m_kind == TimesheetPeriod::Kind::year;
    const bool weekdays = !year && reports::showsWeekdays(m_buckets.size());
    const double line = QFontMetricsF(m_labelFont).height();
    const QColor primary = Palette::primary();
    const QColor secondary = Palette::secondary();
    const QColor quaternary = Palette::quaternary();
    const QColor action = Palette::action();
    for (qsizetype i = 0; i < m_buckets.size(); ++i) {
        const StudioHours::Bucket& bucket = m_buckets[i];
        const Labels& labels = m_labels[i];
        const bool hovered = i == m_hoveredIndex;
        // Set before both the bar and its labels, so they dim together.
        painter.setOpacity(barOpacity(i));
        const QRectF bar = barRect(i);
        if (bar.height() > 0) {
            QPainterPath path;
            // A corner is at most half the shorter side: a bar 2 pixels high gets a radius of 1
            // instead of 3.
            const double radius = std::min({3.0, bar.height() / 2, bar.width() / 2});
            path.addRoundedRect(bar, radius, radius);
            painter.fillPath(path,
                             bucket.seconds > 0 ? Palette::faded(action, barFill(i)) : quaternary);
        }
        const QRectF area = barArea(i);
        double y = area.bottom() + kLabelGap;
        if (weekdays) {
            painter.setFont(m_labelFont);
            painter.setPen(secondary);
            // Four pixels wider than the bar on each side, which gives the text room where bars
            // are narrow.
            painter.drawText(QRectF(area.left() - 4, y, area.width() + 8, line), Qt::AlignCenter,
                             labels.weekday);
            y += line + kLabelGap;
        }
        QColor ink = hovered ? primary : secondary;
        // Fades whichever ink was chosen, so a hovered weekend is still stronger than one at rest.
        if (labels.isWeekend)
            ink = Palette::faded(ink, 0.55);
        painter.setFont(hovered ? m_labelBold : m_labelMedium);
        painter.setPen(ink);
        painter.drawText(QRectF(area.left() - 4, y, area.width() + 8, line), Qt::AlignCenter,
                         labels.number);
    }
    // The painter would otherwise keep the last bar's opacity for whatever is drawn after the
    // loop.
    painter.setOpacity(1);
}

} // namespace vok
