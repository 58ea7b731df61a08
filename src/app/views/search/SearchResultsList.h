#pragma once

#include "app/model/ModelTypes.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

namespace vok {

// The found sessions as one card per project, painted in one widget so that thousands of
// results cost nothing until they scroll into view. A card's header opens and closes it; an
// open card lists its sessions, newest first, and pressing one asks for its editor. From the
// keyboard, Up and Down (Home, End) move through the headers and the open cards' sessions,
// Right and Left open and close a card, and Return or Space presses what is current.
class SearchResultsList : public QWidget {
    Q_OBJECT
public:
    explicit SearchResultsList(QWidget* parent = nullptr);

    // The cards to show, their sessions measured at `now`. Open cards stay open by identity,
    // also while a search leaves them out.
    void setTotals(QList<ProjectTotal> totals, Instant now);

    // What a card and a session row show, for painting and for tests.
    struct CardText {
        QString badge;
        QString title;
        QString subtitle;
        QString total;
    };
    struct RowText {
        QString day;
        QString task;
        QString note;
        QString duration;
    };
    qsizetype cardCount() const { return m_cards.size(); }
    CardText cardText(qsizetype card) const;
    RowText rowText(qsizetype card, qsizetype row) const;
    const ProjectTotal& total(qsizetype card) const { return m_cards[card].total; }
    bool isOpen(qsizetype card) const;
    // Where a card's header and its session rows lie; an empty rectangle for a closed card's
    // rows.
    QRect headerRect(qsizetype card) const;
    QRect rowRect(qsizetype card, qsizetype row) const;
    QRect cardRect(qsizetype card) const;
    // What the keyboard is on: a card, and its session row or -1 for its header.
    qsizetype currentCard() const { return m_current.card; }
    qsizetype currentRow() const { return m_current.row; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void entryChosen(const TimeEntry& entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Card {
        ProjectTotal total;
        QString id;
        int top = 0;
        int height = 0;
    };
    // A place under the pointer: a card's header (row -1) or one of its rows.
    struct Spot {
        qsizetype card = -1;
        qsizetype row = -1;
        bool operator==(const Spot&) const = default;
        bool isValid() const { return card >= 0; }
    };

    void relayout();
    Spot spotAt(QPoint point) const;
    void setHovered(Spot spot);
    QRect spotRect(Spot spot) const;
    // The spot before or after, in the order the list shows them; the same at either end.
    Spot stepped(Spot spot, int direction) const;
    void setCurrent(Spot spot);
    // A header opens or closes its card; a session asks for its editor.
    void press(Spot spot);
    void paintCard(QPainter& painter, qsizetype index, const QRect& exposed) const;

    QList<Card> m_cards;
    Instant m_now = 0;
    QSet<QString> m_open;
    int m_height = 0;
    Spot m_hovered;
    Spot m_pressed;
    Spot m_current;
};

} // namespace vok
