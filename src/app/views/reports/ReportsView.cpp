/*
 * Shows the studio's hours for one period on a stack of four pages: a failure, a read under way,
 * the report, or nothing uploaded. Model signals that touch the rows lead to updateReport(), which
 * fetches them and fills the report's parts, and then to updateState(), which picks the page and
 * writes the subtitle. A change of period, kind or administration also asks the model to read,
 * once for each new key. The rows are kept between calls, so a new grouping redraws the breakdown
 * alone.
 */
#include "app/views/reports/ReportsView.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/reports/DayChart.h"
#include "app/views/reports/ReportsBreakdown.h"
#include "app/views/reports/ReportsFigures.h"
#include "app/views/reports/ReportsParts.h"
#include "app/views/reports/ReportsToolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vok {

namespace {

// A page that holds one widget in the middle of the pane's full height.
QWidget* centredPage(const char* name) {
    // The page brings margins only; the stretches above and below the content come from whoever
    // fills it. The callers cast its layout to QVBoxLayout, so it has to stay one. The bottom
    // margin of 40 lifts the content 20 pixels above the page's middle.
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(40, 0, 40, 40);
    return page;
}

// The note at a readable width in the middle of a row; its lines wrap rather than clip.
QWidget* noteWidget(const reports::Note& note) {
    // Stretches of 1, 4 and 1 give the note two thirds of the row until it reaches 460: a row of
    // 600 gives it 400, while one of 900 leaves 220 free on each side.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* widget = new EmptyNote(note.symbol, note.title, note.detail, note.art);
    widget->setMaximumWidth(460);
    layout->addStretch(1);
    layout->addWidget(widget, 4);
    layout->addStretch(1);
    return row;
}

} // namespace

