// The views of a studio snapshot: periods, search, chart buckets and breakdowns.

#include "report/StudioHours.h"

#include "support/TextFolding.h"

#include <QHash>
#include <QSet>
#include <QStringMatcher>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vok {

namespace {

const QString& internalWord() {
    static const QString word = QStringLiteral("internal");
    return word;
}

// The text without white space at its ends; shares the original when there is none.
QString trimmedFast(const QString& text) {
    if (text.isEmpty())
        return text;
    if (!isWhitespace(text.front().unicode()) && !isWhitespace(text.back().unicode()))
        return text;
    return trimmed(text);
}

// Folds each distinct text once.
class FoldMemo {
public:
    const QString& fold(const QString& text) {
        auto found = m_folded.constFind(text);
        if (found == m_folded.constEnd())
            found = m_folded.insert(text, vok::fold(text));
        return *found;
    }
    // A client name or task as a group key: folded, white space collapsed.
    const QString& key(const QString& text) {
        auto found = m_keys.constFind(text);
        if (found == m_keys.constEnd())
            found = m_keys.insert(text, collapsedWhitespace(vok::fold(text)));
        return *found;
    }

private:
    QHash<QString, QString> m_folded;
    QHash<QString, QString> m_keys;
};

struct Group {
    QString key;
    std::vector<int> members;
    double seconds = 0;
};

template <typename KeyOf>
std::vector<Group> gather(const QList<StudioHours::Record>& records, KeyOf keyOf) {
    QHash<QString, int> index;
    std::vector<Group> groups;
    for (int i = 0; i < records.size(); ++i) {
        const StudioHours::Record& record = records[i];
        const QString& key = keyOf(record);
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            found = index.insert(key, int(groups.size()));
            groups.push_back(Group{key, {}, 0});
        }
        Group& group = groups[size_t(*found)];
        group.members.push_back(i);
        group.seconds += record.seconds;
    }
    return groups;
}

// The number of distinct projects in each group, as "1 project" or "3 projects".
class ProjectCounter {
public:
    explicit ProjectCounter(const QList<StudioHours::Record>& records) {
        QHash<QString, int> ids;
        m_projectOf.reserve(size_t(records.size()));
        for (const StudioHours::Record& record : records) {
            const QString key = record.projectKey();
            auto found = ids.constFind(key);
            if (found == ids.constEnd())
                found = ids.insert(key, int(ids.size()));
            m_projectOf.push_back(*found);
        }
        m_seenIn.assign(size_t(ids.size()), -1);
    }

    QString subtitle(const Group& group, int groupNumber) {
        int count = 0;
        for (int member : group.members) {
            int& seen = m_seenIn[size_t(m_projectOf[size_t(member)])];
            if (seen != groupNumber) {
                seen = groupNumber;
                ++count;
            }
        }
        return QString::number(count) +
               (count == 1 ? QStringLiteral(" project") : QStringLiteral(" projects"));
    }

private:
    std::vector<int> m_projectOf;
    std::vector<int> m_seenIn;
};

QList<StudioHours::Total> sorted(QList<StudioHours::Total> totals) {
    const StandardOrder order;
    std::stable_sort(totals.begin(), totals.end(),
                     [&](const StudioHours::Total& a, const StudioHours::Total& b) {
                         if (a.seconds != b.seconds)
                             return a.seconds > b.seconds;
                         return order.compare(a.title, b.title) < 0;
                     });
    return totals;
}

QString spellingOfMembers(const QList<StudioHours::Record>& records,
                          const std::vector<int>& members, QString StudioHours::Record::*field,
                          const QString& otherwise) {
    struct Tally {
        int count = 0;
        Instant latest = 0;
    };
    QHash<QString, Tally> tallies;
    QStringList order;
    for (int member : members) {
        const StudioHours::Record& record = records[member];
        const QString text = trimmedFast(record.*field);
        if (text.isEmpty())
            continue;
        auto found = tallies.find(text);
        if (found == tallies.end()) {
            found = tallies.insert(text, Tally{0, record.day});
            order << text;
        }
        ++found->count;
        found->latest = std::max(found->latest, record.day);
    }
    if (order.isEmpty())
        return otherwise;
    QString best;
    Tally bestTally;
    bool first = true;
    for (const QString& text : order) {
        const Tally tally = tallies.value(text);
        const bool better =
            first || tally.count > bestTally.count ||
            (tally.count == bestTally.count &&
             (tally.latest > bestTally.latest ||
              (tally.latest == bestTally.latest && localizedStandardCompare(text, best) < 0)));
        if (better) {
            best = text;
            bestTally = tally;
            first = false;
        }
    }
    return best;
}

