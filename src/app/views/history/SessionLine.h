#pragma once

#include "model/TimeEntry.h"
#include "support/Instant.h"

#include <QWidget>

namespace vok {

class RowMenu;
class SyncBadge;
class TaskLabel;
class ToneText;

// One session inside an unfolded project card: its hand-in badge, times, pauses, task, note
// and duration, with Edit and Delete in a hover-revealed menu and in the context menu.
class SessionLine : public QWidget {
    Q_OBJECT
public:
    explicit SessionLine(QWidget* parent = nullptr);

    const TimeEntry& entry() const { return m_entry; }
    void setEntry(const TimeEntry& entry, Instant now);

    bool isHovering() const { return m_hovering; }
    RowMenu* rowMenu() const { return m_menu; }

    static constexpr int rowHeight = 28;

Q_SIGNALS:
    void editRequested(const vok::TimeEntry& entry);
    void deleteRequested(const vok::TimeEntry& entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHovering(bool hovering);

    TimeEntry m_entry;
    bool m_hovering = false;
    SyncBadge* m_badge;
    ToneText* m_range;
    ToneText* m_paused;
    TaskLabel* m_task;
    ToneText* m_note;
    ToneText* m_duration;
    RowMenu* m_menu;
};

} // namespace vok
