#pragma once

#include "support/Instant.h"

#include <QRect>
#include <QStyledItemDelegate>

#include <optional>

namespace vok {

class HistoryDayList;
class HistoryDayListModel;
class RowHover;
class SessionLine;

// Lays out and paints the rows of History's list: a day's header, a project's card with its
// summary, and each of the card's sessions, which together draw one card. Every row carries the
// space above it, so rows tile the list without gaps. What the pointer and the keyboard are on
// (hover levels, the actions button pointed at or pressed, the keyboard's ring) is kept here
// too; the list says what changed.
class HistoryDayListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // A day's header held at the list's top while the day scrolls under it.
    struct Pinned {
        QModelIndex day;
        QRect rect;
    };

    explicit HistoryDayListDelegate(HistoryDayList& list);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The pinned header and its ring, over the rows.
    void paintPinned(QPainter& painter, const Pinned& pinned) const;

    // Where a row is drawn in the viewport: a day's header (pinned or in place), a card, or a
    // session's line.
    QRect itemRect(const QModelIndex& index) const;
    QRect cardRect(const QModelIndex& card) const;
    std::optional<Pinned> pinnedHeader() const;
    // The parts of a row that take clicks or show a tip.
    QRect expandButtonRect(const QModelIndex& card) const;
    QRect foldButtonRect(const QModelIndex& day) const;
    QRect openDayRect(const QModelIndex& day) const;
    QRect menuRect(const QModelIndex& index) const;
    QRect badgeRect(const QModelIndex& session) const;
    // Whether a point of a card is on its summary line rather than its sessions.
    bool isOnSummary(const QModelIndex& card, const QPoint& point) const;

    RowHover& hover() const { return *m_hover; }
    // The actions button's opacity on a card or session, as drawn now.
    double menuOpacity(const QModelIndex& index) const;
    // The row key of the actions button under the pointer, and of the one pressed.
    const QString& pointedMenu() const { return m_pointedMenu; }
    void setPointedMenu(const QString& key);
    const QString& pressedMenu() const { return m_pressedMenu; }
    void setPressedMenu(const QString& key);
    std::optional<Instant> pressedOpenDay() const { return m_pressedOpenDay; }
    void setPressedOpenDay(std::optional<Instant> day);
    // The keyboard's ring shows only once the keyboard moved in the list; the list repaints.
    bool showsKeyboardFocus() const { return m_keyboardFocus; }
    void setShowsKeyboardFocus(bool shows) { m_keyboardFocus = shows; }

private:
    const HistoryDayListModel& rows() const;
    int gapAbove(const QModelIndex& index) const;
    int rowHeight(const QModelIndex& index) const;
    int ownHeight(const QModelIndex& index) const;
    int foldedHeight(const QModelIndex& day, const QModelIndex& row, double opening) const;
    QModelIndex lastVisibleIn(const QModelIndex& index) const;
    void paintFocus(QPainter& painter, const QModelIndex& index) const;
    void update() const;

    HistoryDayList& m_list;
    RowHover* m_hover;
    SessionLine* m_stamp;
    QString m_pointedMenu;
    QString m_pressedMenu;
    std::optional<Instant> m_pressedOpenDay;
    bool m_keyboardFocus = false;
};

} // namespace vok