QList<StudioHours::Total> namedGroups(const QList<StudioHours::Record>& records,
                                      QString StudioHours::Record::*field, const QString& noneKey,
                                      const QString& noneTitle, bool internalApart) {
    FoldMemo memo;
    const QString internalKey = QStringLiteral("Internal");
    const auto keyOf = [&](const StudioHours::Record& record) -> const QString& {
        if (internalApart && record.isInternal)
            return internalKey;
        const QString& key = memo.key(record.*field);
        return key.isEmpty() ? noneKey : key;
    };
    const std::vector<Group> groups = gather(records, keyOf);
    ProjectCounter counter(records);
    QList<StudioHours::Total> totals;
    totals.reserve(qsizetype(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        StudioHours::Total total;
        total.id = group.key;
        total.title = group.key == noneKey
                          ? noneTitle
                          : spellingOfMembers(records, group.members, field, noneTitle);
        total.subtitle = counter.subtitle(group, int(g));
        total.seconds = group.seconds;
        total.count = qint64(group.members.size());
        totals << total;
    }
    return sorted(std::move(totals));
}

} // namespace

struct StudioHours::Snapshot::SearchIndex {
    std::mutex mutex;
    const Record* builtFrom = nullptr;
    qsizetype builtSize = -1;
    // Every record's folded fields, each followed by U+0000 so no match spans two fields.
    QString text;
    std::vector<qsizetype> starts;

    void build(const QList<Record>& records) {
        FoldMemo memo;
        text.clear();
        starts.clear();
        starts.reserve(size_t(records.size()) + 1);
        for (const Record& record : records) {
            starts.push_back(text.size());
            for (const QString* field :
                 {&record.projectNumber, &record.clientName, &record.projectName, &record.person,
                  &record.note, &record.computer}) {
                if (field->isEmpty())
                    continue;
                text += memo.fold(*field);
                text += QChar(0);
            }
            if (record.isInternal) {
                text += internalWord();
                text += QChar(0);
            }
        }
        starts.push_back(text.size());
        builtFrom = records.constData();
        builtSize = records.size();
    }
};

StudioHours::Snapshot::Snapshot()
    : m_index(std::make_shared<SearchIndex>()) {}

bool StudioHours::Snapshot::operator==(const Snapshot& other) const {
    return records == other.records && people == other.people && unreadable == other.unreadable &&
           readAt == other.readAt;
}

double StudioHours::Snapshot::totalSeconds() const {
    double seconds = 0;
    for (const Record& record : records)
        seconds += record.seconds;
    return seconds;
}

QList<StudioHours::Record> StudioHours::Snapshot::recordsIn(const TimesheetPeriod& period,
                                                            const Calendar& calendar) const {
    const Instant start = period.start;
    const Instant end = period.end(calendar);
    QList<Record> result;
    for (const Record& record : records) {
        if (record.day >= start && record.day <= end)
            result << record;
    }
    return result;
}

QList<StudioHours::Record> StudioHours::Snapshot::recordsIn(const TimesheetPeriod& period,
                                                            const QString& query,
                                                            const Calendar& calendar) const {
    const QString trimmedQuery = trimmed(query);
    if (trimmedQuery.isEmpty())
        return recordsIn(period, calendar);
    const QString needle = fold(trimmedQuery);
    if (needle.isEmpty())
        return recordsIn(period, calendar);

    const Instant start = period.start;
    const Instant end = period.end(calendar);
    std::vector<bool> matched(size_t(records.size()), false);
    if (needle.contains(QChar(0))) {
        // Cannot happen with typed text; searched field by field without the index.
        for (qsizetype i = 0; i < records.size(); ++i) {
            const Record& r = records[i];
            for (const QString* field : {&r.projectNumber, &r.clientName, &r.projectName, &r.person,
                                         &r.note, &r.computer}) {
                if (!field->isEmpty() && fold(*field).contains(needle))
                    matched[size_t(i)] = true;
            }
            if (r.isInternal && internalWord().contains(needle))
                matched[size_t(i)] = true;
        }
    } else {
        const std::lock_guard lock(m_index->mutex);
        if (m_index->builtFrom != records.constData() || m_index->builtSize != records.size())
            m_index->build(records);
        const QStringMatcher matcher(needle);
        const QString& text = m_index->text;
        const std::vector<qsizetype>& starts = m_index->starts;
        qsizetype position = 0;
        while ((position = matcher.indexIn(text, position)) >= 0) {
            const auto next = std::upper_bound(starts.begin(), starts.end(), position);
            const size_t record = size_t(next - starts.begin()) - 1;
            matched[record] = true;
            position = next == starts.end() ? text.size() : *next;
        }
    }

    QList<Record> result;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        if (matched[size_t(i)] && record.day >= start && record.day <= end)
            result << record;
    }
    return result;
}

