#pragma once

#include <QFont>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <array>

namespace vok {

class DeletedList;
class DeletedSessions;

// Lays out and paints the rows of the Deleted list: a day's card title, and each of the
// card's sessions with its number badge, names, length and "Restore" button, which together
// draw one card. Every row carries the space above it, so rows tile the list without gaps.
// What the pointer and the keyboard are on (the button pointed at or pressed, the keyboard's
// ring) is kept here too; the list says what changed.
class DeletedListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DeletedListDelegate(DeletedList& list);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // How tall a day's title or a session's row is, the space above it included.
    int itemHeight(const QModelIndex& index) const;
    // A session's line, gap above it excluded: what the page keys step by.
    int lineHeight() const;
    // Where a session's "Restore" button lies, in the viewport.
    QRect restoreRect(const QModelIndex& session) const;

    // The button under the pointer and the one pressed; the list repaints the buttons.
    const QPersistentModelIndex& hovered() const { return m_hovered; }
    void setHovered(const QModelIndex& session) { m_hovered = session; }
    const QPersistentModelIndex& pressed() const { return m_pressed; }
    void setPressed(const QModelIndex& session) { m_pressed = session; }
    // The buttons' faces are drawn again in the palette's new colours.
    void paletteChanged() { m_buttonFaces = {}; }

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
    enum class ButtonLook { resting, hovered, pressed };

    const DeletedSessions& sessions() const;
    const QPixmap& buttonFace(ButtonLook look, qreal ratio) const;
    void paintDay(QPainter& painter, const QRect& rect, const QModelIndex& day) const;
    void paintSession(QPainter& painter, const QRect& rect, const QModelIndex& session) const;

    DeletedList& m_list;
    Style m_style = Style::measure();
    mutable std::array<QPixmap, 3> m_buttonFaces;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_pressed;
};

} // namespace vok
