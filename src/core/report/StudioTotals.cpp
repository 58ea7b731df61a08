// The views of a studio snapshot: periods, search, chart buckets and breakdowns.

#include "report/StudioHours.h"

#include "support/TextFolding.h"

#include <QHash>
#include <QSet>
#include <QStringMatcher>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vok {

namespace {

// One string for the life of the program, so its storage stays put for a FieldTextIds that
// remembers texts by address.
const QString& internalWord() {
    static const QString word = QStringLiteral("internal");
    return word;
}

// Folds each distinct text once.
class FoldMemo {
public:
    // The result refers into the hash, so use it before the next call: an insertion can move the
    // entries.
    const QString& fold(const QString& text) {
        auto found = m_folded.constFind(text);
        if (found == m_folded.constEnd())
            found = m_folded.insert(text, vok::fold(text));
        return *found;
    }

private:
    QHash<QString, QString> m_folded;
};

// Numbers distinct texts. A snapshot's repeated values share their storage, so a lookup by
// storage (a small direct-mapped cache, then a table) usually answers without reading the
// characters; the text decides otherwise.
class FieldTextIds {
public:
    // The cache starts with entries of size -1, which no text has, so an unused entry can't pass
    // for a hit, not even for an empty text.
    FieldTextIds()
        : m_cache(cacheSize) {}

    // Tries the address and length in the cache, then in the storage table, and only then hashes
    // the characters. The text's storage must stay alive and unchanged as long as this object is
    // used: if it were freed and its address reused for another text of the same length, that text
    // would get the old number. Ids run 0, 1, 2 in the order texts are first met, which lets
    // callers spot a new text by comparing its id with the size of their own table.
    int operator()(const QString& text) {
        const Storage storage{text.constData(), text.size()};
        // The mask works as a remainder because cacheSize is a power of two. Texts that land on
        // the same entry replace one another there, which costs a table lookup but can't give a
        // wrong id, since the whole storage is compared.
        Cached& cached = m_cache[(quintptr(storage.data) >> 3) & (cacheSize - 1)];
        if (cached.storage == storage)
            return cached.id;
        int id;
        if (const auto known = m_byStorage.constFind(storage); known != m_byStorage.constEnd()) {
            id = *known;
        } else {
            id = byText(text);
            // Equal texts in different storage each get an entry here with the same id, so the
            // characters of one storage are looked up once.
            m_byStorage.insert(storage, id);
        }
        cached = Cached{storage, id};
        return id;
    }
    // For texts whose storage does not outlive the call.
    int byText(const QString& text) {
        auto found = m_byText.constFind(text);
        if (found == m_byText.constEnd()) {
            found = m_byText.insert(text, int(m_texts.size()));
            m_texts << text;
        }
        return *found;
    }
    // The reference lasts until a new text is numbered, as the list may then move.
    const QString& text(int id) const { return m_texts[id]; }
    const QStringList& texts() const { return m_texts; }
    int size() const { return int(m_texts.size()); }

private:
    static constexpr size_t cacheSize = 1024;

    struct Storage {
        const QChar* data = nullptr;
        qsizetype size = -1;
        bool operator==(const Storage&) const = default;
    };
    struct Cached {
        Storage storage;
        int id = -1;
    };
    // Hashes the address and length, not the characters, in line with the equality of Storage.
    friend size_t qHash(const Storage& storage, size_t seed) noexcept {
        return qHashMulti(seed, quintptr(storage.data), storage.size);
    }

