#include "report/StudioHours.h"

#include "export/EntryExporter.h"
#include "report/CSVReader.h"
#include "support/NumberText.h"
#include "support/TextFolding.h"
#include "sync/SharedFolderSync.h"
#include "sync/StudioFiles.h"
#include "sync/Timesheet.h"
#include "sync/TimesheetFolder.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <charconv>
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

// Code point order, as plain text comparison orders canonical forms: UTF-16 order with
// surrogates moved above the rest of the basic plane.
int codePointCompare(QStringView a, QStringView b) {
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = char16_t(x >= 0xE000 ? x - 0x800 : x + 0x2000);
            y = char16_t(y >= 0xE000 ? y - 0x800 : y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool plainLess(const QString& a, const QString& b) {
    return codePointCompare(canonicalForm(a), canonicalForm(b)) < 0;
}

// The whole text as a finite number with a point as decimal separator; absent otherwise.
std::optional<double> finiteNumber(QStringView text) {
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    char buffer[64];
    qsizetype length = 0;
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        buffer[length++] = char(c.unicode());
    }
    const char* begin = buffer;
    const char* end = buffer + length;
    if (*begin == '+' && length > 1 && begin[1] != '-')
        ++begin;
    double value = 0;
    const auto [next, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || next != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "yyyy-MM-dd" (month and day may have one digit) to 00:00 of that day in the zone.
std::optional<Instant> parseDay(QStringView text, const Calendar& calendar) {
    const QList<QStringView> parts = text.split(u'-');
    if (parts.size() != 3 || parts[0].size() != 4 || parts[1].isEmpty() || parts[1].size() > 2 ||
        parts[2].isEmpty() || parts[2].size() > 2)
        return std::nullopt;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        for (QChar c : parts[i]) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        numbers[i] = value;
    }
    const QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid() || numbers[0] == 0)
        return std::nullopt;
    return calendar.instant(date);
}

std::optional<qint64> decimalInteger(QStringView text) {
    QStringView digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QList<StudioHours::Record> recordsOf(const QString& text, const std::optional<QString>& person,
                                     const QString& folderName, const Calendar& dayCalendar) {
    QList<StudioHours::Record> records;
    const CSVReader::Table table = CSVReader::parse(text);
    if (table.rows.isEmpty())
        return records;
    const auto column = [&](const char* name) {
        return table.columns.indexOf(QLatin1String(name));
    };
    const qsizetype idColumn = column("id"), dateColumn = column("date"),
                    durationColumn = column("duration_seconds"), hoursColumn = column("hours"),
                    whoColumn = column("who"), numberColumn = column("project_number"),
                    clientColumn = column("client"), projectColumn = column("project_name"),
                    internalColumn = column("internal"), noteColumn = column("note"),
                    computerColumn = column("computer"), taskColumn = column("task");
    const auto cell = [](const QStringList& row, qsizetype index) -> QString {
        return index >= 0 && index < row.size() ? row.at(index) : QString();
    };

    QHash<QString, std::optional<Instant>> days;
    records.reserve(table.rows.size());
    for (const QStringList& row : table.rows) {
        StudioHours::Record record;
        record.id = cell(row, idColumn);
        if (record.id.isEmpty())
            continue;

        if (const auto seconds = finiteNumber(cell(row, durationColumn))) {
            record.seconds = *seconds;
        } else if (const auto hours = finiteNumber(cell(row, hoursColumn));
                   hours && std::isfinite(*hours * 3600)) {
            record.seconds = *hours * 3600;
        }

        const QString dateText = cell(row, dateColumn);
        auto known = days.constFind(dateText);
        if (known == days.constEnd())
            known = days.insert(dateText, parseDay(dateText, dayCalendar));
        if (!*known)
            continue;
        record.day = **known;

        if (person) {
            record.person = *person;
        } else {
            record.person = cell(row, whoColumn);
            if (record.person.isEmpty())
                record.person = folderName;
        }
        record.projectNumber = cell(row, numberColumn);
        record.clientName = cell(row, clientColumn);
        record.projectName = cell(row, projectColumn);
        record.isInternal = cell(row, internalColumn) == QLatin1String("yes");
        record.note = cell(row, noteColumn);
        record.computer = cell(row, computerColumn);
        record.task = cell(row, taskColumn);
        records.append(std::move(record));
    }
    return records;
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
};

void collectCSVFiles(const QString& folder, QList<SheetFile>& files) {
    const auto entries = StudioFiles::list(folder);
    if (!entries)
        return;
    for (const StudioFiles::Entry& entry : *entries) {
        const QString path = folder + u'/' + entry.name;
        if (entry.type == StudioFiles::Type::directory) {
            collectCSVFiles(path, files);
        } else if (entry.type == StudioFiles::Type::regular && !entry.name.startsWith(u'.')) {
            const qsizetype dot = entry.name.lastIndexOf(u'.');
            if (dot >= 0 && entry.name.mid(dot + 1).toLower() == QLatin1String("csv"))
                files.append(SheetFile{path, entry.name, std::nullopt, 0});
        }
    }
}

void sortByName(QList<SheetFile>& files) {
    std::stable_sort(files.begin(), files.end(), [](const SheetFile& a, const SheetFile& b) {
        return plainLess(a.name, b.name);
    });
}

QList<SheetFile> allCSVFiles(const QString& folder) {
    QList<SheetFile> files;
    collectCSVFiles(folder, files);
    sortByName(files);
    return files;
}

// The timesheets of one person folder that a read of the period opens.
QList<SheetFile> csvFiles(const QString& personFolder,
                          const std::optional<TimesheetPeriod>& covering,
                          const Calendar& calendar) {
    if (!covering)
        return allCSVFiles(personFolder);

    const Instant wantedStart = covering->start;
    const Instant wantedEnd = covering->end(calendar);
    const int firstYear = calendar.date(wantedStart).year();
    const int lastYear = calendar.date(wantedEnd).year();

    QList<SheetFile> candidates;
    for (const QString& name : subdirectories(personFolder)) {
        const QString folder = personFolder + u'/' + name;
        const std::optional<qint64> year = decimalInteger(name);
        if (!year) {
            candidates << allCSVFiles(folder);
            continue;
        }
        if (*year < firstYear - 1 || *year > lastYear + 1)
            continue;
        for (SheetFile file : allCSVFiles(folder)) {
            file.period = TimesheetPeriod::fromFileName(file.name, calendar);
            if (!file.period) {
                candidates << file;
                continue;
            }
            file.periodEnd = file.period->end(calendar);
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
    bool unreadable = false;
    Instant modified = kDistantPast;
    QList<StudioHours::Record> records;
};

struct PersonFolder {
    std::optional<QString> markerName;
    QString displayName;
};

struct Job {
    SheetFile file;
    qsizetype person = 0;
};

SheetRead readSheet(const Job& job, const PersonFolder& person, const Calendar& dayCalendar) {
    SheetRead result;
    const auto contents = StudioFiles::read(job.file.path, Timesheet::maximumFileSize);
    if (!contents) {
        result.unreadable = true;
        return result;
    }
    if (contents->modified)
        result.modified = *contents->modified;
    const auto text = StudioFiles::utf8Text(contents->bytes);
    if (!text) {
        result.unreadable = true;
        return result;
    }
    result.records = recordsOf(*text, person.markerName, person.displayName, dayCalendar);
    return result;
}

// Reads the sheets on a few threads; the results keep the jobs' order.
std::vector<SheetRead> readSheets(const QList<Job>& jobs, const QList<PersonFolder>& people,
                                  const QTimeZone& dayZone) {
    std::vector<SheetRead> results(size_t(jobs.size()));
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        const Calendar dayCalendar = Calendar::gregorian(dayZone);
        for (qsizetype i = next++; i < jobs.size(); i = next++)
            results[size_t(i)] = readSheet(jobs[i], people[jobs[i].person], dayCalendar);
    };
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype threads = std::min<qsizetype>({qsizetype(hardware), 4, jobs.size()});
    std::vector<std::thread> helpers;
    for (qsizetype i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return results;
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

    const QString hours = Timesheet::root(path);
    if (!StudioFiles::exists(hours))
        return snapshot;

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
        for (const SheetFile& file : csvFiles(folder, covering, calendar))
            jobs.append(Job{file, people.size()});
        people << person;
    }

    const std::vector<SheetRead> reads = readSheets(jobs, people, dayZone);

    // One record per session: the one from the most recently changed file, and on equal
    // times the one read last.
    struct Slot {
        StudioHours::Record record;
        Instant modified;
    };
    std::vector<Slot> slots;
    QHash<QString, size_t> index;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const SheetRead& read = reads[size_t(i)];
        if (read.unreadable) {
            snapshot.unreadable << jobs[i].file.name;
            continue;
        }
        for (const StudioHours::Record& record : read.records) {
            const auto found = index.constFind(record.id);
            if (found == index.constEnd()) {
                index.insert(record.id, slots.size());
                slots.push_back(Slot{record, read.modified});
            } else if (Slot& held = slots[*found]; !(held.modified > read.modified)) {
                held = Slot{record, read.modified};
            }
        }
    }

    const StandardOrder order;
    std::stable_sort(snapshot.people.begin(), snapshot.people.end(),
                     [&](const QString& a, const QString& b) { return order(a, b); });

    // Person names in plain order, ranked once.
    QStringList names;
    QHash<QString, int> rank;
    for (const Slot& slot : slots) {
        if (!rank.contains(slot.record.person)) {
            rank.insert(slot.record.person, 0);
            names << slot.record.person;
        }
    }
    std::sort(names.begin(), names.end(), plainLess);
    for (int i = 0; i < names.size(); ++i)
        rank[names[i]] = i;
    std::vector<std::pair<int, size_t>> ordered;
    ordered.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
        ordered.emplace_back(rank.value(slots[i].record.person), i);
    std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
        const Instant dayA = slots[a.second].record.day;
        const Instant dayB = slots[b.second].record.day;
        if (dayA != dayB)
            return dayA < dayB;
        return a.first < b.first;
    });
    snapshot.records.reserve(qsizetype(ordered.size()));
    for (const auto& [personRank, i] : ordered)
        snapshot.records.append(std::move(slots[i].record));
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
                     QStringLiteral("No studio folder chosen yet. Set one in Settings, Studio."));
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
    return recordsOf(text, person, folderName, Calendar::gregorian(zone));
}

QString StudioHours::csv(const QList<Record>& records, const QTimeZone& zone) {
    QList<const Record*> ordered;
    ordered.reserve(records.size());
    for (const Record& record : records)
        ordered << &record;
    QHash<QString, QString> canonical;
    const auto canonicalOf = [&](const QString& name) -> const QString& {
        auto found = canonical.find(name);
        if (found == canonical.end())
            found = canonical.insert(name, canonicalForm(name));
        return *found;
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Record* a, const Record* b) {
        if (a->day != b->day)
            return a->day < b->day;
        return codePointCompare(canonicalOf(a->person), canonicalOf(b->person)) < 0;
    });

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
    for (const Record* record : ordered) {
        hours += record->seconds / 3600.0;
        seconds += record->seconds;
        const QDateTime day =
            QDateTime::fromMSecsSinceEpoch(qint64(std::floor(record->day * 1000)), zone);
        appendLine(text, {record->id, day.date().toString(u"yyyy-MM-dd"),
                          fixed2(record->seconds / 3600.0),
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
