/*
 * Builds and fills the head of a report: a title with a button beside it, a warning, and four
 * figures in a row. The constructor lays the widgets out once; present rewrites title, button and
 * figures, while setStale alone drives the warning, so neither disturbs the other's part. A click
 * on the button is only passed on as currentPeriodRequested, and the period shown changes with the
 * next call of present.
 */
#include "app/views/reports/ReportsFigures.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/reports/ReportsParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vok {

ReportsFigures::ReportsFigures(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel)
    , m_thisPeriod(new GlassButton)
    , m_stale(new WarningLine) {
    setObjectName(QStringLiteral("figures"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    m_title->setObjectName(QStringLiteral("periodTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(uiFont(22, QFont::DemiBold));
    heading->addWidget(m_title, 0, Qt::AlignBaseline);
    m_thisPeriod->setObjectName(QStringLiteral("thisPeriodButton"));
    m_thisPeriod->setFont(uiFont(13));
    heading->addWidget(m_thisPeriod, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    column->addLayout(heading);

    m_stale->setObjectName(QStringLiteral("staleBanner"));
    column->addWidget(m_stale);

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    // The order must match that of reports::figureTexts, because present pairs texts and widgets
    // by index.
    const char* const names[] = {"trackedFigure", "peopleFigure", "projectsFigure",
                                 "sessionsFigure"};
    for (size_t i = 0; i < m_figures.size(); ++i) {
        // Only the first figure, the tracked time, is the lead and gets the larger digits.
        m_figures[i] = new FigureView(i == 0);
        m_figures[i]->setObjectName(QLatin1String(names[i]));
        row->addWidget(m_figures[i], 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    column->addLayout(row);

    connect(m_thisPeriod, &QAbstractButton::clicked, this, &ReportsFigures::currentPeriodRequested);
}

void ReportsFigures::present(const TimesheetPeriod& period, Instant now,
                             const reports::Figures& figures) {
    m_title->setText(period.title());
    const bool away = !reports::holds(period, now);
    m_thisPeriod->setVisible(away);
    if (away)
        m_thisPeriod->setText(reports::thisPeriodTitle(period.kind));
    const std::array<reports::Figure, 4> texts = reports::figureTexts(figures);
    for (size_t i = 0; i < m_figures.size(); ++i)
        m_figures[i]->setFigure(texts[i].value, texts[i].label);
}

// The presence of an error counts, not its content: an empty string still shows the warning, with
// the lead alone.
void ReportsFigures::setStale(const std::optional<QString>& error) {
    m_stale->setVisible(error.has_value());
    if (error)
        m_stale->setText(reports::staleLead + *error);
}

} // namespace vok