    std::vector<Cached> m_cache;
    QHash<Storage, int> m_byStorage;
    QHash<QString, int> m_byText;
    QStringList m_texts;
};

using Record = StudioHours::Record;
using Total = StudioHours::Total;

// Each record's project as a number, equal exactly when the project keys are equal.
std::vector<int> projectIds(const QList<Record>& records) {
    // Three ranges that can't meet: 0 for internal, odd numbers for project numbers, even numbers
    // from 2 for names. Two project numbers and two names, in order of appearance, become 1, 3 and
    // 2, 4.
    FieldTextIds numbers;
    FieldTextIds names; // the project key without its leading bullet
    const QString internal = internalWord();
    std::vector<int> ids;
    ids.reserve(size_t(records.size()));
    for (const Record& record : records) {
        int id;
        if (record.isInternal) {
            // The internal flag outranks whatever number or name the record also carries.
            id = 0;
        } else if (record.projectNumber.isEmpty()) {
            // A nameless-number record has the key bullet plus name, so a project named exactly
            // "internal" has the same key as internal time and must share its 0.
            id = record.projectName == internal ? 0 : 2 + 2 * names(record.projectName);
        } else if (record.projectNumber.startsWith(u'\u2022')) {
            // A number written with the bullet can spell the same key as a name: "•Logo" as a
            // number equals the name "Logo" without one, so both are numbered through `names`.
            // `rest` is a temporary, hence byText; the call operator would remember an address
            // that is about to be freed.
            const QString rest = record.projectNumber.mid(1);
            id = rest == internal ? 0 : 2 + 2 * names.byText(rest);
        } else {
            id = 1 + 2 * numbers(record.projectNumber);
        }
        ids.push_back(id);
    }
    return ids;
}

// Groups under construction as three parallel lists: a group's number is its place in each of
// them. Members are row positions in the Rows being grouped, not places in the snapshot, and stay
// in row order.
struct Groups {
    QStringList keys;
    std::vector<std::vector<int>> members;
    std::vector<double> seconds;

    // Doesn't look for an existing key; the caller keeps its own map from key or number to group
    // and adds a group once.
    int add(const QString& key) {
        keys << key;
        members.emplace_back();
        seconds.push_back(0);
        return int(keys.size()) - 1;
    }
    void place(const Record& record, int index, int group) {
        members[size_t(group)].push_back(index);
        seconds[size_t(group)] += record.seconds;
    }
    size_t size() const { return members.size(); }
};

// "1 project", "3 projects": the distinct projects of each group.
class ProjectCounter {
public:
    // Keeps a reference to the rows, which must outlive the counter. The table covers the projects
    // of the whole underlying list, since a filtered Rows keeps that list's numbering.
    explicit ProjectCounter(const StudioHours::Rows& records)
        : m_records(records)
        , m_seenIn(size_t(records.projectLimit()), -1) {}

    // Marks each project with the last group that counted it, so the table needs no clearing
    // between groups. Members of projects 3, 3, 5 in group 0 give "2 projects"; project 3 in group
    // 1 then finds mark 0 and counts again. Each group must therefore come with its own number,
    // zero or above, and be asked for once.
    QString subtitle(const std::vector<int>& members, int group) {
        int count = 0;
        for (int member : members) {
            int& seen = m_seenIn[size_t(m_records.projectOf(member))];
            if (seen != group) {
                seen = group;
                ++count;
            }
        }
        return QString::number(count) +
               (count == 1 ? QStringLiteral(" project") : QStringLiteral(" projects"));
    }

private:
    const StudioHours::Rows& m_records;
    std::vector<int> m_seenIn;
};

// How many distinct numbers below `limit` the rows bear.
template <typename NumberOf>
qsizetype distinct(const StudioHours::Rows& records, int limit, NumberOf numberOf) {
    // The limit can exceed the answer: numbers may be unused, and filtered rows keep the numbering
    // of the full list. So the rows are walked rather than the limit returned. Each number must
    // lie in 0 to limit - 1; with no rows the result is 0.
    std::vector<char> seen(size_t(limit), 0);
    qsizetype count = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        char& known = seen[size_t(numberOf(i))];
        count += !known;
        known = 1;
    }
    return count;
}

// Stable, so groups with equal seconds and equally ranked titles keep the order in which they
// first appeared in the rows.
QList<Total> sorted(QList<Total> totals) {
    const StandardOrder order;
    std::stable_sort(totals.begin(), totals.end(), [&](const Total& a, const Total& b) {
        if (a.seconds != b.seconds)
            return a.seconds > b.seconds;
        return order.compare(a.title, b.title) < 0;
    });
    return totals;
}

// One spelling of a group's title: how many rows use it and the latest day it was seen on.
struct Tally {
    QString text;
    int count = 0;
    Instant latest = 0;
};

// The most frequent text, then the one seen on the latest day, then the first in standard
// order; the fallback when there is none.
QString winner(const std::vector<Tally>& tallies, const QString& otherwise) {
    // Each comparison is strict, so on a complete tie the earlier tally stays. With "Acme" on 3
    // rows and "ACME" on 3 rows, the one with the later day wins; with 4 against 3 the days don't
    // matter.
    const Tally* best = nullptr;
    for (const Tally& tally : tallies) {
        if (!best || tally.count > best->count ||
            (tally.count == best->count &&
             (tally.latest > best->latest ||
              (tally.latest == best->latest &&
               localizedStandardCompare(tally.text, best->text) < 0))))
            best = &tally;
    }
    return best ? best->text : otherwise;
}