ReportsView::ReportsView(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(model)
    , m_toolbar(new ReportsToolbar(model))
    , m_pages(new QStackedWidget)
    , m_failedPage(centredPage("failedPage"))
    , m_readingPage(centredPage("readingPage"))
    , m_reportPage(new QScrollArea)
    , m_nothingPage(centredPage("nothingPage"))
    , m_figures(new ReportsFigures)
    , m_chart(new DayChart)
    , m_breakdown(new ReportsBreakdown) {
    setObjectName(QStringLiteral("reportsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->addWidget(m_pages);

    auto* reading = static_cast<QVBoxLayout*>(m_readingPage->layout());
    reading->addStretch(1);
    reading->addWidget(new Spinner(32), 0, Qt::AlignHCenter);
    reading->addSpacing(10);
    auto* caption = new QLabel(QStringLiteral("Reading the studio folder\u2026"));
    caption->setObjectName(QStringLiteral("readingCaption"));
    caption->setFont(uiFont(13));
    setInk(caption, &Palette::secondary);
    reading->addWidget(caption, 0, Qt::AlignHCenter);
    reading->addStretch(1);

    m_reportPage->setObjectName(QStringLiteral("reportPage"));
    // No Tab stop of its own: the parts inside take the focus and scroll it along.
    m_reportPage->setFocusPolicy(Qt::NoFocus);
    // The report takes the viewport's width and scrolls up and down only. With the horizontal bar
    // off, a part that cannot shrink to that width would have no bar to reach its end.
    m_reportPage->setWidgetResizable(true);
    m_reportPage->setFrameShape(QFrame::NoFrame);
    m_reportPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_reportPage->viewport()->setAutoFillBackground(false);
    auto* report = new QWidget;
    report->setObjectName(QStringLiteral("report"));
    report->setAutoFillBackground(false);
    auto* regions = new QVBoxLayout(report);
    regions->setContentsMargins(20, 20, 20, 20);
    regions->setSpacing(22);
    regions->addWidget(m_figures);
    regions->addWidget(m_chart);
    regions->addWidget(m_breakdown);
    regions->addStretch(1);
    // The layout is filled before this call, because QScrollArea takes the widget's first size
    // from its hint here.
    m_reportPage->setWidget(report);

    auto* nothing = static_cast<QVBoxLayout*>(m_nothingPage->layout());
    nothing->addStretch(1);
    nothing->addWidget(noteWidget(reports::nothingUploadedNote()));
    nothing->addStretch(1);

    for (QWidget* page :
         {m_failedPage, m_readingPage, static_cast<QWidget*>(m_reportPage), m_nothingPage})
        m_pages->addWidget(page);

    setToolbar(m_toolbar);

    connect(m_toolbar, &ReportsToolbar::groupingChosen, this, &ReportsView::setGrouping);
    connect(m_figures, &ReportsFigures::currentPeriodRequested, this,
            [this] { m_model.showCurrentReportPeriod(); });
    // The report comes first: updateState() puts m_matching into the subtitle and would otherwise
    // give the count of the previous rows.
    const auto everything = [this] {
        updateReport();
        updateState();
    };
    // Draws what the model holds for the new period first, then asks for a read, whose result
    // arrives later through the model's signals.
    const auto periodMoved = [this, everything] {
        everything();
        readWhenKeyChanged();
    };
    connect(&m_model, &AppModel::studioChanged, this, everything);
    connect(&m_model, &AppModel::studioQueryChanged, this, everything);
    connect(&m_model, &AppModel::reportPeriodChanged, this, periodMoved);
    connect(&m_model, &AppModel::reportKindChanged, this, periodMoved);
    connect(&m_model, &AppModel::administrationChanged, this, periodMoved);
    // An error, or a read that starts or ends, does not change the rows by itself, so the page,
    // toolbar and subtitle are enough.
    connect(&m_model, &AppModel::studioErrorChanged, this, &ReportsView::updateState);
    connect(&m_model, &AppModel::isReadingStudioChanged, this, &ReportsView::updateState);

    // The connections only report later changes, so the first drawing and the first read are
    // started here.
    everything();
    readWhenKeyChanged();
}

ReportsView::~ReportsView() = default;

// Figures and chart do not depend on the grouping, so only the breakdown is filled again. When the
// choice came from the toolbar, its picker already shows it and the call back changes nothing.
void ReportsView::setGrouping(reports::Grouping grouping) {
    if (grouping == m_grouping)
        return;
    m_grouping = grouping;
    m_toolbar->setGrouping(grouping);
    presentBreakdown();
}

std::optional<Instant> ReportsView::hoveredDay() const {
    return m_chart->hoveredDay();
}

// Names what a read is for: whose hours and which period. A change in either one makes a new key.
QString ReportsView::readingKey() const {
    return m_model.administration().id + u'|' + m_model.reportPeriod().id();
}

void ReportsView::readWhenKeyChanged() {
    const QString key = readingKey();
    if (key == m_key)
        return;
    // Stored before the read starts, so a model signal that leads back here during the call finds
    // the key unchanged and asks for no second read. The same test absorbs several signals for one
    // change.
    m_key = key;
    // The model reads nothing when the period is held or a read runs; a read that ends for a
    // period no longer shown is followed by one of the shown period.
    letRunOn(m_model.readStudio(false));
}

void ReportsView::updateState() {
    const std::optional<StudioHours::Snapshot>& snapshot = m_model.studio();
    m_state = reports::readingState(snapshot.has_value(), m_model.studioError().has_value(),
                                    m_model.isReadingStudio());
    switch (m_state) {
    case reports::ReadingState::failed: {
        const bool folderChosen = !m_model.administration().isLocalOnly() &&
                                  m_model.settings()->sharedFolder().has_value();
        // The error is read without a test of its own, so readingState() must answer failed only
        // when there is one.
        const reports::Note note = reports::failedNote(*m_model.studioError(), folderChosen);
        if (!m_failedNote || note.title != m_failedShown.title ||
            note.symbol != m_failedShown.symbol) {
            auto* layout = static_cast<QVBoxLayout*>(m_failedPage->layout());
            // takeAt() hands over the layout item, and deleting that does not delete its widget,
            // so both are deleted. A stretch has no widget, and deleting null does nothing.
            while (QLayoutItem* item = layout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            m_failedNote = noteWidget(note);
            layout->addStretch(1);
            layout->addWidget(m_failedNote);
            layout->addStretch(1);
            m_failedShown = note;
        }
        m_pages->setCurrentWidget(m_failedPage);
        break;
    }
    case reports::ReadingState::reading:
        m_pages->setCurrentWidget(m_readingPage);
        break;
    case reports::ReadingState::report:
        m_pages->setCurrentWidget(m_reportPage);
        break;
    case reports::ReadingState::nothingUploaded:
        m_pages->setCurrentWidget(m_nothingPage);
        break;
    }
    // Passed on whichever page is up, and also when there is no error, so the figures learn that
    // an earlier one is gone.
    m_figures->setStale(m_model.studioError());
    m_toolbar->refresh();
    setSubtitle(reports::lede(snapshot.has_value(), snapshot ? snapshot->people.size() : 0,
                              snapshot ? snapshot->readAt : 0, m_model.studioQuery(), m_matching,
                              Clock::now()));
}

// Without a snapshot the rows and their count are emptied for the subtitle, while figures, chart
// and breakdown keep their last contents. updateState() has to follow, as it decides which page is
// seen.
void ReportsView::updateReport() {
    const std::optional<StudioHours::Snapshot>& snapshot = m_model.studio();
    if (!snapshot) {
        m_rows = {};
        m_matching = 0;
        return;
    }
    const TimesheetPeriod period = m_model.reportPeriod();
    m_rows = m_model.studioRows();
    m_matching = m_rows.size();
    m_figures->present(period, Clock::now(), reports::figures(m_rows));
    m_chart->setBuckets(StudioHours::Snapshot::buckets(period, m_rows), period.kind);
    // The buckets have to be set first, as the peak is taken from them. With no tracked time the
    // chart is hidden, and the layout closes the space it took.
    m_chart->setVisible(m_chart->peak() > 0);
    presentBreakdown();
}

// Works on the m_rows left by updateReport(), so a new grouping fetches nothing again. A grouping
// chosen before there is a snapshot stays in m_grouping and applies once one arrives.
void ReportsView::presentBreakdown() {
    const std::optional<StudioHours::Snapshot>& snapshot = m_model.studio();
    if (!snapshot)
        return;
    const QString& query = m_model.studioQuery();
    // The missing are not shown during a search: a keystroke need not look for them.
    const QStringList missing =
        query.isEmpty() ? snapshot->peopleWithNothing(m_model.reportPeriod()) : QStringList();
    m_breakdown->present(m_rows, m_grouping, query, missing, snapshot->unreadable,
                         snapshot->uncountedRows);
}

} // namespace vok
