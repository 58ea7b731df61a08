#include "report/StudioHours.h"

#include "export/EntryExporter.h"
#include "model/SessionRow.h"
#include "support/Iso8601.h"
#include "support/NumberText.h"
#include "support/Parallel.h"
#include "support/TextFolding.h"
#include "sync/SharedFolderSync.h"
#include "sync/SheetReading.h"
#include "sync/StudioFiles.h"
#include "sync/Timesheet.h"
#include "sync/TimesheetFolder.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <thread>

namespace vok {

namespace {

// A week or a month spans at most this long; a longer period is a year.
constexpr double maximumShortPeriod = 3'888'000;

// The zone rows' days are read in when the caller names none: the system's, as it was when
// first needed, so every read of a process agrees.
const QTimeZone& processDayZone() {
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

bool plainLess(const QString& a, const QString& b) {
    return compareCodePoints(canonicalForm(a), canonicalForm(b)) < 0;
}

// Values that repeat from row to row share one copy, which keeps a large snapshot small and
// its totals quick. Keys view the stored copies, so a lookup allocates nothing.
class Interner {
public:
    QString operator()(QStringView text) {
        if (text.isEmpty())
            return QString();
        auto found = m_texts.constFind(text);
        if (found == m_texts.constEnd()) {
            const QString copy = text.toString();
            found = m_texts.insert(QStringView(copy), copy);
        }
        return *found;
    }

private:
    QHash<QStringView, QString> m_texts;
};

// The day in the calendar's zone on which a row's session started, where its start reads.
std::optional<QDate> dayOfStart(QStringView startedAt, const Calendar& dayCalendar) {
    const std::optional<Instant> start = parseIso8601(startedAt);
    if (!start || !std::isfinite(*start) || std::fabs(*start) > 1e12)
        return std::nullopt;
    const QDate day = dayCalendar.date(*start);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

StudioHours::SheetRecords recordsOf(const QString& text,
                                    const std::optional<SheetReading::Period>& period,
                                    const std::optional<QString>& person, const QString& folderName,
                                    const Calendar& dayCalendar, Interner& intern) {
    static const auto column = [](const char* name) {
        return SessionRow::columns().indexOf(QLatin1String(name));
    };
    static const qsizetype whoColumn = column("who"), numberColumn = column("project_number"),
                           clientColumn = column("client"), projectColumn = column("project_name"),
                           internalColumn = column("internal"), noteColumn = column("note"),
                           computerColumn = column("computer"), taskColumn = column("task");
    StudioHours::SheetRecords result;
    // Each distinct day is placed in the zone once per file.
    QHash<QDate, Instant> days;
    // Rows are taken as they are read: a sheet's cells are never copied, only what is kept.
    // What the rows that can't be counted tell of their day, by number.
    static const qsizetype startColumn = column("started_at_utc");
    QHash<qsizetype, StudioHours::UncountedRow> uncountedSessions;
    const auto take = [&](const SheetReading::RowView& row) {
        if (!row.readable) {
            StudioHours::UncountedRow uncounted{.number = row.number, .day = row.day};
            if (!row.day)
                uncounted.startDay = dayOfStart(row.cells[size_t(startColumn)], dayCalendar);
            uncountedSessions.insert(row.number, uncounted);
            return;
        }
        auto known = days.constFind(*row.day);
        if (known == days.constEnd())
            known = days.insert(*row.day, dayCalendar.instant(*row.day));
        const auto cell = [&](qsizetype column) { return row.cells[size_t(column)]; };
        StudioHours::Record record;
        record.id = row.id().toString();
        record.day = *known;
        record.seconds = *row.seconds;
        if (person) {
            record.person = *person;
        } else {
            record.person = intern(cell(whoColumn));
            if (record.person.isEmpty())
                record.person = folderName;
        }
        record.projectNumber = intern(cell(numberColumn));
        record.clientName = intern(cell(clientColumn));
        record.projectName = intern(cell(projectColumn));
        record.isInternal = cell(internalColumn) == u"yes";
        record.note = cell(noteColumn).toString();
        record.computer = intern(cell(computerColumn));
        record.task = intern(cell(taskColumn));
        result.records.append(std::move(record));
    };
    // A sheet's rows are rarely shorter than this, so the list is not moved as it grows.
    result.records.reserve(text.size() / 128);
    const std::optional<SheetReading> sheet =
        SheetReading::read(text, period, dayCalendar.timeZone, take);
    if (!sheet) {
        result.records.clear();
        result.unreadable = true;
        return result;
    }
    for (const qsizetype number : sheet->uncountedRows())
        result.uncountedRows << uncountedSessions.value(number, {.number = number});
    return result;
}

// The visible real folders directly inside a folder, by name.
QStringList subdirectories(const QString& folder) {
    QStringList names;
    if (const auto entries = StudioFiles::list(folder)) {
        for (const StudioFiles::Entry& entry : *entries) {
            if (entry.type == StudioFiles::Type::directory && !entry.name.startsWith(u'.'))
                names << entry.name;
        }
    }
    std::stable_sort(names.begin(), names.end(), plainLess);
    return names;
}

struct SheetFile {
    QString path;
    QString name;
    std::optional<TimesheetPeriod> period;
    Instant periodEnd = 0;
    // The name in canonical form, made once: files are sorted by it more than once.
    QString sortKey;
};

// A person folder holds years that hold kinds that hold sheets; far deeper trees are not read.
constexpr int kDeepestSheet = 32;

void collectCSVFiles(const QString& folder, QList<SheetFile>& files) {
    StudioFiles::walkCsvFiles(folder, kDeepestSheet, [&](const StudioFiles::CsvFile& file) {
        const QString name = file.entry.name();
        files.append(SheetFile{folder + u'/' + file.folder + name, name, std::nullopt, 0,
                               canonicalForm(name)});
    });
}

void sortByName(QList<SheetFile>& files) {
    std::stable_sort(files.begin(), files.end(), [](const SheetFile& a, const SheetFile& b) {
        return compareCodePoints(a.sortKey, b.sortKey) < 0;
    });
}

QList<SheetFile> allCSVFiles(const QString& folder) {
    QList<SheetFile> files;
    collectCSVFiles(folder, files);
    sortByName(files);
    return files;
}

// The timesheets of one person folder that a read of the period opens.
// The period of each timesheet name with its end; every person folder holds the same names.
class PeriodsOfNames {
public:
    explicit PeriodsOfNames(const Calendar& calendar)
        : m_calendar(calendar) {}

    const std::pair<std::optional<TimesheetPeriod>, Instant>& operator()(const QString& name) {
        auto found = m_known.constFind(name);
        if (found == m_known.constEnd()) {
            const auto period = TimesheetPeriod::fromFileName(name, m_calendar);
            found = m_known.insert(name, {period, period ? period->end(m_calendar) : 0});
        }
        return *found;
    }

private:
    const Calendar& m_calendar;
    QHash<QString, std::pair<std::optional<TimesheetPeriod>, Instant>> m_known;
};

QList<SheetFile> csvFiles(const QString& personFolder,
                          const std::optional<TimesheetPeriod>& covering, const Calendar& calendar,
                          PeriodsOfNames& periodOf) {
    if (!covering)
        return allCSVFiles(personFolder);

    const Instant wantedStart = covering->start;
    const Instant wantedEnd = covering->end(calendar);
    const int firstYear = calendar.date(wantedStart).year();
    const int lastYear = calendar.date(wantedEnd).year();

    QList<SheetFile> candidates;
    for (const QString& name : subdirectories(personFolder)) {
        const QString folder = personFolder + u'/' + name;
        const std::optional<long long> year = decimalInteger(name, true);
        if (!year) {
            candidates << allCSVFiles(folder);
            continue;
        }
        if (*year < firstYear - 1 || *year > lastYear + 1)
            continue;
        for (SheetFile file : allCSVFiles(folder)) {
            std::tie(file.period, file.periodEnd) = periodOf(file.name);
            if (!file.period) {
                candidates << file;
                continue;
            }
            if (file.period->start <= wantedEnd && file.periodEnd >= wantedStart)
                candidates << file;
        }
    }

    QList<SheetFile> files;
    if (wantedEnd - wantedStart <= maximumShortPeriod) {
        files = candidates;
    } else {
        // A year: the month sheets stand in for the week sheets they hold.
        QList<const SheetFile*> months;
        for (const SheetFile& file : candidates) {
            if (file.period && file.period->kind == TimesheetPeriod::Kind::month)
                months << &file;
        }
        for (const SheetFile& file : candidates) {
            if (file.period && file.period->kind == TimesheetPeriod::Kind::week) {
                const bool inMonth =
                    std::any_of(months.begin(), months.end(), [&](const SheetFile* month) {
                        return month->period->start <= file.period->start &&
                               month->periodEnd >= file.periodEnd;
                    });
                if (inMonth)
                    continue;
            }
            files << file;
        }
    }
    sortByName(files);
    return files;
}

struct SheetRead {
    Instant modified = kDistantPast;
    StudioHours::SheetRecords sheet;
};

struct PersonFolder {
    std::optional<QString> markerName;
    QString displayName;
};

struct Job {
    SheetFile file;
    qsizetype person = 0;
};

SheetRead readSheet(const Job& job, const PersonFolder& person, const Calendar& dayCalendar,
                    Interner& intern) {
    SheetRead result;
    const auto contents = StudioFiles::read(job.file.path, Timesheet::maximumFileSize);
    if (!contents) {
        result.sheet.unreadable = true;
        return result;
    }
    if (contents->modified)
        result.modified = *contents->modified;
    result.sheet =
        recordsOf(SheetReading::text(contents->bytes), SheetReading::Period::ofFile(job.file.name),
                  person.markerName, person.displayName, dayCalendar, intern);
    return result;
}

// Reads the sheets on a few threads; the results keep the jobs' order.
std::vector<SheetRead> readSheets(const QList<Job>& jobs, const QList<PersonFolder>& people,
                                  const QTimeZone& dayZone) {
    std::vector<SheetRead> results(size_t(jobs.size()));
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    Parallel::forEachPerThread(results.size(), std::min(hardware, 4u), [&] {
        // Each thread its own calendar and interner, so they need no lock.
        return
            [&, dayCalendar = Calendar::gregorian(dayZone), intern = Interner()](size_t i) mutable {
                const Job& job = jobs[qsizetype(i)];
                results[i] = readSheet(job, people[job.person], dayCalendar, intern);
            };
    });
    return results;
}

// Whether a row that could not be counted may hold hours of the period shown, and so is
// named with its figures: by the day the row proves; where it proves none, when its sheet is
// for a period that shares time with the one shown, or its session started on a day of it. A
// row of a file that names no period, and whose start can't be read, may hold any day's.
bool mayFallIn(const StudioHours::UncountedRow& row,
               const std::optional<TimesheetPeriod>& sheetPeriod, const TimesheetPeriod& shown,
               const Calendar& calendar, const Calendar& dayCalendar) {
    const Instant start = shown.start;
    const Instant end = shown.end(calendar);
    // As a record's day is placed: at the day's first moment.
    const auto dayIn = [&](QDate day) {
        const Instant at = dayCalendar.instant(day);
        return at >= start && at <= end;
    };
    if (row.day)
        return dayIn(*row.day);
    if (row.startDay && dayIn(*row.startDay))
        return true;
    if (sheetPeriod)
        return sheetPeriod->start <= end && sheetPeriod->end(calendar) >= start;
    return !row.startDay;
}

StudioHours::Snapshot readStudio(const std::optional<QString>& share,
                                 const std::optional<TimesheetPeriod>& covering,
                                 const Calendar& calendar, const QTimeZone& dayZone) {
    if (!share)
        throw StudioHours::ReadError::noFolderChosen();
    const QString path = *share;
    if (path.isEmpty() || !QFileInfo::exists(path))
        throw StudioHours::ReadError::unreachable(path);

    StudioHours::Snapshot snapshot;
    snapshot.readAt = Clock::now();

    // A link in place of the container or the hours folder is not followed: nothing is read.
    const QString hours = Timesheet::root(path);
    if (!StudioFiles::isDirectory(path + u'/' + SharedFolderSync::containerName) ||
        !StudioFiles::isDirectory(hours))
        return snapshot;

    PeriodsOfNames periodOf(calendar);
    QList<PersonFolder> people;
    QList<Job> jobs;
    for (const QString& name : subdirectories(hours)) {
        const QString folder = hours + u'/' + name;
        PersonFolder person;
        if (const auto marker = TimesheetFolder::Marker::of(folder)) {
            // Blanks and tabs only (not line breaks).
            const bool blank = std::all_of(marker->name.begin(), marker->name.end(), [](QChar c) {
                return c == u'\t' || c.category() == QChar::Separator_Space;
            });
            if (!blank)
                person.markerName = marker->name;
        }
        person.displayName = QString(name).replace(u'-', u' ');
        snapshot.people << person.markerName.value_or(person.displayName);
        for (const SheetFile& file : csvFiles(folder, covering, calendar, periodOf))
            jobs.append(Job{file, people.size()});
        people << person;
    }

    std::vector<SheetRead> reads = readSheets(jobs, people, dayZone);
    const Calendar dayCalendar = Calendar::gregorian(dayZone);

    // One record per session: the one from the most recently changed file, and on equal
    // times the one read last. Slots point into the sheets read until the records move out.
    struct Slot {
        Instant modified;
        quint32 sheet;
        quint32 row;
    };
    qsizetype rows = 0;
    for (const SheetRead& read : reads)
        rows += read.sheet.records.size();
    std::vector<Slot> slots;
    slots.reserve(size_t(rows));
    QHash<QStringView, quint32> index;
    index.reserve(rows);
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const SheetRead& read = reads[size_t(i)];
        if (read.sheet.unreadable) {
            snapshot.unreadable << jobs[i].file.name;
            continue;
        }
        const std::optional<TimesheetPeriod>& sheetPeriod = periodOf(jobs[i].file.name).first;
        for (const StudioHours::UncountedRow& row : read.sheet.uncountedRows)
            if (!covering || mayFallIn(row, sheetPeriod, *covering, calendar, dayCalendar))
                snapshot.uncountedRows
                    << jobs[i].file.name + QStringLiteral(" row ") + QString::number(row.number);
        const QList<StudioHours::Record>& records = read.sheet.records;
        for (qsizetype row = 0; row < records.size(); ++row) {
            const Slot slot{read.modified, quint32(i), quint32(row)};
            const auto found = index.constFind(records[row].id);
            if (found == index.constEnd()) {
                index.insert(records[row].id, quint32(slots.size()));
                slots.push_back(slot);
            } else if (Slot& held = slots[*found]; !(held.modified > read.modified)) {
                held = slot;
            }
        }
    }
    const auto recordOf = [&](const Slot& slot) -> StudioHours::Record& {
        return reads[slot.sheet].sheet.records[slot.row];
    };

    const StandardOrder order;
    std::stable_sort(snapshot.people.begin(), snapshot.people.end(),
                     [&](const QString& a, const QString& b) { return order(a, b); });

    // Person names in plain order, ranked once.
    QHash<QString, int> rank;
    for (const Slot& slot : slots)
        rank.insert(recordOf(slot).person, 0);
    QStringList names = rank.keys();
    std::sort(names.begin(), names.end(), plainLess);
    for (int i = 0; i < names.size(); ++i)
        rank[names[i]] = i;
    struct SortKey {
        Instant day;
        int rank;
        quint32 slot;
    };
    std::vector<SortKey> keys;
    keys.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        const StudioHours::Record& record = recordOf(slots[i]);
        keys.push_back(SortKey{record.day, rank.value(record.person), quint32(i)});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        return a.day < b.day || (a.day == b.day && a.rank < b.rank);
    });
    index.clear();
    snapshot.records.reserve(qsizetype(keys.size()));
    for (const SortKey& key : keys)
        snapshot.records.append(std::move(recordOf(slots[key.slot])));
    return snapshot;
}

QString foldedKey(QStringView text) {
    return collapsedWhitespace(fold(text));
}

} // namespace