// Totals of a text field folded into groups (client, task), titled by their commonest
// spelling. Internal time forms a group of its own when `internalKey` is given.
QList<Total> namedGroups(const StudioHours::Rows& records, QString Record::*field,
                         const QString& noneKey, const QString& noneTitle,
                         const std::optional<QString>& internalKey) {
    // Two levels of numbering keep text work to once per distinct text: a raw id leads to a group
    // through the folded key, and to a spelling through the trimmed text. "Acme" and "ACME" are
    // two raw ids and two spellings but one group; "Acme" and "Acme " share a spelling as well.
    FieldTextIds raw; // the field as written
    std::vector<int> groupOfRaw;
    std::vector<int> trimmedOfRaw;
    FieldTextIds trimmedTexts; // the field trimmed: the spellings
    QHash<QString, int> groupOfKey;
    FoldMemo memo;
    Groups groups;
    int internalGroup = -1;
    // Per row, the id of its trimmed spelling, or -1 for a blank field, which casts no vote for a
    // title.
    std::vector<int> spellingOf(size_t(records.size()), -1);

    for (int i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        const int rawId = raw(record.*field);
        // Raw ids are handed out without gaps, so an id equal to the table size is a new text.
        // Both tables grow here for internal rows too; skipping them would put later ids out of
        // step.
        if (size_t(rawId) == groupOfRaw.size()) {
            groupOfRaw.push_back(-1);
            const QString spelling = trimmed(raw.text(rawId));
            trimmedOfRaw.push_back(spelling.isEmpty() ? -1 : trimmedTexts.byText(spelling));
        }
        int group;
        if (internalKey && record.isInternal) {
            // The internal group is not entered in groupOfKey, so a client whose folded name
            // happens to equal that key still gets a group of its own.
            if (internalGroup < 0)
                internalGroup = groups.add(*internalKey);
            group = internalGroup;
        } else {
            // Made at the first record that falls in it, so a text met only on internal time
            // makes no empty group.
            int& known = groupOfRaw[size_t(rawId)];
            if (known < 0) {
                QString key = collapsedWhitespace(memo.fold(raw.text(rawId)));
                // Blank fields meet under the given key, which keeps them from forming a group
                // with an empty id.
                if (key.isEmpty())
                    key = noneKey;
                // Different raw texts can fold to one key, so the key is looked up before a group
                // is added.
                auto found = groupOfKey.constFind(key);
                if (found == groupOfKey.constEnd())
                    found = groupOfKey.insert(key, groups.add(key));
                known = *found;
            }
            group = known;
        }
        groups.place(record, i, group);
        spellingOf[size_t(i)] = trimmedOfRaw[size_t(rawId)];
    }

    ProjectCounter counter(records);
    // Per spelling: the group that last counted it and its place in that group's tallies.
    std::vector<int> stampOf(size_t(trimmedTexts.size()), -1);
    // Valid only while the stamp equals the current group, which spares clearing both tables for
    // each group.
    std::vector<int> slotOf(size_t(trimmedTexts.size()), -1);
    QList<Total> totals;
    totals.reserve(qsizetype(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<int>& members = groups.members[g];
        Total total;
        total.id = groups.keys[qsizetype(g)];
        if (total.id == noneKey) {
            total.title = noneTitle;
        } else {
            std::vector<Tally> tallies;
            for (int member : members) {
                const int spelling = spellingOf[size_t(member)];
                if (spelling < 0)
                    continue;
                // The first row of this group with this spelling opens its tally. For a later
                // group the old stamp differs, so the spelling starts again from zero there.
                if (stampOf[size_t(spelling)] != int(g)) {
                    stampOf[size_t(spelling)] = int(g);
                    slotOf[size_t(spelling)] = int(tallies.size());
                    // The latest day starts as this row's own, so the comparison below never
                    // involves a default date.
                    tallies.push_back(Tally{trimmedTexts.text(spelling), 0, records[member].day});
                }
                // Taken after the push, which may move the tallies.
                Tally& tally = tallies[size_t(slotOf[size_t(spelling)])];
                ++tally.count;
                tally.latest = std::max(tally.latest, records[member].day);
            }
            total.title = winner(tallies, noneTitle);
        }
        total.subtitle = counter.subtitle(members, int(g));
        total.seconds = groups.seconds[g];
        total.count = qint64(members.size());
        totals << total;
    }
    return sorted(std::move(totals));
}

} // namespace

