/*
 * Serves found sessions to item views as a two-level tree, with project cards on top and their
 * sessions below. An index carries its card in the internal id, so parent() needs no lookup and no
 * node objects exist. setTotals is the one way in: it compares the new cards with the held ones
 * and either announces changed rows or resets the model. data() then sends each role to cardData
 * or entryData, which build their texts on request from m_totals and m_now.
 */
#include "app/views/search/SearchResultsModel.h"

#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Styles.h"
#include "app/views/search/SearchTexts.h"
#include "model/DurationText.h"

#include <utility>

namespace vok {

namespace {

// A session's children carry their card's row plus one; a card carries zero.
constexpr quintptr kCardId = 0;

// Internal time is read off the card's first session, so a card without sessions counts as not
// internal.
bool isInternalCard(const ProjectTotal& total) {
    return !total.entries.isEmpty() && total.entries.first().isInternal;
}

// A screen reader hears a row's parts in the order the row shows them.
QString spoken(QStringList parts) {
    // An empty QString() also equals a null one, so both kinds go. A session without a task is
    // then read as "day, note, duration", with no gap between commas.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

} // namespace

SearchResultsModel::SearchResultsModel(QObject* parent)
    : QAbstractItemModel(parent) {}

// Compares identities and their order, not contents: the same two cards swapped are a different
// shape. The size checks come first because the loops index both lists with one counter. m_ids
// runs parallel to m_totals, entry for entry.
bool SearchResultsModel::sameShape(const QList<ProjectTotal>& totals) const {
    if (totals.size() != m_totals.size())
        return false;
    for (qsizetype i = 0; i < totals.size(); ++i) {
        const QList<TimeEntry>& now = totals[i].entries;
        const QList<TimeEntry>& before = m_totals[i].entries;
        if (totals[i].id() != m_ids[i] || now.size() != before.size())
            return false;
        for (qsizetype r = 0; r < now.size(); ++r)
            if (now[r].id != before[r].id)
                return false;
    }
    return true;
}

// An empty model takes the reset path even when the new list is empty too.
void SearchResultsModel::setTotals(QList<ProjectTotal> totals, Instant now) {
    if (!m_totals.isEmpty() && sameShape(totals)) {
        // A running session's clock or a renamed project: the same rows, and only the rows
        // whose texts differ say so (a search run again mostly finds the same).
        std::swap(m_totals, totals);
        // Both instants are needed below: a running session can be the same entry in both lists
        // and still differ in duration, because it is measured against a later clock.
        const Instant before = std::exchange(m_now, now);
        for (int card = 0; card < m_totals.size(); ++card) {
            // After the swap `totals` holds the old cards and m_totals the new ones, so a view
            // that reads data() on dataChanged already gets the new texts.
            const ProjectTotal& was = totals[card];
            const ProjectTotal& is = m_totals[card];
            const QModelIndex header = index(card, 0);
            if (was.total != is.total || !(was.project == is.project))
                Q_EMIT dataChanged(header, header);
            // One signal covers the span from the first to the last changed session. If rows 1 and
            // 4 differ, rows 1 to 4 are announced, including the unchanged 2 and 3.
            int first = -1;
            int last = -1;
            for (int row = 0; row < is.entries.size(); ++row) {
                const TimeEntry& a = was.entries[row];
                const TimeEntry& b = is.entries[row];
                if (a.startedAt != b.startedAt || a.task != b.task || a.note != b.note ||
                    a.duration(before) != b.duration(now)) {
                    first = first < 0 ? row : first;
                    last = row;
                }
            }
            if (first >= 0)
                Q_EMIT dataChanged(index(first, 0, header), index(last, 0, header));
        }
        return;
    }
    // A reset makes views drop their indexes, so m_totals, m_now and m_ids all have to change
    // between the begin and end calls.
    beginResetModel();
    m_totals = std::move(totals);
    m_now = now;
    m_ids.clear();
    m_ids.reserve(m_totals.size());
    for (const ProjectTotal& total : m_totals)
        m_ids.append(total.id());
    endResetModel();
}

// A linear search over the ids; if an id occurred twice, the first card would be found.
QModelIndex SearchResultsModel::cardIndex(const QString& id) const {
    const qsizetype card = m_ids.indexOf(id);
    return card < 0 ? QModelIndex() : index(int(card), 0);
}

// Session 4 of card 2 gets row 4 and internal id 3, and parent() turns that 3 back into card row
// 2. Rows out of range and columns other than 0 give an invalid index.
QModelIndex SearchResultsModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_totals.size() ? createIndex(row, 0, kCardId) : QModelIndex();
    // Sessions have no children. This test also guards the lookup, since a session's row is not a
    // card's row.
    if (parent.internalId() != kCardId || row >= m_totals[parent.row()].entries.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex SearchResultsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kCardId)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kCardId);
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_totals.size());
    if (parent.internalId() != kCardId)
        return 0;
    return int(m_totals[parent.row()].entries.size());
}

int SearchResultsModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Sessions are marked as childless, so a view need not ask for their rows.
Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.internalId() == kCardId ? flags : flags | Qt::ItemNeverHasChildren;
}

QVariant SearchResultsModel::headerData(int, Qt::Orientation, int) const {
    // The view shows no header: an empty one says nothing to a screen reader either.
    return {};
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (index.internalId() == kCardId)
        return cardData(index.row(), role);
    return entryData(int(index.internalId() - 1), index.row(), role);
}

// `card` must be a valid row; data() takes it from an index this model made.
QVariant SearchResultsModel::cardData(int card, int role) const {
    const ProjectTotal& total = m_totals[card];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return SearchTexts::cardTitle(total);
    case Qt::AccessibleTextRole:
        return spoken({ProjectBadge::spokenLabelOf(total.project, isInternalCard(total)),
                       SearchTexts::cardTitle(total), SearchTexts::cardSubtitle(total),
                       coarseString(total.total)});
    case IdRole:
        return m_ids[card];
    case ProjectRole:
        return QVariant::fromValue(total.project);
    case InternalRole:
        return isInternalCard(total);
    case BadgeRole:
        return ProjectBadge::textOf(total.project, isInternalCard(total));
    case SubtitleRole:
        return SearchTexts::cardSubtitle(total);
    case DurationRole:
        return coarseString(total.total);
    default:
        return {};
    }
}

// Running sessions are measured at the stored m_now, not at the time of the call, so all rows show
// the same moment until the next setTotals.
QVariant SearchResultsModel::entryData(int card, int row, int role) const {
    const TimeEntry& entry = m_totals[card].entries[row];
    switch (role) {
    case Qt::DisplayRole:
    case DayRole:
        return SearchTexts::day(entry.startedAt);
    case Qt::AccessibleTextRole:
        return spoken({SearchTexts::day(entry.startedAt),
                       entry.task.isEmpty() ? QString() : TaskLabel::spokenLabelOf(entry.task),
                       noteLine(entry.note), coarseString(entry.duration(m_now))});
    case EntryRole:
        return QVariant::fromValue(entry);
    case TaskRole:
        return entry.task;
    case NoteRole:
        // The card's row has one line's room.
        return noteLine(entry.note);
    case DurationRole:
        return coarseString(entry.duration(m_now));
    default:
        return {};
    }
}

} // namespace vok