StudioHours::ReadError::ReadError(Kind kind, QString path, const QString& description)
    : Error(description)
    , m_kind(kind)
    , m_path(std::move(path)) {}

StudioHours::ReadError StudioHours::ReadError::unreachable(const QString& path) {
    return ReadError(Kind::unreachable, path,
                     QStringLiteral("Cannot reach ") + path +
                         QStringLiteral(". Is the NAS mounted?"));
}

StudioHours::ReadError StudioHours::ReadError::noFolderChosen() {
    return ReadError(Kind::noFolderChosen, {},
                     QStringLiteral("No studio folder chosen yet. Set one in Setup, Studio."));
}

QString StudioHours::Record::projectKey() const {
    if (isInternal)
        return QStringLiteral("\u2022internal");
    if (!projectNumber.isEmpty())
        return projectNumber;
    return QStringLiteral("\u2022") + projectName;
}

QString StudioHours::Record::clientKey() const {
    if (isInternal)
        return QStringLiteral("Internal");
    const QString key = foldedKey(clientName);
    return key.isEmpty() ? QStringLiteral("\u2022no-client") : key;
}

QString StudioHours::Record::taskKey() const {
    const QString key = foldedKey(task);
    return key.isEmpty() ? QStringLiteral("\u2022no-task") : key;
}

