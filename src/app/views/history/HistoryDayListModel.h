#pragma once

#include "app/views/history/DayHeader.h"
#include "app/views/history/ProjectDay.h"

#include <QAbstractItemModel>
#include <QList>

namespace vok {

// What the History list shows, as a tree: in the week and month lists the days, newest
// first, each holding its project cards; in the day list the cards alone. Each card holds its
// sessions. The list fills it; the delegate paints from it and the accessibility tree reads
// its names from it.
class HistoryDayListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Kind { day, card, session };

    struct Day {
        Instant day = 0;
        DayHeader::Look look;
        int firstCard = 0;
        int cardCount = 0;
    };
    struct Card {
        ProjectDay group;
        QString id;
        bool canResume = false;
        int day = -1; // the day it lies in, -1 in the day list
        int row = 0;  // its row under its day, or at the top
        QString total;
        QString detail;
    };
    struct Contents {
        QList<Day> days;
        QList<Card> cards;
        Instant now = 0;
    };

    explicit HistoryDayListModel(QObject* parent = nullptr);

    // Takes what the list built. A change that keeps every day, card and session in its place
    // only says that the data changed; anything else resets the tree.
    // Returns whether the tree was reset.
    bool setContents(Contents contents);
    const Contents& contents() const { return m_contents; }

    Kind kindOf(const QModelIndex& index) const;
    // The day, card or session at an index of that kind.
    const Day& dayAt(const QModelIndex& index) const;
    const Card& cardAt(const QModelIndex& index) const;
    const TimeEntry& sessionAt(const QModelIndex& index) const;
    // The card a session lies in.
    const Card& cardOf(const QModelIndex& session) const;
    QModelIndex indexOfDay(int day) const;
    QModelIndex indexOfCard(int card) const;
    // A key for the row's hover state that outlives a rebuild.
    QString keyOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool sameShape(const Contents& other) const;
    int cardNode(int card) const { return int(m_contents.days.size()) + card; }

    Contents m_contents;
};

} // namespace vok
