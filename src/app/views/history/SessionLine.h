#pragma once

#include "model/TimeEntry.h"
#include "support/Instant.h"

#include <QWidget>

class QMenu;

namespace vok {

class SyncBadge;
class TaskLabel;
class ToneText;

// One session inside an unfolded project card: its hand-in badge, times, pauses, task, note
// and duration, and the place of its actions button. The list keeps one, never shown, and
// renders it for each session row it paints.
class SessionLine : public QWidget {
    Q_OBJECT
public:
    explicit SessionLine(QWidget* parent = nullptr);

    const TimeEntry& entry() const { return m_entry; }
    void setEntry(const TimeEntry& entry, Instant now);
    // The hover backdrop's strength and the actions button's look, for the next rendering.
    void setHover(double level, double menuOpacity, bool menuPointed, bool menuPressed);

    // Where the actions button sits in a line of that width.
    static QRect menuRect(int width);
    // The session's texts as shown, for tests and the accessibility tree.
    QString rangeText() const;
    QString durationText() const;

    // The line's items, with symbols for its actions button and without for its context menu.
    static void fillMenu(QMenu& menu, bool withSymbols, std::function<void()> edit,
                         std::function<void()> remove);

    static constexpr int rowHeight = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimeEntry m_entry;
    double m_hover = 0;
    SyncBadge* m_badge;
    ToneText* m_range;
    ToneText* m_paused;
    TaskLabel* m_task;
    ToneText* m_note;
    ToneText* m_duration;
    QWidget* m_menu;
};

} // namespace vok
