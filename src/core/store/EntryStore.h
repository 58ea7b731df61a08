#pragma once

#include "store/SQLiteDatabase.h"
#include "support/Error.h"
#include "support/Instant.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vok {

struct TimeEntry;
struct Project;
class TaskList;
struct Calendar;
class SearchRange;

// One administration's books in one SQLite file: sessions, projects and the task list.
// Thread-safe and synchronous: every public operation holds the store's own mutex, so
// operations run one at a time and their statements never interleave. Every operation may
// throw SQLiteDatabase::Error.
class EntryStore {
public:
    // An administration id that cannot safely stand in a file name.
    class InvalidAdministrationId : public vok::Error {
    public:
        explicit InvalidAdministrationId(const QString& id);
    };

    // The database file of an administration inside the data folder (created when missing):
    // "vok.sqlite3" for "default", "vok-" + id + ".sqlite3" otherwise. Throws vok::Error when
    // the folder cannot be made, InvalidAdministrationId when the id is not one safe path
    // component (contains "/" or NUL, or starts with ".").
    static QString url(const QString& administrationId);
    // The same inside another folder, which is not made here.
    static QString url(const QString& administrationId, const QString& folder);
    static QString defaultURL();

    // Who builds a search index that opening found missing or outdated, when the books hold
    // more than a moment's work: a thread of the store's own, step by step, or the caller
    // through buildSearchIndexStep() or startSearchIndexBuild().
    enum class IndexBuild { inBackground, onRequest };

    // Opens (or creates) the database at the path, ":memory:" included, and migrates it. A
    // search index to be built never holds up the opening: meanwhile searches walk the
    // sessions newest first.
    explicit EntryStore(const QString& path, IndexBuild indexBuild = IndexBuild::inBackground);
    static std::unique_ptr<EntryStore> inMemory();
    ~EntryStore();
    EntryStore(const EntryStore&) = delete;
    EntryStore& operator=(const EntryStore&) = delete;

    // The absolute path of the database file; empty for an in-memory database.
    QString filePath();

    // Test seam: SQLiteDatabase::setStatementHook on the store's connection.
    void setStatementHook(SQLiteDatabase::StatementHook hook);

    // A stamp of the books: it differs from an earlier one after any change in between, made
    // through this store or by another connection, so a caller may keep what it derived from
    // the books until then.
    struct Version {
        std::int64_t others = 0; // the database's data version
        std::int64_t own = 0;    // rows this store has changed

        bool operator==(const Version&) const = default;
    };
    Version version();

    // Whether searches go through a complete search index; false while one is built.
    bool isSearchIndexReady();
    // Adds up to `rows` sessions to a search index being built, in one transaction of their
    // own that also records how far it got, so a build goes on where it stopped, even after a
    // kill. Returns whether more remain.
    bool buildSearchIndexStep(int rows);
    // Builds a search index under way on a thread of the store's own, through a connection
    // of its own and without the store's lock, in steps of about 10 ms each with a pause as
    // long after it, so that writes go on meanwhile; it stops when the store closes. Does
    // nothing when no build is under way, one already runs, or the books are in memory.
    void startSearchIndexBuild();

    // Brings the schema of a connection up to date; runs on every open. Each step runs once, in
    // one transaction that sets PRAGMA user_version; up-to-date books are only read.
    static void migrate(SQLiteDatabase& database);

    // Runs the work, which may call this store's operations, in one transaction: every change
    // it makes is kept, or none when it throws (rethrown) or the process dies first. Other
    // threads' operations wait until it ends.
    void transaction(const std::function<void()>& work);

    // --- Sessions ---

    // Inserts the session, or overwrites every column but id and created_at of the row with its
    // id; the row's updated_at is the moment of saving, not the record's.
    void save(const TimeEntry& entry);
    // Saves several sessions the same way, all or none (one transaction).
    void saveAll(const QList<TimeEntry>& entries);
    // Soft deletion: stamps deleted_at and updated_at with now.
    void deleteEntry(const QString& id);
    // Removes the row for good.
    void purge(const QString& id);
    void restore(const QString& id);
    // The most recently deleted sessions first; sessions deleted at the same moment in the
    // order they were stored.
    QList<TimeEntry> deletedEntries(int limit);
    // The deleted sessions that follow the first `skipped` of that list: how many there are
    // and how long they ran up to `now`, pauses excluded, without reading the sessions.
    struct DeletedTally {
        std::int64_t count = 0;
        double duration = 0;

        bool operator==(const DeletedTally&) const = default;
    };
    DeletedTally deletedTally(int skipped, Instant now);
    void purgeDeleted(Instant olderThan);

    std::optional<TimeEntry> entry(const QString& id);
    // The row with this id, soft-deleted or not.
    std::optional<TimeEntry> storedEntry(const QString& id);
    std::optional<TimeEntry> openEntry();
    // The newest `limit` live sessions, newest first.
    QList<TimeEntry> recentEntries(int limit);
    // Hands every live session to `take`, newest first (as recentEntries lists them), a few
    // thousand at a time: a read of the whole history that never holds it all. The sessions
    // come from one snapshot of the books read on a connection of its own, so other
    // operations go on meanwhile (in-memory books are read at once).
    void readLiveEntries(const std::function<void(const QList<TimeEntry>&)>& take);
    // What the newest `limit` live sessions add up to per project number, running ones up to
    // `now`; internal work is counted against the limit but not tallied. Reads only the
    // columns the figures need.
    struct ProjectTally {
        std::int64_t sessions = 0;
        double total = 0; // seconds, pauses excluded
        std::optional<Instant> lastStarted;

