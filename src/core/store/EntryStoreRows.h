#pragma once

// The entry store's own helpers, shared by the files it is split into: the columns it reads,
// how rows become records, and small reads. Not part of the store's interface.

#include "model/Project.h"
#include "model/TimeEntry.h"
#include "store/SQLiteDatabase.h"
#include "store/TextInterner.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace vok::entry_rows {

using Value = SQLiteDatabase::Value;
using Row = SQLiteDatabase::Row;

inline const QString kEntryColumns =
    QStringLiteral("id, machine_name, started_at, ended_at, paused_at, paused_seconds,\n"
                   "project_serial, project_name, client_name, note, is_internal,\n"
                   "uploaded_at, created_at, updated_at, deleted_at, task");

inline const QString kProjectColumns =
    QStringLiteral("serial, name, client_name, is_active, updated_at, created_at");

inline const QString kTasksKey = QStringLiteral("tasks");
// The studio folder whose sheets the timesheet notes are kept against.
inline const QString kNotesFolderKey = QStringLiteral("timesheetsFolder");

inline QString selectEntries(const char* tail) {
    return QStringLiteral("SELECT ") + kEntryColumns + QString::fromLatin1(tail);
}

// The same columns for a read of live sessions only, whose deletion time is NULL whatever the
// row holds: one column fewer for SQLite to take apart on every row of a long read.
inline QString selectLiveEntries(const char* tail) {
    static const QString columns =
        QString(kEntryColumns).replace(QStringLiteral("deleted_at"), QStringLiteral("NULL"));
    return QStringLiteral("SELECT ") + columns + QString::fromLatin1(tail);
}

inline QString selectProjects(const char* tail) {
    return QStringLiteral("SELECT ") + kProjectColumns + QString::fromLatin1(tail);
}

// The texts of the rows of one read, one table per column: a text repeated from row to row
// is decoded once and shared. The id is each row's own. Notes are free text: a short trial
// tells whether they repeat, where holding thousands of unique ones costs more than it saves.
// Ids and notes, mostly each row's own, are decoded into shared blocks: a read of thousands
// of rows then makes a few allocations for them instead of one for each.
struct EntryTexts {
    TextBlocks blocks;
    TextInterner machine, serial, projectName, client;
    TextInterner note{256, &blocks};
    TextInterner task;
};

// Fills a session in place, so that a list made ready beforehand takes it without a copy.
inline void decodeInto(const Row& row, EntryTexts* texts, TimeEntry& e) {
    const auto text = [&](TextInterner EntryTexts::*table, int column) {
        return texts ? (texts->*table).text(row.utf8(column)) : row.text(column);
    };
    e.id = texts ? texts->blocks.text(row.utf8(0)) : row.text(0);
    e.machineName = text(&EntryTexts::machine, 1);
    e.startedAt = row.real(2);
    e.endedAt = row.optionalReal(3);
    e.pausedAt = row.optionalReal(4);
    e.pausedSeconds = row.real(5);
    e.projectSerial = text(&EntryTexts::serial, 6);
    e.projectName = text(&EntryTexts::projectName, 7);
    e.clientName = text(&EntryTexts::client, 8);
    e.note = text(&EntryTexts::note, 9);
    e.isInternal = row.integer(10) != 0;
    e.uploadedAt = row.optionalReal(11);
    e.createdAt = row.real(12);
    e.updatedAt = row.real(13);
    e.deletedAt = row.optionalReal(14);
    e.task = text(&EntryTexts::task, 15);
}

inline TimeEntry decode(const Row& row, EntryTexts* texts) {
    TimeEntry e;
    decodeInto(row, texts, e);
    return e;
}

inline Project decodeProject(const Row& row) {
    Project p;
    p.serial = row.text(0);
    p.name = row.text(1);
    p.clientName = row.text(2);
    p.isActive = row.integer(3) != 0;
    p.updatedAt = row.real(4);
    p.createdAt = row.real(5);
    return p;
}

inline QList<TimeEntry> queryEntries(SQLiteDatabase& db, const QString& sql,
                                     const QList<Value>& values = {}) {
    EntryTexts texts;
    QList<TimeEntry> entries;
    db.forEachRow(sql, values, [&](const Row& row) {
        entries.append(decode(row, &texts));
        return true;
    });
    return entries;
}

inline std::optional<TimeEntry> firstEntry(SQLiteDatabase& db, const QString& sql,
                                           const QList<Value>& values = {},
                                           EntryTexts* texts = nullptr) {
    std::optional<TimeEntry> found;
    db.forEachRow(sql, values, [&](const Row& row) {
        found = decode(row, texts);
        return false;
    });
    return found;
}

inline std::optional<Project> firstProject(SQLiteDatabase& db, const QString& sql,
                                           const QList<Value>& values) {
    std::optional<Project> found;
    db.forEachRow(sql, values, [&](const Row& row) {
        found = decodeProject(row);
        return false;
    });
    return found;
}

inline QSet<QString> columnNames(SQLiteDatabase& db, const QString& table) {
    QSet<QString> names;
    db.forEachRow(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(");"), {},
                  [&](const Row& row) {
                      names.insert(row.text(1));
                      return true;
                  });
    return names;
}

inline std::optional<QString> metaText(SQLiteDatabase& db, const QString& key) {
    std::optional<QString> value;
    db.forEachRow(QStringLiteral("SELECT value FROM meta WHERE key = ?1;"), {key},
                  [&](const Row& row) {
                      value = row.text(0);
                      return false;
                  });
    return value;
}

inline void setMetaText(SQLiteDatabase& db, const QString& key, const QString& value) {
    db.run(QStringLiteral("INSERT INTO meta (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO "
                          "UPDATE SET value = excluded.value;"),
           {key, value});
}

inline bool anyRow(SQLiteDatabase& db, const QString& sql) {
    bool found = false;
    db.forEachRow(sql, {}, [&](const Row&) {
        found = true;
        return false;
    });
    return found;
}

// Sessions the first step of a background index build adds (pages for a merge step); later
// steps take as many as fill about kIndexStepMs, within the bounds. A write waits at most for
// one step.
constexpr int kIndexFirstStepRows = 250;
constexpr int kIndexFirstMergePages = 16;
constexpr int kIndexLeastStepRows = 4;
constexpr int kIndexMostStepRows = 20'000;
constexpr double kIndexStepMs = 10;
// A merge step stopped at its deadline while the books are being written is tried again after
// this many other steps, and without a deadline once the books have been quiet this long.
constexpr int kIndexMergeRetry = 4;
// With this many runs in the index, merges run whole: the runs the steps write meanwhile stay
// below the 64 to a level at which FTS5 merges inside a write.
constexpr int kIndexMostRuns = 48;
constexpr std::chrono::seconds kIndexQuietTime{2};
// A step waits this long at most for the store's lock to commit under it, and is undone if the
// lock stays taken: what holds it may be waiting for the books the step holds.
constexpr std::chrono::milliseconds kIndexCommitWait{5};
// Books with at most this many sessions to index get it at once, as they open.
constexpr std::int64_t kIndexBuiltAtOnce = 5000;

} // namespace vok::entry_rows
