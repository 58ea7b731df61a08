#pragma once

#include "app/views/components/Screen.h"
#include "app/views/reports/ReportsTexts.h"

#include <optional>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vok {

class AppModel;
class DayChart;
class ReportsBreakdown;
class ReportsFigures;
class ReportsToolbar;

// The Analytics screen: everyone's handed-in hours of one week, month or year, read back from
// the studio folder, with figures, a day chart, a breakdown and what is missing. What it shows
// lives in the model; the screen keeps only the grouping and the day under the pointer.
class ReportsView : public Screen {
    Q_OBJECT
public:
    explicit ReportsView(AppModel& model, QWidget* parent = nullptr);
    ~ReportsView() override;

    reports::Grouping grouping() const { return m_grouping; }
    void setGrouping(reports::Grouping grouping);
    std::optional<Instant> hoveredDay() const;
    reports::ReadingState readingState() const { return m_state; }
    // The administration and the shown period: a new key reads again.
    QString readingKey() const;

    DayChart* dayChart() const { return m_chart; }
    ReportsFigures* figures() const { return m_figures; }
    ReportsBreakdown* breakdown() const { return m_breakdown; }

private:
    // What the pane shows and the subtitle; cheap.
    void updateState();
    // Everything worked out from the shown rows.
    void updateReport();
    // Reads the shown period when the key changed since the last read was asked for.
    void presentBreakdown();
    void readWhenKeyChanged();

    AppModel& m_model;
    reports::Grouping m_grouping = reports::Grouping::person;
    reports::ReadingState m_state = reports::ReadingState::nothingUploaded;
    QString m_key;
    StudioHours::Rows m_rows; // the shown period's rows that match the query
    qsizetype m_matching = 0;

    ReportsToolbar* m_toolbar;
    QStackedWidget* m_pages;
    QWidget* m_failedPage;
    QWidget* m_failedNote = nullptr;
    QWidget* m_readingPage;
    QScrollArea* m_reportPage;
    QWidget* m_nothingPage;
    ReportsFigures* m_figures;
    DayChart* m_chart;
    ReportsBreakdown* m_breakdown;
    reports::Note m_failedShown;
};

} // namespace vok