// The folded text of every searched field, each distinct text folded once, and for every
// record the texts its fields hold. A keystroke tests each distinct text once.
struct StudioHours::Snapshot::SearchIndex {
    // Must equal the number of entries build() pushes per record, as the search steps through
    // `fields` by this width.
    static constexpr size_t fieldsPerRecord = 7;

    std::mutex mutex;
    // Held so that an edit of the snapshot's records detaches them and the keys are made anew.
    QList<Record> keyed;
    // Handed out as shared and constant, so Rows made earlier keep their keys when this pointer is
    // replaced.
    std::shared_ptr<const Rows::Keys> keys;
    // Address and length of the list the texts below were taken from; a search compares them with
    // the snapshot's list to decide whether to build again.
    const Record* builtFrom = nullptr;
    qsizetype builtSize = -1;
    // The distinct folded texts; the numbers in `fields` are places in this list.
    QStringList folded;
    std::vector<int> fields; // fieldsPerRecord per record: text numbers, -1 for none

    // Needs the mutex held by the caller, because it rewrites `folded` and `fields` in place. The
    // keys are not touched; they have their own check in keys().
    void build(const QList<Record>& records) {
        FieldTextIds raw;
        folded.clear();
        fields.clear();
        fields.reserve(size_t(records.size()) * fieldsPerRecord);
        QHash<QString, int> byFolded;
        std::vector<int> foldedOfRaw;
        // Goes from a text to its raw id, then to the number of its folded form. Spellings that
        // differ in case or accents, such as "Café" and "CAFE", end at one folded entry and are
        // tested once per search. An empty field gives -1 and can't match.
        const auto textNumber = [&](const QString& text) {
            if (text.isEmpty())
                return -1;
            const int id = raw(text);
            if (size_t(id) == foldedOfRaw.size()) {
                const QString folding = fold(text);
                auto found = byFolded.constFind(folding);
                if (found == byFolded.constEnd()) {
                    found = byFolded.insert(folding, int(folded.size()));
                    folded << folding;
                }
                foldedOfRaw.push_back(*found);
            }
            return foldedOfRaw[size_t(id)];
        };
        for (const Record& record : records) {
            fields.push_back(textNumber(record.projectNumber));
            fields.push_back(textNumber(record.clientName));
            fields.push_back(textNumber(record.projectName));
            fields.push_back(textNumber(record.person));
            fields.push_back(textNumber(record.note));
            fields.push_back(textNumber(record.computer));
            // Gives internal rows a searchable word that none of their own fields need contain.
            // Others still take up the position with -1, to keep the width fixed.
            fields.push_back(record.isInternal ? textNumber(internalWord()) : -1);
        }
        builtFrom = records.constData();
        builtSize = records.size();
    }
};

// Made up front rather than at first use, so copies of the snapshot share one index and whatever
// one of them builds.
StudioHours::Snapshot::Snapshot()
    : m_index(std::make_shared<SearchIndex>()) {}

// Returns the keys of the present list, remaking them if the list's storage or length has changed.
// It locks the index mutex itself, so a caller must not already hold it.
std::shared_ptr<const StudioHours::Rows::Keys> StudioHours::Snapshot::keys() const {
    const std::lock_guard lock(m_index->mutex);
    if (!m_index->keys || m_index->keyed.constData() != records.constData() ||
        m_index->keyed.size() != records.size()) {
        m_index->keys = Rows::keysOf(records);
        m_index->keyed = records;
    }
    return m_index->keys;
}

// Written out to leave m_index aside: a defaulted comparison would compare its pointer and find
// two separately read snapshots with the same content unequal.
bool StudioHours::Snapshot::operator==(const Snapshot& other) const {
    return records == other.records && people == other.people && unreadable == other.unreadable &&
           uncountedRows == other.uncountedRows && readAt == other.readAt;
}

double StudioHours::Snapshot::totalSeconds() const {
    double seconds = 0;
    for (const Record& record : records)
        seconds += record.seconds;
    return seconds;
}