QStringList StudioHours::Snapshot::peopleWithNothing(const TimesheetPeriod& period,
                                                     const Calendar& calendar) const {
    QSet<QString> present;
    for (const Record& record : recordsIn(period, calendar))
        present.insert(record.person);
    QStringList absent;
    for (const QString& person : people) {
        if (!present.contains(person))
            absent << person;
    }
    return absent;
}

QList<StudioHours::Bucket> StudioHours::Snapshot::buckets(const TimesheetPeriod& period,
                                                          const QList<Record>& records,
                                                          const Calendar& calendar) {
    const bool byMonth = period.kind == TimesheetPeriod::Kind::year;
    const auto floor = [&](Instant t) {
        return byMonth ? calendar.startOfMonth(t) : calendar.startOfDay(t);
    };
    QHash<qint64, double> sums;
    const auto slot = [](Instant t) { return qint64(std::llround(t * 1000)); };
    for (const Record& record : records)
        sums[slot(floor(record.day))] += record.seconds;

    QList<Bucket> result;
    const Instant last = floor(period.end(calendar));
    for (Instant day = floor(period.start); day <= last;) {
        result << Bucket{day, sums.value(slot(day), 0)};
        // Floored again, so a day that starts after a gap at midnight keeps its own start.
        const Instant next =
            floor(byMonth ? calendar.addingMonths(day, 1) : calendar.addingDays(day, 1));
        if (next <= day)
            break;
        day = next;
    }
    return result;
}

QList<StudioHours::Total> StudioHours::Snapshot::byPerson(const QList<Record>& records) {
    const std::vector<Group> groups =
        gather(records, [](const Record& record) -> const QString& { return record.person; });
    ProjectCounter counter(records);
    QList<Total> totals;
    totals.reserve(qsizetype(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        totals << Total{group.key, group.key, counter.subtitle(group, int(g)), group.seconds,
                        qint64(group.members.size())};
    }
    return sorted(std::move(totals));
}

QList<StudioHours::Total> StudioHours::Snapshot::byClient(const QList<Record>& records) {
    return namedGroups(records, &Record::clientName, QStringLiteral("\u2022no-client"),
                       QStringLiteral("No client"), true);
}

QList<StudioHours::Total> StudioHours::Snapshot::byTask(const QList<Record>& records) {
    return namedGroups(records, &Record::task, QStringLiteral("\u2022no-task"),
                       QStringLiteral("No task"), false);
}

QList<StudioHours::Total> StudioHours::Snapshot::byProject(const QList<Record>& records) {
    std::vector<QString> keys;
    keys.reserve(size_t(records.size()));
    for (const Record& record : records)
        keys.push_back(record.projectKey());
    int position = 0;
    const std::vector<Group> groups =
        gather(records, [&](const Record&) -> const QString& { return keys[size_t(position++)]; });
    QList<Total> totals;
    totals.reserve(qsizetype(groups.size()));
    for (const Group& group : groups) {
        const Record& first = records[group.members.front()];
        Total total;
        total.id = group.key;
        if (first.isInternal) {
            total.title = QStringLiteral("Internal");
            total.subtitle = QStringLiteral("Time that belongs to no project");
        } else {
            total.title =
                first.projectNumber.isEmpty() ? QStringLiteral("no number") : first.projectNumber;
            QStringList parts;
            if (!first.clientName.isEmpty())
                parts << first.clientName;
            if (!first.projectName.isEmpty())
                parts << first.projectName;
            total.subtitle = parts.join(QStringLiteral(" \u00B7 "));
        }
        total.seconds = group.seconds;
        total.count = qint64(group.members.size());
        totals << total;
    }
    return sorted(std::move(totals));
}

QString StudioHours::spelling(const QList<Record>& records, QString Record::*field,
                              const QString& otherwise) {
    std::vector<int> members(size_t(records.size()));
    for (int i = 0; i < records.size(); ++i)
        members[size_t(i)] = i;
    return spellingOfMembers(records, members, field, otherwise);
}

} // namespace vok
