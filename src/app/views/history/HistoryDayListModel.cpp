/*
 * Serves a tree of two or three levels from two flat lists, days and cards, with no object per
 * node. An index's internalId is 0 at the top, otherwise one more than its parent's node number,
 * where days are numbered first and cards after them. index() writes that number and kindOf(),
 * parent(), cardAt() and cardOf() read it back, so the scheme can only change in all of them
 * together. The lookups trust what setContents() is given: a day's cards lie side by side from
 * firstCard, and each card's day and row match its place.
 */
#include "app/views/history/HistoryDayListModel.h"

#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Styles.h"
#include "app/views/history/HistoryTexts.h"
#include "model/DurationText.h"

#include <QTimeZone>

namespace vok {

namespace {

// A top-level row has no parent node; a row under a day or a card keeps that node, plus one.
constexpr quintptr topLevel = 0;

// Serves as both the shown and the spoken name. Pause, task and note join only when they have
// something to say, so no empty part leaves two commas in a row.
QString sessionName(const TimeEntry& entry, Instant now) {
    QStringList parts{HistoryTexts::timeRange(entry, QTimeZone::systemTimeZone(), QLocale())};
    const QString paused = HistoryTexts::pausedText(entry, now);
    if (!paused.isEmpty())
        parts.append(paused);
    if (!entry.task.isEmpty())
        parts.append(TaskLabel::spokenLabelOf(entry.task));
    if (!entry.note.isEmpty())
        parts.append(oneLine(entry.note));
    parts.append(coarseString(entry.duration(now)));
    parts.append(HistoryTexts::syncLook(entry, QTimeZone::systemTimeZone(), QLocale()).tooltip);
    return parts.join(QStringLiteral(", "));
}

QString cardName(const HistoryDayListModel::Card& card, bool spoken) {
    QStringList parts;
    // The number badge is drawn: a reader hears it as Search's cards say it.
    if (spoken)
        parts.append(ProjectBadge::spokenLabelOf(card.group.project, card.group.isInternal()));
    parts.append(card.group.headline());
    if (card.group.showsProjectName())
        parts.append(card.group.project.name);
    parts.append(HistoryTexts::countPhrase(card.group.entries.size()));
    // Already text when the list hands it over, so a change of the total arrives only through
    // setContents().
    parts.append(card.total);
    return parts.join(QStringLiteral(", "));
}

} // namespace

HistoryDayListModel::HistoryDayListModel(QObject* parent)
    : QAbstractItemModel(parent) {}

bool HistoryDayListModel::sameShape(const Contents& other) const {
    const Contents& mine = m_contents;
    // Equal sizes first, so the loops below can use one counter for both sides.
    if (mine.days.size() != other.days.size() || mine.cards.size() != other.cards.size())
        return false;
    for (qsizetype i = 0; i < mine.days.size(); ++i)
        if (mine.days[i].day != other.days[i].day ||
            mine.days[i].cardCount != other.days[i].cardCount)
            return false;
    for (qsizetype i = 0; i < mine.cards.size(); ++i) {
        const QList<TimeEntry>& a = mine.cards[i].group.entries;
        const QList<TimeEntry>& b = other.cards[i].group.entries;
        // Only ids, counts and order are compared. An edited note or a longer duration still has
        // the same shape and takes the path without a reset.
        if (mine.cards[i].id != other.cards[i].id || a.size() != b.size())
            return false;
        for (qsizetype k = 0; k < a.size(); ++k)
            if (a[k].id != b[k].id)
                return false;
    }
    return true;
}

bool HistoryDayListModel::setContents(Contents contents) {
    // The comparison has to come before the move, while the old contents are still there to
    // compare with.
    if (sameShape(contents)) {
        m_contents = std::move(contents);
        const int top = rowCount();
        // dataChanged covers rows of a single parent, so the top level, each day's cards and each
        // card's sessions need a signal of their own.
        if (top > 0)
            Q_EMIT dataChanged(index(0, 0), index(top - 1, 0));
        // Days without cards are passed over, as their last row would be -1.
        for (int day = 0; day < m_contents.days.size(); ++day)
            if (m_contents.days[day].cardCount > 0)
                Q_EMIT dataChanged(index(0, 0, indexOfDay(day)),
                                   index(m_contents.days[day].cardCount - 1, 0, indexOfDay(day)));
        for (int card = 0; card < m_contents.cards.size(); ++card)
            if (const qsizetype count = m_contents.cards[card].group.entries.size())
                Q_EMIT dataChanged(index(0, 0, indexOfCard(card)),
                                   index(int(count) - 1, 0, indexOfCard(card)));
        return false;
    }
    // The swap must lie between the two calls: old indexes carry node numbers that may mean other
    // rows in the new lists. A reset also drops what views keep per index, such as expanded rows,
    // and the true result tells the caller so.
    beginResetModel();
    m_contents = std::move(contents);
    endResetModel();
    return true;
}

HistoryDayListModel::Kind HistoryDayListModel::kindOf(const QModelIndex& index) const {
    // The top level holds cards when there are no days. An invalid index has id 0 too and would
    // pass for a top row, so callers check validity first.
    if (index.internalId() == topLevel)
        return m_contents.days.isEmpty() ? Kind::card : Kind::day;
    // With 3 days, id 2 is node 1, the second day, so the row is a card. Id 5 is node 4, past the
    // days, so the row is a session of card 4 - 3 = 1.
    const int node = int(index.internalId() - 1);
    return node < m_contents.days.size() ? Kind::card : Kind::session;
}

const HistoryDayListModel::Day& HistoryDayListModel::dayAt(const QModelIndex& index) const {
    return m_contents.days[index.row()];
}

const HistoryDayListModel::Card& HistoryDayListModel::cardAt(const QModelIndex& index) const {
    if (index.internalId() == topLevel)
        return m_contents.cards[index.row()];
    const Day& day = m_contents.days[int(index.internalId() - 1)];
    // The row counts within the day, so row 2 of a day whose firstCard is 4 is card 6 of the flat
    // list.
    return m_contents.cards[day.firstCard + index.row()];
}

const HistoryDayListModel::Card& HistoryDayListModel::cardOf(const QModelIndex& session) const {
    // Valid for sessions only: for another kind the subtraction would not give a card's number.
    return m_contents.cards[int(session.internalId() - 1) - m_contents.days.size()];
}

const TimeEntry& HistoryDayListModel::sessionAt(const QModelIndex& index) const {
    return cardOf(index).group.entries[index.row()];
}

QModelIndex HistoryDayListModel::indexOfDay(int day) const {
    return createIndex(day, 0, topLevel);
}

QModelIndex HistoryDayListModel::indexOfCard(int card) const {
    const Card& found = m_contents.cards[card];
    // The id is that of the card's day, not of the card, since an index stores its parent.
    return createIndex(found.row, 0, found.day < 0 ? topLevel : quintptr(found.day) + 1);
}

QString HistoryDayListModel::keyOf(const QModelIndex& index) const {
    switch (kindOf(index)) {
    case Kind::day:
        // Format 'f' with no decimals writes the number out in full, without an exponent.
        return QStringLiteral("day:") + QString::number(dayAt(index).day, 'f', 0);
    case Kind::card:
        return QStringLiteral("card:") + cardAt(index).id;
    case Kind::session:
        // The card's id is part of the key, so equal session ids under two cards would still give
        // two keys.
        return QStringLiteral("session:") + cardOf(index).id + QLatin1Char('/') +
               sessionAt(index).id;
    }
    return {};
}

QModelIndex HistoryDayListModel::index(int row, int column, const QModelIndex& parent) const {
    // Also turns away children of a session, whose rowCount() is 0, so the code below meets only
    // days and cards as parents.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, topLevel);
    if (kindOf(parent) == Kind::day)
        return createIndex(row, 0, quintptr(parent.row()) + 1);
    const Card& card = cardAt(parent);
    // Turns the card's row back into its number in the flat list. With 3 days, row 2 under a day
    // whose firstCard is 4 is card 6, node 3 + 6 = 9, and its sessions carry id 10.
    const int number = card.day < 0 ? card.row : m_contents.days[card.day].firstCard + card.row;
    return createIndex(row, 0, quintptr(cardNode(number)) + 1);
}

QModelIndex HistoryDayListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == topLevel)
        return {};
    const int node = int(child.internalId() - 1);
    // Undoes the numbering of index(): with 3 days, id 10 is node 9, which is not below 3, so the
    // parent is card 9 - 3 = 6.
    if (node < m_contents.days.size())
        return indexOfDay(node);
    return indexOfCard(node - int(m_contents.days.size()));
}

int HistoryDayListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_contents.days.isEmpty() ? m_contents.cards.size() : m_contents.days.size());
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0)
        return 0;
    switch (kindOf(parent)) {
    case Kind::day:
        return dayAt(parent).cardCount;
    case Kind::card:
        return int(cardAt(parent).group.entries.size());
    case Kind::session:
        break;
    }
    return 0;
}

int HistoryDayListModel::columnCount(const QModelIndex&) const {
    return 1;
}

Qt::ItemFlags HistoryDayListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Lets a view know that a session can't be expanded without asking for its rows.
    if (kindOf(index) == Kind::session)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant HistoryDayListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole &&
        role != Qt::AccessibleDescriptionRole)
        return {};
    const bool name = role == Qt::DisplayRole || role == Qt::AccessibleTextRole;
    switch (kindOf(index)) {
    case Kind::day: {
        const Day& day = dayAt(index);
        if (name)
            return day.look.date;
        // The name roles have returned by now. Only days have a description; cards and sessions
        // answer that role with an empty value.
        if (role == Qt::AccessibleDescriptionRole)
            return DayHeader::foldHelp(day.look.isFolded);
        return {};
    }
    case Kind::card:
        // The spoken name differs from the shown one by the badge's label at its front.
        return name ? QVariant(cardName(cardAt(index), role == Qt::AccessibleTextRole))
                    : QVariant();
    case Kind::session:
        return name ? QVariant(sessionName(sessionAt(index), m_contents.now)) : QVariant();
    }
    return {};
}

} // namespace vok