// m_records shares the caller's storage and the rows point into it. If the caller later changes
// its list, that list detaches and the rows keep the old records. Copies of a Rows share the same
// storage, so their pointers hold too.
StudioHours::Rows::Rows(const QList<Record>& records)
    : m_records(records)
    , m_keys(keysOf(records)) {
    m_rows.reserve(size_t(records.size()));
    // Read only: a detached copy would leave the rows pointing into storage of their own.
    for (const Record& record : std::as_const(m_records))
        m_rows.push_back(&record);
}

// The keys are worked out for the whole list, not just the chosen places, because personOf() and
// projectOf() look them up by a record's place in that list.
StudioHours::Rows::Rows(const QList<Record>& records, const std::vector<qsizetype>& places)
    : Rows(records, places, keysOf(records)) {}

// The keys must come from this very list, in the same order. Places are not checked: each must lie
// within the list, and rows appear in the order the places are given.
StudioHours::Rows::Rows(const QList<Record>& records, const std::vector<qsizetype>& places,
                        std::shared_ptr<const Keys> keys)
    : m_records(records)
    , m_keys(std::move(keys)) {
    m_rows.reserve(places.size());
    const Record* first = m_records.constData();
    for (const qsizetype place : places)
        m_rows.push_back(first + place);
}

// People are told apart by exact text, so "Ann" and "ann" are two. Both number lists have one
// entry per record, and a person number is a place in `people`.
std::shared_ptr<const StudioHours::Rows::Keys>
StudioHours::Rows::keysOf(const QList<Record>& records) {
    auto keys = std::make_shared<Keys>();
    FieldTextIds people;
    keys->person.reserve(size_t(records.size()));
    for (const Record& record : records)
        keys->person.push_back(people(record.person));
    keys->people = people.texts();
    keys->project = projectIds(records);
    // One above the highest number, not a count of projects: a list with a single numbered project
    // has id 1 and limit 2. An empty list has no maximum to read, hence the 0.
    keys->projectLimit = keys->project.empty()
                             ? 0
                             : *std::max_element(keys->project.begin(), keys->project.end()) + 1;
    return keys;
}

// Copies the records out, so the result no longer depends on the shared list.
QList<StudioHours::Record> StudioHours::Rows::toList() const {
    QList<Record> list;
    list.reserve(size());
    for (const Record* record : m_rows)
        list << *record;
    return list;
}

QList<StudioHours::Record> StudioHours::Snapshot::recordsIn(const TimesheetPeriod& period,
                                                            const Calendar& calendar) const {
    // An empty query filters by period alone and doesn't build the search texts.
    return rowsIn(period, QString(), calendar).toList();
}

QList<StudioHours::Record> StudioHours::Snapshot::recordsIn(const TimesheetPeriod& period,
                                                            const QString& query,
                                                            const Calendar& calendar) const {
    return rowsIn(period, query, calendar).toList();
}

StudioHours::Rows StudioHours::Snapshot::rowsIn(const TimesheetPeriod& period, const QString& query,
                                                const Calendar& calendar) const {
    const Instant start = period.start;
    const Instant end = period.end(calendar);
    const QString trimmedQuery = trimmed(query);
    // A query of white space alone gives an empty needle and so returns the period's rows
    // unfiltered.
    const QString needle = trimmedQuery.isEmpty() ? QString() : fold(trimmedQuery);
    // Fetched before the lock below: keys() takes the same mutex, and locking it twice on one
    // thread would deadlock.
    std::shared_ptr<const Rows::Keys> keyed = keys();
    std::vector<qsizetype> places;
    if (needle.isEmpty()) {
        for (qsizetype i = 0; i < records.size(); ++i) {
            const Instant day = records[i].day;
            // Both ends of the period count as inside. Places are collected in ascending order,
            // which keeps the snapshot's order.
            if (day >= start && day <= end)
                places.push_back(i);
        }
        return Rows(records, places, std::move(keyed));
    }

    // Held through the scan, not just the build, because another copy of the snapshot shares this
    // index and could rebuild it meanwhile.
    const std::lock_guard lock(m_index->mutex);
    if (m_index->builtFrom != records.constData() || m_index->builtSize != records.size())
        m_index->build(records);
    // Plain substring matching suffices, as both sides are folded. The whole needle must lie
    // within one field: "acme logo" does not find client "Acme" with project "Logo".
    const QStringMatcher matcher(needle);
    std::vector<char> textMatches(size_t(m_index->folded.size()));
    for (qsizetype t = 0; t < m_index->folded.size(); ++t)
        textMatches[size_t(t)] = matcher.indexIn(m_index->folded[t]) >= 0;
    const int* fields = m_index->fields.data();
    // `fields` advances in the loop header, so a record skipped for its day still moves it on by
    // one record's width.
    for (qsizetype i = 0; i < records.size(); ++i, fields += SearchIndex::fieldsPerRecord) {
        const Instant day = records[i].day;
        if (day < start || day > end)
            continue;
        for (size_t f = 0; f < SearchIndex::fieldsPerRecord; ++f) {
            if (fields[f] >= 0 && textMatches[size_t(fields[f])]) {
                places.push_back(i);
                // One matching field is enough, and stopping here keeps a record from being listed
                // twice.
                break;
            }
        }
    }
    return Rows(records, places, std::move(keyed));
}

