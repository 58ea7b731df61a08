/*
 * Shows a report's grouped totals as painted rows and lays out the region around them.
 * ReportsBreakdown::present turns records into rows through reports::breakdown and hands them to
 * BreakdownList::setRows, which works out the row tops and the width of the duration column.
 * Painting, tooltips, the size hint and the screen reader's items then read those stored
 * positions, so they stay right as long as rows change only through setRows. The same present call
 * decides whether the list or the empty text is visible, and whether the missing people and the
 * warning appear.
 */
#include "app/views/reports/ReportsBreakdown.h"
#include "app/views/components/PlainText.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/reports/ReportsParts.h"
#include "model/DurationText.h"

#include <QFontDatabase>
#include <QHelpEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

namespace vok {

namespace {
constexpr int kPadX = 14;
constexpr int kPadY = 9;
constexpr int kGap = 12;
constexpr int kPercentWidth = 38;
constexpr int kDurationWidth = 78;

QFont subtitleFont() {
    return uiFont(12.5);
}
} // namespace

// --- BreakdownList ---

BreakdownList::BreakdownList(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("breakdownList"));
    PaintedItems::install();
    // The fixed vertical policy makes the layout take the height from sizeHint, so the widget is
    // as tall as its rows together.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The end position is there even before the first setRows, because sizeHint reads
    // m_tops.back(), which must not be called on an empty list.
    m_tops = {0};
}

// An index out of range falls back to the ordinary title font, whereas shareBarWidth and
// percentText need a valid index because they use at().
QFont BreakdownList::titleFont(qsizetype index) const {
    if (index >= 0 && index < m_rows.size() && m_rows[index].isProjectNumber) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        return font;
    }
    return uiFont(14.5, QFont::Medium);
}

// The title is measured in the ordinary title font for project numbers too; paintEvent centres the
// real text height in the box. With a title 18 high and a subtitle 15 high, the row is 18 + 1 + 15
// + 18 of padding = 52. The same title alone is raised to 20, which gives 38.
int BreakdownList::rowHeight(const reports::TotalRow& row) const {
    const int title = QFontMetrics(uiFont(14.5, QFont::Medium)).height();
    const int subtitle =
        row.total.subtitle.isEmpty() ? 0 : 1 + QFontMetrics(subtitleFont()).height();
    return qMax(20, title + subtitle) + 2 * kPadY;
}

// Stacks the rows from zero: heights of 52 and 38 give the tops 0, 52, 90. The tops must be
// rebuilt with the rows, since other methods index both lists together.
void BreakdownList::setRows(QList<reports::TotalRow> rows) {
    m_rows = std::move(rows);
    m_tops.clear();
    m_tops.reserve(m_rows.size() + 1);
    int y = 0;
    for (const reports::TotalRow& row : m_rows) {
        m_tops.append(y);
        y += rowHeight(row);
    }
    // The extra entry lets rowRect take the last row's height as a difference like that of the
    // others, and gives sizeHint the total height.
    m_tops.append(y);
    // A year of a big studio runs past four digits of hours: the column widens, never clips.
    m_durationWidth = kDurationWidth;
    // This has to be the font paintEvent draws durations in, or the measured width would not fit
    // the text. As the width starts again from kDurationWidth on each call, the column narrows
    // once long durations are gone.
    const QFontMetrics duration(digitsFont(14.5, QFont::Medium));
    for (const reports::TotalRow& row : m_rows)
        m_durationWidth =
            qMax(m_durationWidth, duration.horizontalAdvance(coarseString(row.total.seconds)) + 2);
    // A new set of rows usually changes the height, so the layout has to ask for sizeHint again;
    // update() alone would repaint at the old size.
    updateGeometry();
    update();
}

QSize BreakdownList::sizeHint() const {
    return {400, m_tops.back()};
}

// Spans the full width of the widget, padding included. An index out of range gives a null
// rectangle instead of reading past m_tops.
QRect BreakdownList::rowRect(qsizetype index) const {
    if (index < 0 || index >= m_rows.size())
        return {};
    return QRect(0, m_tops[index], width(), m_tops[index + 1] - m_tops[index]);
}

// A share of 0.25 fills 40 of the 160 pixels. A share of 0.005 would give 0.8, so it is raised to
// 2 and stays visible; a share of zero gets the same 2 pixels.
double BreakdownList::shareBarWidth(qsizetype index) const {
    return std::max(2.0, shareAreaWidth * m_rows.at(index).share);
}

QString BreakdownList::percentText(qsizetype index) const {
    return QString::number(reports::percentage(m_rows.at(index).share)) + u'%';
}

