#pragma once

#include "app/views/reports/ReportsTexts.h"

#include <QWidget>

#include <array>
#include <optional>

class QLabel;

namespace vok {

class FigureView;
class GlassButton;
class WarningLine;

// The top of the report: the period's title with a way back to the current period, the
// warning that a later read failed, and the four headline figures.
class ReportsFigures : public QWidget {
    Q_OBJECT
public:
    explicit ReportsFigures(QWidget* parent = nullptr);

    void present(const TimesheetPeriod& period, Instant now, const reports::Figures& figures);
    // The last read's failure, told over what was read before it; none hides the warning.
    void setStale(const std::optional<QString>& error);

Q_SIGNALS:
    // "This week" (month, year) was pressed.
    void currentPeriodRequested();

private:
    QLabel* m_title;
    GlassButton* m_thisPeriod;
    WarningLine* m_stale;
    std::array<FigureView*, 4> m_figures{};
};

} // namespace vok