QStringList StudioHours::Snapshot::peopleWithNothing(const TimesheetPeriod& period,
                                                     const Calendar& calendar) const {
    const Instant start = period.start;
    const Instant end = period.end(calendar);
    // Names are compared exactly, and a record of zero seconds still counts as presence. The
    // result keeps the order of `people`.
    QSet<QString> present;
    for (const Record& record : records) {
        if (record.day >= start && record.day <= end)
            present.insert(record.person);
    }
    QStringList absent;
    for (const QString& person : people) {
        if (!present.contains(person))
            absent << person;
    }
    return absent;
}

QList<StudioHours::Bucket> StudioHours::Snapshot::buckets(const TimesheetPeriod& period,
                                                          const Rows& records,
                                                          const Calendar& calendar) {
    // A year is charted by month, other kinds of period by day; floor, step and sums all follow
    // this one choice.
    const bool byMonth = period.kind == TimesheetPeriod::Kind::year;
    const auto floor = [&](Instant t) {
        return byMonth ? calendar.startOfMonth(t) : calendar.startOfDay(t);
    };
    QHash<qint64, double> sums;
    // Whole milliseconds serve as hash keys, so lookups don't depend on two floating-point
    // instants being bit for bit equal: 86400.0 becomes 86400000.
    const auto slot = [](Instant t) { return qint64(std::llround(t * 1000)); };
    // Records fall on few distinct days, mostly in runs of one day: each day is floored once
    // and a run adds up before it is looked up.
    QHash<qint64, qint64> floored;
    // The run being added up; empty until the first record, so that the first call of addRun does
    // nothing.
    std::optional<Instant> runDay;
    double runSeconds = 0;
    const auto addRun = [&] {
        if (!runDay)
            return;
        const qint64 day = slot(*runDay);
        auto found = floored.constFind(day);
        if (found == floored.constEnd())
            found = floored.insert(day, slot(floor(*runDay)));
        sums[*found] += runSeconds;
    };
    for (const Record& record : records) {
        // Days 1, 1, 2 with 3600, 1800 and 900 seconds lead to two additions, 5400 and 900.
        // Unsorted records give the same sums, with more lookups.
        if (!runDay || record.day != *runDay) {
            addRun();
            runDay = record.day;
            runSeconds = 0;
        }
        runSeconds += record.seconds;
    }
    // The last run has no following day to close it, so it is added here.
    addRun();

    QList<Bucket> result;
    // The bucket that holds the period's end is the last one, included in the loop. Records
    // outside the period are summed as well but their days are not asked for, unless they share a
    // month or day with a bucket.
    const Instant last = floor(period.end(calendar));
    for (Instant day = floor(period.start); day <= last;) {
        // A day or month without records gets a bucket of 0, so the chart has no holes.
        result << Bucket{day, sums.value(slot(day), 0)};
        // Floored again, so a day that starts after a gap at midnight keeps its own start.
        const Instant next =
            floor(byMonth ? calendar.addingMonths(day, 1) : calendar.addingDays(day, 1));
        // Ends the loop if the calendar fails to move forward, which would otherwise repeat the
        // same bucket for ever.
        if (next <= day)
            break;
        day = next;
    }
    return result;
}

