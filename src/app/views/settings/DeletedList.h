#pragma once

#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QAbstractItemModel>
#include <QList>
#include <QSize>
#include <QTreeView>

#include <vector>

namespace vok {

class DeletedListDelegate;

// The deleted sessions by the day they were deleted: the days at the top, their sessions as
// children.
class DeletedSessions : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        // The row's second line: project (when a client is the title), start, quoted note.
        SubtitleRole = Qt::UserRole + 1,
        // How long the session ran.
        DurationRole,
    };
    struct Day {
        QString title;
        QList<TimeEntry> entries;
    };
    // What a session's row shows, measured once for all rows.
    struct Row {
        TimeEntry entry;
        Project project;
        QString title;
        QString subtitle;
        QString duration;
        QSize badge;
        // Measured when first painted: most rows are never scrolled to.
        mutable int titleWidth = -1;
        mutable int subtitleWidth = -1;
        mutable int durationWidth = -1;
    };

    using QAbstractItemModel::QAbstractItemModel;

    // How long a deleted session is wherever the bin shows it: as long as a restore brings
    // it back, so one deleted while it ran no longer grows.
    static double lengthOf(const TimeEntry& entry, Instant now);

    void setDays(const QList<Day>& days, Instant now);

    bool isSession(const QModelIndex& index) const;
    const Row& row(const QModelIndex& session) const;
    const TimeEntry& entry(const QModelIndex& session) const { return row(session).entry; }
    // The sessions top to bottom, across days.
    int sessionCount() const { return int(m_flat.size()); }
    QModelIndex session(int position) const;
    int positionOf(const QModelIndex& session) const;
    // The widest number badge: every title starts after it, so they line up.
    int badgeWidth() const { return m_badgeWidth; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // No column title: screen readers would read out a number.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct DayRows {
        QString title;
        std::vector<Row> rows;
        int firstPosition = 0;
    };
    std::vector<DayRows> m_days;
    // Day and row of each session, top to bottom.
    std::vector<std::pair<int, int>> m_flat;
    int m_badgeWidth = 0;
};

// The deleted sessions as day cards, each row with its painted "Restore" button: a hundred rows
// of labels and buttons took longer to lay out than the store took to read them. The arrow keys
// choose a session and Return or Space restores it; screen readers find "Restore" as an
// action of each session's row. The view is as tall as its rows; the page around it scrolls.
// Its delegate lays the rows out and paints them.
class DeletedList : public QTreeView {
    Q_OBJECT
public:
    using Day = DeletedSessions::Day;

    explicit DeletedList(QWidget* parent = nullptr);

    void setDays(const QList<Day>& days, Instant now);
    DeletedSessions& sessions() { return m_sessions; }
    const DeletedSessions& sessions() const { return m_sessions; }

    // Where a session's "Restore" button lies, in the viewport.
    QRect restoreRect(const QModelIndex& session) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void restoreRequested(const TimeEntry& entry);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // Gives screen readers the rows with their actions; call before the first list is made.
    static void makeAccessible();

    QModelIndex restoreAt(const QPoint& position) const;
    void setHovered(const QModelIndex& session);
    void updateRestore(const QModelIndex& session);
    // Scrolls the page to the chosen row.
    void showCurrent();

    DeletedSessions m_sessions;
    DeletedListDelegate* m_rows = nullptr;
    int m_height = 0;
};

} // namespace vok
