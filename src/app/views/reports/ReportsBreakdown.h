#pragma once

#include "app/views/components/PaintedItems.h"
#include "app/views/reports/ReportsTexts.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace vok {

class ReportBox;
class SectionLabel;
class WarningLine;

// The totals of the breakdown, painted as rows in one widget: a year of a big studio can hold
// hundreds of them. Screen readers read each row as one element.
class BreakdownList : public QWidget, public PaintedItems {
    Q_OBJECT
public:
    explicit BreakdownList(QWidget* parent = nullptr);

    void setRows(QList<reports::TotalRow> rows);
    const QList<reports::TotalRow>& rows() const { return m_rows; }

    QRect rowRect(qsizetype index) const;
    // The drawn width of a row's share bar, its percentage text and the font of its title.
    double shareBarWidth(qsizetype index) const;
    QString percentText(qsizetype index) const;
    QFont titleFont(qsizetype index) const;
    bool hasDivider(qsizetype index) const;
    // The width of the duration column, which holds the longest duration.
    int durationWidth() const { return m_durationWidth; }

    static constexpr double shareAreaWidth = 160;

    QSize sizeHint() const override;
    QList<PaintedItem> paintedItems() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int rowHeight(const reports::TotalRow& row) const;
    QList<reports::TotalRow> m_rows;
    QList<int> m_tops; // each row's top, and the end after the last
    int m_durationWidth = 0;
};

// The lower half of the report: the breakdown, the people who handed nothing in and the files
// and rows that could not be read.
class ReportsBreakdown : public QWidget {
    Q_OBJECT
public:
    explicit ReportsBreakdown(QWidget* parent = nullptr);

    // `rows` are the shown period's records that match `query`; `missing` the people with no
    // record in the whole period.
    void present(const StudioHours::Rows& rows, reports::Grouping grouping, const QString& query,
                 const QStringList& missing, const QStringList& unreadable,
                 const QStringList& uncountedRows = {});

    BreakdownList* list() const { return m_list; }

private:
    SectionLabel* m_heading;
    ReportBox* m_box;
    BreakdownList* m_list;
    QLabel* m_empty;
    ReportBox* m_missing;
    QLabel* m_missingNames;
    WarningLine* m_unreadable;
};

} // namespace vok
