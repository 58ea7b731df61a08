#pragma once

#include "model/SearchRange.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace vok {

// A segmented control with one segment per search range ("7D" ... "All"). Choosing a segment
// reports it; the caller shows the model's range back with setRange().
class SearchRangeControl : public QWidget {
    Q_OBJECT
public:
    explicit SearchRangeControl(QWidget* parent = nullptr);

    SearchRange range() const { return m_range; }
    void setRange(SearchRange range);
    // The segment of a range; its objectName is "range-<case name>".
    QAbstractButton* segment(SearchRange range) const;

Q_SIGNALS:
    void rangeChosen(SearchRange range);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Segment;
    QList<Segment*> m_segments;
    SearchRange m_range = SearchRange::threeMonths;
};

} // namespace vok