// Compares ids, not positions, so it relies on ids being distinct within one breakdown. The check
// for an empty list comes first because at() and back() need a row.
bool BreakdownList::hasDivider(qsizetype index) const {
    return !m_rows.isEmpty() && m_rows.at(index).total.id != m_rows.back().total.id;
}

// Each value is built from the same coarseString and percentage calls as the painted text, so what
// is heard agrees with what is seen. The order and the rectangles are those of the painted rows.
QList<PaintedItem> BreakdownList::paintedItems() const {
    QList<PaintedItem> items;
    items.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const StudioHours::Total& total = m_rows[i].total;
        items.append({.name = total.subtitle.isEmpty()
                                  ? total.title
                                  : total.title + QStringLiteral(", ") + total.subtitle,
                      .value = coarseString(total.seconds) + QStringLiteral(", ") +
                               QString::number(reports::percentage(m_rows[i].share)) +
                               QStringLiteral("% of the total"),
                      .rect = rowRect(i)});
    }
    return items;
}

bool BreakdownList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // A title cut short by a narrow window is read in full here.
        auto* help = static_cast<QHelpEvent*>(event);
        // Finds the first top below the pointer and steps one back. With tops 0, 52, 90, a y of 60
        // stops at 90 and gives row 1. A y of 95 runs to the end and gives 2, which the range
        // check rejects.
        const auto found = std::upper_bound(m_tops.begin(), m_tops.end(), help->pos().y());
        const qsizetype index = found - m_tops.begin() - 1;
        if (index >= 0 && index < m_rows.size()) {
            const StudioHours::Total& total = m_rows[index].total;
            // Passing the row's rectangle makes Qt hide the tip when the pointer leaves that row,
            // so a neighbour's title does not linger.
            QToolTip::showText(
                help->globalPos(),
                plainToolTip(total.subtitle.isEmpty()
                                 ? total.title
                                 : total.title + QStringLiteral(", ") + total.subtitle),
                this, rowRect(index));
        }
        // The event counts as handled even where no row was hit, so the base class does not look
        // for a tooltip of its own.
        return true;
    }
    return QWidget::event(event);
}

void BreakdownList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics subtitleMetrics(subtitleFont());
    const QFont percentFont = digitsFont(12.5);
    const QFont durationFont = digitsFont(14.5, QFont::Medium);
    const QColor primary = Palette::primary();
    const QColor secondary = Palette::secondary();
    const QColor bar = Palette::faded(Palette::action(), 0.75);
    const QColor divider = Palette::separator();
    const int durationWidth = m_durationWidth;

    // Only the rows in sight are drawn.
    const int top = event->rect().top();
    const int bottom = event->rect().bottom();
    // The same search as for the tooltip: the last row that starts at or above the damaged area.
    // It gives -1 when that area begins above zero, hence the clamp below.
    qsizetype first = std::upper_bound(m_tops.begin(), m_tops.end(), top) - m_tops.begin() - 1;
    first = std::max<qsizetype>(first, 0);
    // The tops ascend, so the first one past the bottom edge ends the loop.
    for (qsizetype i = first; i < m_rows.size() && m_tops[i] <= bottom; ++i) {
        const reports::TotalRow& row = m_rows[i];
        const QRect box = rowRect(i).adjusted(kPadX, kPadY, -kPadX, -kPadY);
        // Columns are placed from the right edge inwards, and the titles get what is left.
        // QRect::right() is the last pixel inside, so one is added to get the edge itself. In a
        // widget 600 wide with a duration column of 78, the durations start at 508, the
        // percentages at 458 and the bars at 286, which leaves the titles 14 to 274.
        int right = box.right() + 1;

        const QRect duration(right - durationWidth, box.top(), durationWidth, box.height());
        right = duration.left() - kGap;
        const QRect percent(right - kPercentWidth, box.top(), kPercentWidth, box.height());
        right = percent.left() - kGap;
        const QRectF share(right - shareAreaWidth, box.center().y() - 10, shareAreaWidth, 20);
        right = int(share.left()) - kGap;
        // In a very narrow window the fixed columns use up the width; the titles then get zero,
        // not a negative width.
        const QRect titles(box.left(), box.top(), qMax(0, right - box.left()), box.height());

        const QFont titleFont = this->titleFont(i);
        const QFontMetrics titleMetrics(titleFont);
        const bool hasSubtitle = !row.total.subtitle.isEmpty();
        // Mirrors the sum in rowHeight, but with the row's real title font, so that a project
        // number is centred by its own height.
        const int textHeight =
            titleMetrics.height() + (hasSubtitle ? 1 + subtitleMetrics.height() : 0);
        int y = box.top() + (box.height() - textHeight) / 2;
        painter.setFont(titleFont);
        painter.setPen(primary);
        painter.drawText(QRect(titles.left(), y, titles.width(), titleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(row.total.title, Qt::ElideRight, titles.width()));
        if (hasSubtitle) {
            y += titleMetrics.height() + 1;
            painter.setFont(subtitleFont());
            painter.setPen(secondary);
            painter.drawText(
                QRect(titles.left(), y, titles.width(), subtitleMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                subtitleMetrics.elidedText(row.total.subtitle, Qt::ElideRight, titles.width()));
        }

        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(share.left(), share.center().y() - 3, shareBarWidth(i), 6), 3,
                               3);
        painter.fillPath(capsule, bar);

        painter.setFont(percentFont);
        painter.setPen(secondary);
        painter.drawText(percent, Qt::AlignRight | Qt::AlignVCenter, percentText(i));
        painter.setFont(durationFont);
        painter.setPen(primary);
        painter.drawText(duration, Qt::AlignRight | Qt::AlignVCenter,
                         coarseString(row.total.seconds));

        if (hasDivider(i)) {
            // QRect::bottom() is the last pixel line inside the row, so the divider lies within
            // the row's own rectangle and is repainted along with it.
            const QRect whole = rowRect(i);
            painter.fillRect(QRect(kPadX, whole.bottom(), width() - 2 * kPadX, 1), divider);
        }
    }
}

