/*
 * Lays out one fixed-width button for each search range and lets the user pick one. A click
 * records the range and emits rangeChosen(); setRange() is the way back in and moves the check and
 * the Tab stop without emitting. The segments paint their own chip, tint and label, while the
 * control paints the track and the hairlines beneath them. Both paths repaint the control, because
 * the hairlines depend on which segment is checked.
 */
#include "app/views/search/SearchRangeControl.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vok {

namespace {

constexpr int kHeight = 28;
constexpr int kInset = 2;
constexpr int kSegmentWidth = 48;

} // namespace

// One segment: its label, a raised chip while chosen, a faint tint while hovered.
class SearchRangeControl::Segment : public QAbstractButton {
public:
    Segment(SearchRange range, QWidget* parent)
        : QAbstractButton(parent)
        , m_range(range) {
        setObjectName(QStringLiteral("range-") + range.rawValue());
        setText(range.label());
        setAccessibleName(range.label());
        setToolTip(QStringLiteral("Search %1").arg(range.description()));
        setCheckable(true);
        // Qt treats auto-exclusive buttons with the same parent as one group: checking one
        // unchecks the others, and a click on the checked one leaves it checked.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kSegmentWidth, kHeight - 2 * kInset);
    }
    SearchRange range() const { return m_range; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            const bool dark = Palette::isDark(palette());
            painter.setPen(QPen(Palette::separator(), 0.5));
            painter.setBrush(dark ? QColor(255, 255, 255, 46) : QColor(Qt::white));
            painter.drawRoundedRect(box, 6, 6);
        } else if (m_hovering || isDown()) {
            painter.setPen(Qt::NoPen);
            // isDown() also holds while the space bar presses the button, so the tint can show
            // without the pointer.
            painter.setBrush(Palette::faded(Palette::primary(), isDown() ? 0.10 : 0.05));
            painter.drawRoundedRect(box, 6, 6);
        }
        painter.setFont(uiFont(12.5, isChecked() ? QFont::DemiBold : QFont::Medium));
        painter.setPen(isChecked() ? Palette::primary() : Palette::secondary());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            paintFocusMark(painter, QRectF(rect()), 6);
    }
    void enterEvent(QEnterEvent* event) override {
        m_hovering = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        m_hovering = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    SearchRange m_range;
    bool m_hovering = false;
};

SearchRangeControl::SearchRangeControl(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("rangeControl"));
    setAccessibleName(QStringLiteral("Time range"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(0);
    for (SearchRange range : SearchRange::allCases()) {
        auto* segment = new Segment(range, this);
        m_segments.append(segment);
        row->addWidget(segment);
        // setChecked() doesn't emit clicked(), so setRange() can't set off rangeChosen() and start
        // a loop. A click on the segment already chosen does emit again.
        connect(segment, &QAbstractButton::clicked, this, [this, segment] {
            // Stored before the signal, so that a slot asking range() gets the new one. The Tab
            // stop stays where it was until setRange() is called.
            m_range = segment->range();
            update();
            Q_EMIT rangeChosen(segment->range());
        });
    }
    // Five segments, for example, would give 5 * 48 + 4 = 244 by 28.
    setFixedSize(kSegmentWidth * int(m_segments.size()) + 2 * kInset, kHeight);
    // Has to come after the loop: it checks the starting range's segment and takes the others out
    // of the Tab order.
    setRange(m_range);
}

void SearchRangeControl::setRange(SearchRange range) {
    m_range = range;
    // Tab stops on the range in force, the arrows go on from there: one stop for the row, as
    // a group of radio buttons has.
    for (Segment* segment : m_segments) {
        const bool chosen = segment->range() == range;
        // Qt ignores unchecking the checked button of an auto-exclusive group, so it is the call
        // with true that moves the check, whatever the order of the segments.
        segment->setChecked(chosen);
        segment->setFocusPolicy(chosen ? Qt::TabFocus : Qt::NoFocus);
    }
    update();
}

QAbstractButton* SearchRangeControl::segment(SearchRange range) const {
    for (Segment* segment : m_segments)
        if (segment->range() == range)
            return segment;
    return nullptr;
}

void SearchRangeControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(track, Palette::faded(Palette::quaternary(), 0.55));
    // Hairlines between unchosen neighbours, as a segmented control has them.
    painter.setPen(QPen(Palette::faded(Palette::separator(), 0.9), 1));
    for (qsizetype i = 1; i < m_segments.size(); ++i) {
        if (m_segments[i]->isChecked() || m_segments[i - 1]->isChecked())
            continue;
        // The left edge of the right-hand neighbour: 2 + 48 = 50 for the second segment. The line
        // runs from 8 to 20 in the 28-pixel track.
        const int x = m_segments[i]->x();
        painter.drawLine(QPointF(x, 8), QPointF(x, height() - 8));
    }
}

} // namespace vok
