#pragma once

#include "app/views/history/ProjectDay.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QMessageBox;

namespace vok {

class RowMenu;
class SessionLine;

// One card of the History list: a project's sessions of one day (or one piece of internal
// time) folded to a summary line, or unfolded to its session rows. It paints its summary
// itself, since a month's list holds hundreds of cards; every action goes out as a signal.
class ProjectGroupRow : public QWidget {
    Q_OBJECT
public:
    explicit ProjectGroupRow(QWidget* parent = nullptr);

    const ProjectDay& group() const { return m_group; }
    bool canResume() const { return m_canResume; }
    bool isExpanded() const { return m_expanded; }
    bool isHovering() const { return m_hovering; }
    bool isConfirmingDelete() const { return !m_confirmation.isNull(); }
    void setGroup(const ProjectDay& group, Instant now, bool canResume, bool isExpanded);

    // The summary line's texts as drawn.
    QString detailText() const;
    QString totalText() const;
    // Where a click folds or unfolds the card.
    QRect expandButtonRect() const;
    RowMenu* rowMenu() const { return m_menu; }
    QList<SessionLine*> sessionLines() const;
    // Asks before deleting all of the group's sessions.
    void confirmDeleteAll();

    // The card's height, which does not depend on its width.
    static int heightFor(qsizetype sessions, bool isExpanded);

Q_SIGNALS:
    void toggleRequested();
    void resumeRequested();
    void editProjectRequested();
    void deleteAllRequested();
    void editEntryRequested(const vok::TimeEntry& entry);
    void deleteEntryRequested(const vok::TimeEntry& entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fillMenu(QMenu& menu, bool withSymbols);
    void placeChildren();
    int totalLeft() const;

    ProjectDay m_group;
    Instant m_now = 0;
    bool m_canResume = false;
    bool m_expanded = false;
    bool m_hovering = false;
    RowMenu* m_menu;
    std::vector<SessionLine*> m_lines;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace vok