// --- ReportsBreakdown ---

ReportsBreakdown::ReportsBreakdown(QWidget* parent)
    : QWidget(parent)
    , m_heading(new SectionLabel)
    , m_box(new ReportBox)
    , m_list(new BreakdownList)
    , m_empty(new QLabel)
    , m_missing(new ReportBox)
    , m_missingNames(new QLabel)
    , m_unreadable(new WarningLine) {
    setObjectName(QStringLiteral("breakdown"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    auto* totals = new QVBoxLayout;
    totals->setSpacing(8);
    m_heading->setObjectName(QStringLiteral("breakdownHeading"));
    totals->addWidget(m_heading);
    m_box->setObjectName(QStringLiteral("breakdownBox"));
    auto* boxColumn = new QVBoxLayout(m_box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->addWidget(m_list);
    totals->addWidget(m_box);
    m_empty->setObjectName(QStringLiteral("breakdownEmpty"));
    // This text can quote the typed query, so it is shown as plain text: markup characters appear
    // as typed instead of being interpreted.
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setFont(uiFont(14.5));
    setInk(m_empty, &Palette::secondary);
    totals->addWidget(m_empty);
    // The widgets were created without a parent. Adding the filled layout to the column, which is
    // installed on this widget, gives them one, and with it an owner.
    column->addLayout(totals);

    m_missing->setObjectName(QStringLiteral("missingPeople"));
    auto* missing = new QVBoxLayout(m_missing);
    missing->setContentsMargins(12, 12, 12, 12);
    missing->setSpacing(6);
    missing->addWidget(new SectionLabel(reports::missingTitle));
    m_missingNames->setObjectName(QStringLiteral("missingNames"));
    m_missingNames->setTextFormat(Qt::PlainText);
    m_missingNames->setWordWrap(true);
    m_missingNames->setFont(uiFont(14.5));
    missing->addWidget(m_missingNames);
    auto* detail = new QLabel(reports::missingDetail);
    detail->setObjectName(QStringLiteral("missingDetail"));
    detail->setWordWrap(true);
    detail->setFont(uiFont(12.5));
    setInk(detail, &Palette::secondary);
    missing->addWidget(detail);
    column->addWidget(m_missing);

    m_unreadable->setObjectName(QStringLiteral("unreadableFiles"));
    column->addWidget(m_unreadable);
}

void ReportsBreakdown::present(const StudioHours::Rows& rows, reports::Grouping grouping,
                               const QString& query, const QStringList& missing,
                               const QStringList& unreadable, const QStringList& uncountedRows) {
    m_heading->setHeading(reports::label(grouping));
    m_list->setRows(reports::breakdown(rows, grouping));
    // Read after setRows, since the new row count decides between the box and the empty text;
    // exactly one of the two is shown.
    const bool any = !m_list->rows().isEmpty();
    m_box->setVisible(any);
    m_empty->setVisible(!any);
    if (!any)
        m_empty->setText(reports::emptyBreakdownText(query));

    // The missing are those of the whole period: a search would make the list look wrong.
    const bool listsMissing = !missing.isEmpty() && query.isEmpty();
    m_missing->setVisible(listsMissing);
    if (listsMissing)
        m_missingNames->setText(missing.join(QStringLiteral(", ")));

    const bool anyUncounted = !unreadable.isEmpty() || !uncountedRows.isEmpty();
    m_unreadable->setVisible(anyUncounted);
    if (anyUncounted)
        m_unreadable->setText(reports::unreadableText(unreadable, uncountedRows));
}

} // namespace vok