        bool operator==(const ProjectTally&) const = default;
    };
    QHash<QString, ProjectTally> projectTallies(int limit, Instant now);
    // Start of each day (in the calendar) on which a live session started, newest first.
    QList<Instant> trackedDays(const Calendar& calendar);
    // Live sessions that started on the calendar day holding `day`, oldest first.
    QList<TimeEntry> entries(Instant day, const Calendar& calendar);
    // Live sessions with from <= start < to, newest first.
    QList<TimeEntry> entries(Instant from, Instant to);
    // Whether any live session has ended.
    bool hasFinishedEntries();
    QList<TimeEntry> entriesNotUploaded();
    QList<TimeEntry> entriesNeedingUpload();
    // Removes the hand-in mark (updated_at untouched), all ids or none.
    void clearUploaded(const QStringList& ids);
    // Deleted sessions that had been handed in, from <= start <= to.
    QList<TimeEntry> deletedEntries(Instant from, Instant to);
    // Sets uploaded_at and updated_at to `at` for every id, all or none.
    void markUploaded(const QStringList& ids, Instant at);
    // Like markUploaded, but marks only rows whose updated_at is still the one in the given
    // record, so a session edited after it was read stays in need of upload. All or none;
    // returns the ids it marked.
    QStringList markUploadedIfUnchanged(const QList<TimeEntry>& entries, Instant at);

    // --- Timesheets ---
    // Whether these books hand timesheets in: off (nothing is noted), or on, with the sheets
    // written before the noting began compared with the books (checked) or not yet.
    enum class TimesheetWatch { off, unchecked, checked };
    TimesheetWatch timesheetWatch();
    // Turning the watch off forgets every note.
    void setTimesheetWatch(TimesheetWatch watch);
    // What the books noted while the watch was on (see TimesheetChanges): the start of every
    // finished session added, changed, deleted, restored or removed, before and after the
    // change, once each, up to the note numbered `upTo`.
    struct TimesheetNotes {
        std::int64_t upTo = 0;
        QList<Instant> starts;

        bool operator==(const TimesheetNotes&) const = default;
    };
    TimesheetNotes timesheetNotes();
    // Forgets the notes numbered up to `upTo`; with a range, only those of starts in [from, to).
    void forgetTimesheetNotes(std::int64_t upTo);
    void forgetTimesheetNotes(std::int64_t upTo, Instant from, Instant to);

    // Live sessions since the range's start (current calendar) matching the query, newest first.
    // A search that walks the sessions (a needle too short for the index, or any while it is
    // built) hands `progress` the sessions found so far, on the searching thread, whenever a
    // block of sessions read added some and more remain to be read.
    using SearchProgress = std::function<void(const QList<TimeEntry>& foundSoFar)>;
    QList<TimeEntry> search(const QString& query, SearchRange range, Instant now, int limit,
                            const SearchProgress& progress = {});
    // Other live, finished sessions whose span strictly overlaps the session's; oldest first.
    QList<TimeEntry> overlaps(const TimeEntry& entry);
    QList<TimeEntry> entriesChanged(Instant since, int limit);
    // The id of every row, deleted ones included.
    QSet<QString> allIds();

    // --- Task list ---

    TaskList taskList();
    void saveTaskList(const TaskList& list);
    // Stores the list only when it is strictly newer; returns whether it did.
    bool mergeTaskList(const TaskList& list);

    // --- Projects ---

    QList<Project> projects(bool includeInactive);
    std::optional<Project> project(const QString& number);
    void setProjectActive(const QString& serial, bool isActive);
    void replaceRemoteProjects(const QList<Project>& projects);
    QList<Project> projectsChanged(Instant since, int limit);
    // Merges projects received from other computers; returns how many rows it wrote.
    int mergeProjects(const QList<Project>& projects);
    void addManualProject(const Project& project);
    void linkProject(const QString& localSerial, const QString& number);
    void updateProject(const QString& serial, const QString& name, const QString& clientName,
                       const QString& newSerial);
    // Empties the books: every session, every project and the task list.
    void eraseEverything();
    void deleteProject(const QString& serial);

private:
    // Runs the work in a transaction of its own, or as a part of the one under way.
    void write(const std::function<void()>& work);
    // A second connection that helps with long reads; false when none can be opened.
    bool openReader();
    // The connection searches and other long reads on workers go through, one of their own
    // with a small page cache; none when it cannot be opened or a transaction is under way
    // (then they read through the store's). Takes both locks.
    SQLiteDatabase* searchReader();
    // The live sessions with from <= start < to, newest first, `counted` of them a moment ago.
    QList<TimeEntry> readLiveRange(Instant from, Instant to, qsizetype counted);
    // A long read shared between the two connections, or nothing when another connection
    // committed in between.
    std::optional<QList<TimeEntry>> splitRead(Instant from, Instant to, qsizetype counted);
    void rekeyProject(const QString& from, const QString& to);
    TaskList readTaskList();
    void writeTaskList(const TaskList& list);

    // Builds the search index step by step until it is done or the store closes.
    void buildSearchIndexInBackground(const QString& path);

    // Taken before m_mutex, by searches and usage counts alone: held through their reads on
    // the search side's connection, while m_mutex is held only for a moment, so writes never
    // wait for them.
    std::mutex m_searchMutex;
    // Recursive: operations run inside transaction() take it again.
    std::recursive_mutex m_mutex;
    SQLiteDatabase m_database;
    std::unique_ptr<SQLiteDatabase> m_reader;
    bool m_noReader = false;
    std::unique_ptr<SQLiteDatabase> m_searcher;
    bool m_noSearcher = false;
    SQLiteDatabase::StatementHook m_statementHook;
    // Wakes the index builder from its pause when the store closes.
    std::mutex m_closingMutex;
    std::condition_variable m_closingChanged;
    bool m_closing = false;
    std::thread m_indexBuilder;
};

} // namespace vok
