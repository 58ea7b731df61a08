#pragma once

#include "app/views/components/PaintedItems.h"
#include "app/views/reports/ReportsTexts.h"

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QMenu;
class QAbstractButton;

class QHBoxLayout;

namespace vok {

class AppModel;
class GlassButton;
class SearchField;

// A row of exclusive choices, the selected one raised. Screen readers see each segment as a
// radio button, the selected one checked.
class SegmentedPicker : public QWidget, public PaintedItems {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex)
public:
    explicit SegmentedPicker(const QStringList& titles, QWidget* parent = nullptr);
    int currentIndex() const { return m_current; }
    // Selects without telling: the model or the screen said so.
    void setCurrentIndex(int index);
    QStringList titles() const { return m_titles; }
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QList<PaintedItem> paintedItems() const override;

Q_SIGNALS:
    // The person chose a segment.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void choose(int index);
    // Each title's width in the selected (widest) font.
    QList<int> titleWidths() const;
    QStringList m_titles;
    int m_current = 0;
};

// The Analytics toolbar: period steps, period kind, grouping, reading again, exports and the
// search field. Acts on the model, except the grouping, which is the screen's.
class ReportsToolbar : public QWidget {
    Q_OBJECT
public:
    explicit ReportsToolbar(AppModel& model, QWidget* parent = nullptr);

    void setGrouping(reports::Grouping grouping);
    // Reads the model again: kind, tooltips, enabled states, the search text.
    void refresh();

    QMenu* exportMenu() const { return m_exportMenu; }

Q_SIGNALS:
    void groupingChosen(reports::Grouping grouping);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(int direction);
    void applyIcons();
    // The search field beside the buttons where they all fit, else on a line of its own.
    void placeSearch();

    AppModel& m_model;
    GlassButton* m_previous;
    GlassButton* m_next;
    SegmentedPicker* m_period;
    SegmentedPicker* m_grouping;
    GlassButton* m_readAgain;
    GlassButton* m_export;
    QMenu* m_exportMenu;
    SearchField* m_search;
    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_searchRow = nullptr;
};

} // namespace vok
