#pragma once

#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <vector>

namespace vok {

// The deleted sessions as day cards painted in one widget: a hundred rows of labels and buttons
// took longer to lay out than the store took to read them. Each row's "Restore" is a painted
// button; the arrow keys choose a row and Return or Space restores it.
class DeletedList : public QWidget {
    Q_OBJECT
public:
    struct Day {
        QString title;
        QList<TimeEntry> entries;
    };

    explicit DeletedList(QWidget* parent = nullptr);

    void setDays(const QList<Day>& days, Instant now);

    int rowCount() const { return int(m_rows.size()); }
    const TimeEntry& entryAt(int row) const { return m_rows[std::size_t(row)].entry; }
    // The row's texts: title, details and how long it ran.
    QStringList textsAt(int row) const;
    // The day titles, in order.
    QStringList dayTitles() const;
    QRect rowRect(int row) const;
    QRect restoreRect(int row) const;
    int currentRow() const { return m_current; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void restoreRequested(const TimeEntry& entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Fonts and sizes, measured once for all rows.
    struct Style {
        QFont cardTitle;
        QFont title;
        QFont subtitle;
        QFont duration;
        QFont button;
        int cardTitleHeight = 0;
        int titleHeight = 0;
        int subtitleHeight = 0;
        int namesHeight = 0;
        int restoreWidth = 0;
        QSize buttonSize;
        int rowHeight = 0;
        static Style measure();
    };
    struct Row {
        TimeEntry entry;
        Project project;
        QString title;
        QString subtitle;
        QString duration;
        QSize badge;
        int titleWidth = -1;
        int subtitleWidth = -1;
        int durationWidth = -1;
        int top = 0;
    };
    struct Card {
        QString title;
        int top = 0;
        int height = 0;
    };

    enum class ButtonLook { resting, hovered, pressed };
    const QPixmap& buttonFace(ButtonLook look, qreal ratio);
    int restoreAt(const QPoint& position) const;
    void setHovered(int row);
    void setCurrent(int row);
    void updateRestore(int row);
    void describeCurrent();
    // Scrolls the screen to the chosen row.
    void showCurrent();

    Style m_style = Style::measure();
    std::array<QPixmap, 3> m_buttonFaces;
    std::vector<Row> m_rows;
    std::vector<Card> m_cards;
    int m_badgeWidth = 0;
    int m_height = 0;
    int m_hovered = -1;
    int m_pressed = -1;
    int m_current = 0;
};

} // namespace vok
