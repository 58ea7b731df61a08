#pragma once

#include "app/model/ModelTypes.h"

#include <QAbstractItemModel>
#include <QList>

namespace vok {

// The found sessions as an item model: one top-level row per project card, in the order the
// results give, and the card's sessions, newest first, as its children. Every text a card or a
// session shows is a role, and the accessible text reads them out as one line.
class SearchResultsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // a card's identity
        EntryRole,                 // a session's TimeEntry
        ProjectRole,               // a card's Project
        InternalRole,              // whether a card is internal time
        BadgeRole,                 // a card's badge text
        TitleRole,                 // a card's first line
        SubtitleRole,              // a card's second line
        DayRole,                   // a session's day
        TaskRole,                  // a session's task
        NoteRole,                  // a session's note, quoted
        DurationRole,              // a card's total or a session's duration
    };

    explicit SearchResultsModel(QObject* parent = nullptr);

    // The cards to show, their sessions measured at `now`. The same cards with the same sessions
    // only change their data, so views keep their place, their open cards and what is current.
    void setTotals(QList<ProjectTotal> totals, Instant now);
    const ProjectTotal& total(int card) const { return m_totals[card]; }
    const QString& cardId(int card) const { return m_ids[card]; }
    // The card with this identity, or an invalid index.
    QModelIndex cardIndex(const QString& id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVariant cardData(int card, int role) const;
    QVariant entryData(int card, int row, int role) const;
    bool sameShape(const QList<ProjectTotal>& totals) const;

    QList<ProjectTotal> m_totals;
    QStringList m_ids;
    Instant m_now = 0;
};

} // namespace vok