StudioHours::Snapshot StudioHours::read(const std::optional<QString>& share,
                                        const std::optional<TimesheetPeriod>& covering) {
    return readStudio(share, covering, TimesheetPeriod::calendar(), processDayZone());
}

StudioHours::Snapshot StudioHours::read(const std::optional<QString>& share,
                                        const std::optional<TimesheetPeriod>& covering,
                                        const QTimeZone& zone) {
    return readStudio(share, covering, Calendar::iso8601(zone), zone);
}

QList<StudioHours::Record> StudioHours::records(const QString& text,
                                                const std::optional<QString>& person,
                                                const QString& folderName) {
    return records(text, person, folderName, processDayZone());
}

QList<StudioHours::Record> StudioHours::records(const QString& text,
                                                const std::optional<QString>& person,
                                                const QString& folderName, const QTimeZone& zone) {
    return readRecords(text, person, folderName, zone).records;
}

StudioHours::SheetRecords StudioHours::readRecords(const QString& text,
                                                   const std::optional<QString>& person,
                                                   const QString& folderName,
                                                   const QTimeZone& zone) {
    Interner intern;
    return recordsOf(text, std::nullopt, person, folderName, Calendar::gregorian(zone), intern);
}

QString StudioHours::uncountedText(const QStringList& files, const QStringList& rows) {
    if (files.isEmpty() && rows.isEmpty())
        return QString();
    QString text;
    if (!files.isEmpty())
        text += QString::number(files.size()) +
                (files.size() == 1 ? QStringLiteral(" file ") : QStringLiteral(" files ")) +
                QStringLiteral("could not be read: ") + files.join(QStringLiteral(", ")) +
                QStringLiteral(". ");
    if (!rows.isEmpty())
        text += QString::number(rows.size()) +
                (rows.size() == 1 ? QStringLiteral(" row ") : QStringLiteral(" rows ")) +
                QStringLiteral("could not be read: ") + rows.join(QStringLiteral(", ")) +
                QStringLiteral(". ");
    return text + QStringLiteral("Those hours are missing from these figures.");
}

