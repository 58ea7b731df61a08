#pragma once

#include "app/views/components/Motion.h"
#include "app/views/history/HistoryDayListModel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTreeView>

#include <memory>
#include <optional>

class QMenu;
class QMessageBox;

namespace vok {

class AppModel;
class HistoryDayListDelegate;
class RowHover;

// The list layout of the History screen: the shown day's project cards, or a week's or a
// month's days newest first, each under a header that stays pinned at the top while its day
// scrolls and that folds the day away. An item view over HistoryDayListModel: only the rows
// in view are painted, and each day, card and session is a row of its own for the keyboard
// and the accessibility tree. Its delegate lays the rows out and paints them.
class HistoryDayList : public QTreeView {
    Q_OBJECT
public:
    explicit HistoryDayList(AppModel& model, QWidget* parent = nullptr);
    ~HistoryDayList() override;

    HistoryDayListModel* listModel() const { return m_list; }
    const QSet<QString>& expanded() const { return m_expanded; }
    const QSet<Instant>& collapsedDays() const { return m_collapsedDays; }
    // How far a day's rows are open while its fold runs, 1 or 0 at rest.
    double dayOpening(Instant day) const;
    const GroupFold& dayFold() const { return m_dayFold; }
    RowHover& hover() const;

    // Builds the list from the model now rather than on the next turn of the event loop.
    void rebuild();

    // What a click on a card's summary, a day's fold button or its open-day button does.
    void toggleCard(const QModelIndex& card);
    void toggleDay(const QModelIndex& day);
    void openDay(const QModelIndex& day);
    // A new menu of a card's or a session's items, owned by `parent`; tests read and trigger it.
    QMenu* makeMenu(const QModelIndex& index, bool withSymbols, QWidget* parent);
    // Asks before deleting all of a card's sessions.
    void confirmDeleteAll(const QModelIndex& card);

    // Where a row is drawn in the viewport: a day's header (pinned or in place), a card, or a
    // session's line.
    QRect itemRect(const QModelIndex& index) const;
    // The parts of a row that take clicks.
    QRect expandButtonRect(const QModelIndex& card) const;
    QRect foldButtonRect(const QModelIndex& day) const;
    QRect openDayRect(const QModelIndex& day) const;
    QRect menuRect(const QModelIndex& index) const;
    // The actions button's opacity on a card or session, as drawn now.
    double menuOpacity(const QModelIndex& index) const;
    // Follows the pointer to a point of the viewport, as a move of the mouse does.
    void pointAt(const QPoint& position);

    QModelIndex indexAt(const QPoint& point) const override;

Q_SIGNALS:
    void editEntryRequested(const vok::TimeEntry& entry);
    void editProjectRequested(const vok::Project& project);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Gives screen readers the rows with their actions; call before the first list is made.
    static void makeAccessible();

    void schedule();
    std::optional<Project> listedProject(const QString& serial);
    void restoreExpansion();
    void followExpansion(const QModelIndex& index, bool expanded);
    void landDayFold(Instant which);
    QModelIndex dayIndex(Instant day) const;
    void resume(const ProjectDay& group);
    void popUpMenu(const QModelIndex& index, const QPoint& globalPos, bool withSymbols);
    // The row under a point and its menu's key when the point is on a menu button.
    QModelIndex rowAt(const QPoint& point, QString* menuKey = nullptr) const;

    AppModel& m_model;
    HistoryDayListModel* m_list;
    HistoryDayListDelegate* m_rows;
    QSet<QString> m_expanded;
    QSet<Instant> m_collapsedDays;
    GroupFold m_dayFold;
    QHash<QString, Project> m_projects;
    bool m_projectsStale = true;
    bool m_pending = false;
    bool m_showsOpenSession = false;
    bool m_restoring = false;
    QString m_hoveredCard;
    QString m_hoveredSession;
    QPointer<QMessageBox> m_confirmation;
    QString m_confirmationCard;
};

} // namespace vok
