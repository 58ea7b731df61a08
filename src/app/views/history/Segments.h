#pragma once

#include "app/views/components/PaintedItems.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace vok {

// A segmented picker: one choice among a few, each segment a title or a symbol. A click or
// the arrow keys ask for a segment through chosen(); what is shown selected is set from
// outside, so the picker shows the model's value until the model changes it. Screen readers
// see each segment as a radio button.
class Segments : public QWidget, public PaintedItems {
    Q_OBJECT
public:
    struct Segment {
        QString title;
        QString symbol;
        QString help;
    };
    Segments(QList<Segment> segments, int width, QWidget* parent = nullptr);

    int current() const { return m_current; }
    void setCurrent(int index);
    int count() const { return int(m_segments.size()); }
    const Segment& segment(int index) const { return m_segments[index]; }
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QList<PaintedItem> paintedItems() const override;

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    int segmentAt(QPoint point) const;

    QList<Segment> m_segments;
    int m_width;
    int m_current = -1;
};

} // namespace vok