std::vector<const StudioHours::Record*> StudioHours::inDayOrder(const Rows& records) {
    std::vector<const Record*> ordered;
    ordered.reserve(size_t(records.size()));
    for (const Record& record : records)
        ordered.push_back(&record);
    // Names repeat: each is brought to its canonical form once.
    QHash<QString, QString> canonical;
    const auto canonicalOf = [&](const QString& name) -> const QString& {
        auto found = canonical.find(name);
        if (found == canonical.end())
            found = canonical.insert(name, canonicalForm(name));
        return *found;
    };
    const auto less = [&](const Record* a, const Record* b) {
        if (a->day != b->day)
            return a->day < b->day;
        if (a->person == b->person)
            return false;
        return compareCodePoints(canonicalOf(a->person), canonicalOf(b->person)) < 0;
    };
    // A snapshot's records come in this order already; sorting is then one pass.
    if (!std::is_sorted(ordered.begin(), ordered.end(), less))
        std::stable_sort(ordered.begin(), ordered.end(), less);
    return ordered;
}

QString StudioHours::csv(const Rows& records, const QTimeZone& zone) {

    const auto appendLine = [](QString& text, const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += u',';
            text += EntryExporter::escape(EntryExporter::spreadsheetSafe(cells[i]));
        }
        text += u'\n';
    };

    QString text = QStringLiteral("id,date,hours,duration_seconds,project_number,client,"
                                  "project_name,internal,task,note,who,computer\n");
    double hours = 0;
    double seconds = 0;
    // Most records of a period share a few days: each day's text is made once.
    QHash<Instant, QString> days;
    for (const Record* record : inDayOrder(records)) {
        hours += record->seconds / 3600.0;
        seconds += record->seconds;
        auto day = days.find(record->day);
        if (day == days.end())
            day = days.insert(record->day, QDateTime::fromMSecsSinceEpoch(
                                               qint64(std::floor(record->day * 1000)), zone)
                                               .date()
                                               .toString(u"yyyy-MM-dd"));
        appendLine(text, {record->id, *day, fixed2(record->seconds / 3600.0),
                          QString::number(roundedToInt64(record->seconds).value_or(0)),
                          record->projectNumber, record->clientName, record->projectName,
                          record->isInternal ? QStringLiteral("yes") : QStringLiteral("no"),
                          record->task, record->note, record->person, record->computer});
    }
    QStringList total(12);
    total[1] = QStringLiteral("TOTAL");
    total[2] = fixed2(hours);
    total[3] = QString::number(roundedToInt64(seconds).value_or(0));
    appendLine(text, total);
    return text;
}

QString StudioHours::fileName(const TimesheetPeriod& period, const Calendar& calendar) {
    return QStringLiteral("vok-") + period.id(calendar) + QStringLiteral("-studio.csv");
}

} // namespace vok