QList<StudioHours::Total> StudioHours::Snapshot::byPerson(const Rows& records) {
    // Sized for the people of the whole list; -1 marks a person with no row here, who gets no
    // total.
    std::vector<int> groupOfPerson(size_t(records.peopleLimit()), -1);
    Groups groups;
    for (int i = 0; i < records.size(); ++i) {
        const int person = records.personOf(i);
        int& group = groupOfPerson[size_t(person)];
        if (group < 0)
            group = groups.add(records.personName(person));
        groups.place(records[i], i, group);
    }
    ProjectCounter counter(records);
    QList<Total> totals;
    totals.reserve(qsizetype(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        const QString& key = groups.keys[qsizetype(g)];
        totals << Total{key, key, counter.subtitle(groups.members[g], int(g)), groups.seconds[g],
                        qint64(groups.members[g].size())};
    }
    return sorted(std::move(totals));
}

QList<StudioHours::Total> StudioHours::Snapshot::byClient(const Rows& records) {
    // Internal rows are gathered into one group whatever client they name.
    return namedGroups(records, &Record::clientName, QStringLiteral("\u2022no-client"),
                       QStringLiteral("No client"), QStringLiteral("Internal"));
}

QList<StudioHours::Total> StudioHours::Snapshot::byTask(const Rows& records) {
    // Without an internal key, internal rows are grouped by their task like the others.
    return namedGroups(records, &Record::task, QStringLiteral("\u2022no-task"),
                       QStringLiteral("No task"), std::nullopt);
}

QList<StudioHours::Total> StudioHours::Snapshot::byProject(const Rows& records) {
    std::vector<int> groupOfProject(size_t(records.projectLimit()), -1);
    Groups groups;
    for (int i = 0; i < records.size(); ++i) {
        int& group = groupOfProject[size_t(records.projectOf(i))];
        // The key text is built once per project; later rows find their group through the number
        // alone. This relies on projectIds() giving equal numbers exactly where projectKey() is
        // equal.
        if (group < 0)
            group = groups.add(records[i].projectKey());
        groups.place(records[i], i, group);
    }
    QList<Total> totals;
    totals.reserve(qsizetype(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        // A group is added only when a row is about to be placed in it, so front() exists. Number,
        // client and name are taken from this first row, not from the commonest spelling: "2041",
        // "Acme" and "Logo" give the title "2041" and the subtitle "Acme · Logo".
        const Record& first = records[groups.members[g].front()];
        Total total;
        total.id = groups.keys[qsizetype(g)];
        if (first.isInternal) {
            total.title = QStringLiteral("Internal");
            total.subtitle = QStringLiteral("Time that belongs to no project");
        } else {
            total.title =
                first.projectNumber.isEmpty() ? QStringLiteral("no number") : first.projectNumber;
            // Blank parts are left out before joining, so no stray separator appears; with both
            // blank the subtitle is empty.
            QStringList parts;
            if (!first.clientName.isEmpty())
                parts << first.clientName;
            if (!first.projectName.isEmpty())
                parts << first.projectName;
            total.subtitle = parts.join(QStringLiteral(" \u00B7 "));
        }
        total.seconds = groups.seconds[g];
        total.count = qint64(groups.members[g].size());
        totals << total;
    }
    return sorted(std::move(totals));
}

qsizetype StudioHours::Snapshot::peopleCount(const Rows& records) {
    return distinct(records, records.peopleLimit(),
                    [&](qsizetype i) { return records.personOf(i); });
}

qsizetype StudioHours::Snapshot::projectCount(const Rows& records) {
    return distinct(records, records.projectLimit(),
                    [&](qsizetype i) { return records.projectOf(i); });
}

// Differs from the grouped titles in taking one list as a single group. Forms are told apart after
// trimming but not folded, so "Acme" and "ACME" compete; blank fields are skipped, and `otherwise`
// is returned when nothing remains.
QString StudioHours::spelling(const QList<Record>& records, QString Record::*field,
                              const QString& otherwise) {
    // Holds places in `tallies` rather than pointers, as the vector moves its entries when it
    // grows.
    QHash<QString, int> slots;
    std::vector<Tally> tallies;
    for (const Record& record : records) {
        const QString text = trimmed(record.*field);
        if (text.isEmpty())
            continue;
        auto found = slots.constFind(text);
        if (found == slots.constEnd()) {
            found = slots.insert(text, int(tallies.size()));
            tallies.push_back(Tally{text, 0, record.day});
        }
        Tally& tally = tallies[size_t(*found)];
        ++tally.count;
        tally.latest = std::max(tally.latest, record.day);
    }
    return winner(tallies, otherwise);
}

} // namespace vok
