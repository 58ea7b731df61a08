#pragma once

#include "support/Calendar.h"
#include "support/Error.h"
#include "support/Instant.h"
#include "sync/TimesheetPeriod.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace vok {

// Everyone's handed-in hours, read back from the timesheets in the studio folder, with the
// totals, chart buckets and CSV of the studio report.
struct StudioHours {
    // The two failures of reading; everything below the studio folder is read leniently.
    class ReadError : public Error {
    public:
        enum class Kind { unreachable, noFolderChosen };

        // "Cannot reach <path>. Is the NAS mounted?"
        static ReadError unreachable(const QString& path);
        // "No studio folder chosen yet. Set one in Setup, Studio."
        static ReadError noFolderChosen();

        Kind kind() const { return m_kind; }
        const QString& path() const { return m_path; }

    private:
        ReadError(Kind kind, QString path, const QString& description);
        Kind m_kind;
        QString m_path;
    };

    // One handed-in session, from one timesheet row.
    struct Record {
        QString id; // never empty
        QString person;
        Instant day = 0; // 00:00 of the session's day
        double seconds = 0;
        QString projectNumber;
        QString clientName;
        QString projectName;
        bool isInternal = false;
        QString note;
        QString computer;
        QString task;

        bool operator==(const Record&) const = default;

        double hours() const { return seconds / 3600.0; }
        // "•internal", the project number, or "•" and the project name.
        QString projectKey() const;
        // "Internal", or the client folded and its white space collapsed ("•no-client").
        QString clientKey() const;
        // The task folded and collapsed ("•no-task").
        QString taskKey() const;
    };

    // One row of a breakdown.
    struct Total {
        QString id;
        QString title;
        QString subtitle;
        double seconds = 0;
        qint64 count = 0;

        bool operator==(const Total&) const = default;
        double hours() const { return seconds / 3600.0; }
    };

    class Snapshot;

    // Some of a snapshot's records in order, by reference: the records stay shared with the
    // snapshot that holds them rather than copied, so a keystroke of a search copies none.
    class Rows {
    public:
        class const_iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = Record;
            using difference_type = std::ptrdiff_t;
            using pointer = const Record*;
            using reference = const Record&;

            const_iterator() = default;
            explicit const_iterator(std::vector<const Record*>::const_iterator at)
                : m_at(at) {}
            const Record& operator*() const { return **m_at; }
            const Record* operator->() const { return *m_at; }
            const_iterator& operator++() {
                ++m_at;
                return *this;
            }
            const_iterator operator++(int) { return const_iterator(m_at++); }
            difference_type operator-(const const_iterator& other) const {
                return m_at - other.m_at;
            }
            bool operator==(const const_iterator&) const = default;

        private:
            std::vector<const Record*>::const_iterator m_at;
        };

        // Each record's person and project as numbers, equal exactly when the names (the
        // project keys) are equal: worked out once per list, so a breakdown groups integers.
        struct Keys {
            std::vector<int> person;  // per record
            std::vector<int> project; // per record
            QStringList people;       // the name of each person number
            int projectLimit = 0;
        };

        Rows() = default;
        // All of them.
        Rows(const QList<Record>& records);
        Rows(std::initializer_list<Record> records)
            : Rows(QList<Record>(records)) {}
        // Those of `records` at the given places, which keep their order.
        Rows(const QList<Record>& records, const std::vector<qsizetype>& places);

        qsizetype size() const { return qsizetype(m_rows.size()); }
        bool isEmpty() const { return m_rows.empty(); }
        const Record& operator[](qsizetype i) const { return *m_rows[size_t(i)]; }
        const_iterator begin() const { return const_iterator(m_rows.begin()); }
        const_iterator end() const { return const_iterator(m_rows.end()); }
        QList<Record> toList() const;

        // The row's person, below peopleLimit(); its name is personName().
        int personOf(qsizetype i) const { return m_keys->person[size_t(placeOf(i))]; }
        // The row's project, below projectLimit().
        int projectOf(qsizetype i) const { return m_keys->project[size_t(placeOf(i))]; }
        const QString& personName(int person) const { return m_keys->people[person]; }
        int peopleLimit() const { return m_keys ? int(m_keys->people.size()) : 0; }
        int projectLimit() const { return m_keys ? m_keys->projectLimit : 0; }

    private:
        friend class Snapshot;
        Rows(const QList<Record>& records, const std::vector<qsizetype>& places,
             std::shared_ptr<const Keys> keys);
        static std::shared_ptr<const Keys> keysOf(const QList<Record>& records);
        qsizetype placeOf(qsizetype i) const { return m_rows[size_t(i)] - m_records.constData(); }

        QList<Record> m_records; // keeps the records alive; never written
        std::vector<const Record*> m_rows;
        std::shared_ptr<const Keys> m_keys; // of m_records
    };

    // A day (or month) of a chart and the seconds tracked in it.
    struct Bucket {
        Instant day = 0;
        double seconds = 0;

        bool operator==(const Bucket&) const = default;
    };

    // Everyone's handed-in sessions as read at one moment. Treat it as a value that is not
    // edited after reading: its search index and its rows' keys are built from `records` at
    // first use and shared by its copies.
    class Snapshot {
    public:
        QList<Record> records;  // one per session id, by day, then person
        QStringList people;     // one name per person folder
        QStringList unreadable; // timesheet files that failed to read
        // Rows of the other timesheets that could not be counted and may hold hours of the
        // period read: "<file> row <number>".
        QStringList uncountedRows;
        Instant readAt = 0;

        Snapshot();
        bool operator==(const Snapshot& other) const;

        bool isEmpty() const { return records.isEmpty(); }
        double totalSeconds() const;
        double totalHours() const { return totalSeconds() / 3600.0; }

        // The records whose day lies in the period, in snapshot order.
        QList<Record> recordsIn(const TimesheetPeriod& period) const {
            return recordsIn(period, TimesheetPeriod::calendar());
        }
        QList<Record> recordsIn(const TimesheetPeriod& period, const Calendar& calendar) const;
        // Those of them that match a search of number, client, project, person, note, computer
        // and the word "internal" (never the task), ignoring case, diacritics and width.
        QList<Record> recordsIn(const TimesheetPeriod& period, const QString& query) const {
            return recordsIn(period, query, TimesheetPeriod::calendar());
        }
        QList<Record> recordsIn(const TimesheetPeriod& period, const QString& query,
                                const Calendar& calendar) const;
        // The same, shared with this snapshot rather than copied.
        Rows rowsIn(const TimesheetPeriod& period, const QString& query) const {
            return rowsIn(period, query, TimesheetPeriod::calendar());
        }
        Rows rowsIn(const TimesheetPeriod& period, const QString& query,
                    const Calendar& calendar) const;

        // The names of `people` that bear no record of the period.
        QStringList peopleWithNothing(const TimesheetPeriod& period) const {
            return peopleWithNothing(period, TimesheetPeriod::calendar());
        }
        QStringList peopleWithNothing(const TimesheetPeriod& period,
                                      const Calendar& calendar) const;

        // One bucket per day of a week or month, per month of a year, start to end.
        static QList<Bucket> buckets(const TimesheetPeriod& period, const Rows& records) {
            return buckets(period, records, TimesheetPeriod::calendar());
        }
        static QList<Bucket> buckets(const TimesheetPeriod& period, const Rows& records,
                                     const Calendar& calendar);
        QList<Bucket> byDay(const TimesheetPeriod& period) const {
            return byDay(period, TimesheetPeriod::calendar());
        }
        QList<Bucket> byDay(const TimesheetPeriod& period, const Calendar& calendar) const {
            return buckets(period, recordsIn(period, calendar), calendar);
        }

        // Totals per group, largest first, then by title in the locale's standard order.
        static QList<Total> byPerson(const Rows& records);
        static QList<Total> byClient(const Rows& records);
        static QList<Total> byProject(const Rows& records);
        static QList<Total> byTask(const Rows& records);
        // How many people and how many projects (by project key) the records name.
        static qsizetype peopleCount(const Rows& records);
        static qsizetype projectCount(const Rows& records);
        QList<Total> byPerson(const TimesheetPeriod& period) const {
            return byPerson(recordsIn(period));
        }
        QList<Total> byClient(const TimesheetPeriod& period) const {
            return byClient(recordsIn(period));
        }
        QList<Total> byProject(const TimesheetPeriod& period) const {
            return byProject(recordsIn(period));
        }
        QList<Total> byTask(const TimesheetPeriod& period) const {
            return byTask(recordsIn(period));
        }

    private:
        struct SearchIndex;
        std::shared_ptr<SearchIndex> m_index;
        std::shared_ptr<const Rows::Keys> keys() const;
    };

    // Reads every timesheet of every person folder that overlaps the period (every timesheet
    // without one). Blocks on the file system: never call it on the main thread. Throws
    // ReadError only.
    static Snapshot read(const std::optional<QString>& share,
                         const std::optional<TimesheetPeriod>& covering);
    // The same with the period calendar and the day of each row in the given zone.
    static Snapshot read(const std::optional<QString>& share,
                         const std::optional<TimesheetPeriod>& covering, const QTimeZone& zone);

    // The records of one timesheet's text, in row order. `person` is the name from the folder's
    // marker, which wins over the rows' own; `folderName` is the folder's display name.
    static QList<Record> records(const QString& text, const std::optional<QString>& person,
                                 const QString& folderName);
    static QList<Record> records(const QString& text, const std::optional<QString>& person,
                                 const QString& folderName, const QTimeZone& zone);

    // A row of a timesheet that could not be counted, numbered as a spreadsheet shows it, with
    // what it tells of the day its hours fall on: the day the row proves, else the day its
    // session started where that can be read.
    struct UncountedRow {
        qsizetype number = 0;
        std::optional<QDate> day;
        std::optional<QDate> startDay;

        bool operator==(const UncountedRow&) const = default;
    };
    // One timesheet's records in row order, and what of it could not be counted.
    struct SheetRecords {
        QList<Record> records;
        bool unreadable = false; // not read as a timesheet at all
        QList<UncountedRow> uncountedRows;
    };
    static SheetRecords readRecords(const QString& text, const std::optional<QString>& person,
                                    const QString& folderName, const QTimeZone& zone);

    // "<n> file(s) could not be read: a, b. <n> row(s) could not be read: c row 3. Those
    // hours are missing from these figures.", each part only when it names something; empty
    // when nothing is missing.
    static QString uncountedText(const QStringList& files, const QStringList& rows);

    // The written form of a text field that titles a group: the most frequent trimmed form,
    // then the one seen on the latest day, then the first in standard order.
    static QString spelling(const QList<Record>& records, QString Record::*field,
                            const QString& otherwise);

    // The records by day, then by person in plain text order; stable. Points into the storage
    // of the records' list, which the caller keeps.
    static std::vector<const Record*> inDayOrder(const Rows& records);

    // The studio CSV: 12 columns, guarded and quoted cells, a total line; LF line ends.
    static QString csv(const Rows& records) { return csv(records, QTimeZone::systemTimeZone()); }
    static QString csv(const Rows& records, const QTimeZone& zone);
    // "vok-" + period id + "-studio.csv".
    static QString fileName(const TimesheetPeriod& period) {
        return fileName(period, TimesheetPeriod::calendar());
    }
    static QString fileName(const TimesheetPeriod& period, const Calendar& calendar);
};

} // namespace vok
