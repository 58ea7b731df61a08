#pragma once

#include "store/SQLiteDatabase.h"
#include "store/SearchIndex.h"
#include "support/Error.h"
#include "support/Instant.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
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
//
// Each connection to the file has one owner, and each kind is opened in one place:
// - the store's own, read-write: it migrates the books as they open, makes every write and the
//   short reads, under the store's lock;
// - the search side's, read only (openReadOnly()): searches and usage counts, under the search
//   lock alone, so that writes never wait for them;
// - the split read's helper, read only (openReadOnly()): the other half of a long range read,
//   on a pool thread while the reading operation holds the store's lock;
// - a Reader's, read only (openReadOnly()): one whole read on a worker, owned by whoever asked
//   reader() for it; readLiveEntries() reads through one of its own the same way;
// - the index keeper's, read-write, on the keeper's thread alone: it folds changes into the
//   search index, clears a retired one and builds a new one, in steps of about 10 ms, and
//   writes nothing else. It holds none of the store's locks while a step runs.
// A read-only connection cannot write: none of them migrates the books or builds the index.
//
// Locks: the search lock is only ever taken by a thread that holds no store lock (a search
// from inside a transaction reads through the store's connection under the lock it holds), so
// a thread may take the store's lock while it holds the search lock, never the other way.
class EntryStore {
public:
    class Reader;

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

    // Who keeps the search index of books in a file (folds changes into it, builds it when it
    // is missing or outdated): the keeper, a thread of the store's own, step by step, or the
    // caller through stepSearchIndex() or keepSearchIndexInBackground().
    enum class IndexBuild { inBackground, onRequest };

    // Opens (or creates) the database at the path, ":memory:" included, and migrates it. The
    // search index never holds up the opening: small books get a new one at once; otherwise
    // searches walk the sessions newest first while it is built, and read the rows changed
    // since its last fold as they are now.
    explicit EntryStore(const QString& path, IndexBuild indexBuild = IndexBuild::inBackground);
    static std::unique_ptr<EntryStore> inMemory();
    ~EntryStore();
    EntryStore(const EntryStore&) = delete;
    EntryStore& operator=(const EntryStore&) = delete;

    // The absolute path of the database file; empty for an in-memory database.
    QString filePath();

    // Test seam: SQLiteDatabase::setStatementHook on the store's connection.
    void setStatementHook(SQLiteDatabase::StatementHook hook);
    // Test seam: the deadline of the keeper's merge steps while the books are being written.
    void setMergeDeadline(std::chrono::milliseconds deadline) { m_mergeDeadline = deadline; }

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
    // One step of what the search index waits for, in a transaction of its own: up to `rows`
    // changed rows folded in, or a retired index's rows cleared, or up to `rows` sessions
    // added to a build, which records how far it got, so that it goes on where it stopped,
    // even after a kill. Returns whether more remain.
    bool stepSearchIndex(int rows);
    // Lets the keeper keep the index of books in a file from now on, as inBackground does:
    // on a thread of the store's own, through a connection of its own and without the store's
    // lock, in steps of about 10 ms each with a pause as long after it, so that writes go on
    // meanwhile. It works whenever there is work and stops when the store closes.
    void keepSearchIndexInBackground();

    // Brings the schema of a connection up to date; runs on every open. Each step runs once, in
    // one transaction that sets PRAGMA user_version; up-to-date books are only read.
    static void migrate(SQLiteDatabase& database);

    // Runs the work, which may call this store's operations, in one transaction: every change
    // it makes is kept, or none when it throws (rethrown) or the process dies first. Other
    // threads' operations wait until it ends. A write folds nothing into the search index of
    // books in a file: it calls the keeper, so it never waits for the index.
    void transaction(const std::function<void()>& work);

    // Runs the work, which may call this store's reads, in one read transaction: every read
    // sees the books of one moment, whatever is committed meanwhile. Other threads'
    // operations wait until it ends.
    void readTogether(const std::function<void()>& work);

    // A read-only connection for one whole read on a worker (see Reader).
    std::unique_ptr<Reader> reader();

    // --- Sessions ---

    // Inserts the session, or overwrites every column but id and created_at of the row with its
    // id; the row's updated_at is the moment of saving, not the record's.
    void save(const TimeEntry& entry);
    // Saves several sessions the same way, all or none (one transaction).
    void saveAll(const QList<TimeEntry>& entries);
    // Inserts each session whose id no row holds (deleted or not), stamped as save() does;
    // a stored row is never touched, and of two sessions with one id the first goes in. All or
    // none. Returns the ids inserted. Once any went in, no studio folder's sheets count as
    // compared with the books (see sheetsCompared), and a comparing under way finishes
    // unchecked.
    QSet<QString> insertNew(const QList<TimeEntry>& entries);
    // Soft deletion: stamps deleted_at and updated_at with now.
    void deleteEntry(const QString& id);
    // Removes the row for good.
    void purge(const QString& id);
    void restore(const QString& id);
    // The most recently deleted sessions first; sessions deleted at the same moment in the
    // order they were stored.
    QList<TimeEntry> deletedEntries(int limit);
    // The deleted sessions that follow the first `skipped` of that list: how many there are
    // and how long they are as a restore brings them back (TimeEntry::restored: one deleted
    // while open ends where it was deleted), pauses excluded, without reading the sessions.
    struct DeletedTally {
        std::int64_t count = 0;
        double duration = 0;

        bool operator==(const DeletedTally&) const = default;
    };
    DeletedTally deletedTally(int skipped);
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
    // A hand-in mark says the session is on its sheets in one studio folder: the one these
    // books last handed in to. Makes `folder` that one; when the marks were made for another,
    // the marks of live sessions are cleared first (books that never named a folder keep
    // theirs). Whether any mark was cleared.
    bool claimHandInFolder(const QString& folder);
    // In one transaction: claimHandInFolder, then marks those of the sessions that need handing
    // in and are unchanged since they were read (updated_at as in the record). The ids marked.
    QStringList markHandedInTo(const QString& folder, const QList<TimeEntry>& entries, Instant at);

    // --- The days of the open session (see SessionParts) ---

    // The live rows of the days split off the open row `openId`, oldest first.
    QList<TimeEntry> sessionParts(const QString& openId);
    // Ties these rows to the open row `openId` as its days, in place of those tied to it.
    void tieSessionParts(const QString& openId, const QStringList& partIds);
    // Lets go of the days tied to `openId`, and of those tied to a row no longer open.
    void untieSessionParts(const QString& openId);

    // --- Timesheets ---
    // Whether these books hand timesheets in: off (nothing is noted), or on, with the sheets
    // written before the noting began compared with the books (checked) or not yet.
    enum class TimesheetWatch { off, unchecked, checked };
    TimesheetWatch timesheetWatch();
    // Turning the watch off forgets every note, and the folder they were kept against.
    void setTimesheetWatch(TimesheetWatch watch);
    // The notes say what changed since the sheets of one studio folder were compared with the
    // books: a hand-in elsewhere takes none of them in, and a folder chosen anew has its sheets
    // compared first. Whether the watch is checked, and its notes kept against `folder`.
    bool sheetsCompared(const QString& folder);
    // The sheets of `folder` are about to be compared: the books note from here on (unchecked),
    // against that folder.
    void startComparingSheets(const QString& folder);
    // They were: checked, unless the comparing of another folder began since.
    void finishComparingSheets(const QString& folder);
    // What the books noted while the watch was on (see TimesheetChanges): the start of every
    // finished session added, changed, deleted, restored or removed, before and after the
    // change, once each, up to the note numbered `upTo`.
    struct TimesheetNotes {
        std::int64_t upTo = 0;
        QList<Instant> starts;

        bool operator==(const TimesheetNotes&) const = default;
    };
    TimesheetNotes timesheetNotes();
    // Forgets the notes numbered up to `upTo`, now that the sheets of `folder` hold what the
    // books made then; with a range, only those of starts in [from, to). Nothing when the
    // notes are kept against another folder.
    void forgetTimesheetNotes(const QString& folder, std::int64_t upTo);
    void forgetTimesheetNotes(const QString& folder, std::int64_t upTo, Instant from, Instant to);
    // Those of the ids whose place on a timesheet these books can speak for: a row holds it
    // (deleted or not), or the books removed it (see TimesheetChanges::keepRemovals). A lookup
    // each.
    QSet<QString> idsKnownToSheets(const QList<QString>& ids);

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
    // Those of the ids that a row holds, deleted or not: a lookup each, however large the
    // books.
    QSet<QString> storedIds(const QList<QString>& ids);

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
    // The store's lock: recursive, since operations run inside transaction() take it again,
    // and it knows whether the calling thread holds it.
    class Lock {
    public:
        void lock() {
            m_mutex.lock();
            if (m_depth++ == 0)
                m_owner.store(std::this_thread::get_id());
        }
        bool try_lock() {
            if (!m_mutex.try_lock())
                return false;
            if (m_depth++ == 0)
                m_owner.store(std::this_thread::get_id());
            return true;
        }
        void unlock() {
            if (--m_depth == 0)
                m_owner.store(std::thread::id());
            m_mutex.unlock();
        }
        bool isHeldHere() const { return m_owner.load() == std::this_thread::get_id(); }

    private:
        std::recursive_mutex m_mutex;
        int m_depth = 0;
        std::atomic<std::thread::id> m_owner;
    };

    // Runs the work in a transaction of its own, or as a part of the one under way.
    void write(const std::function<void()>& work);
    // A new read-only connection to the books' file; none for books in memory. Throws when it
    // cannot be opened.
    std::unique_ptr<SQLiteDatabase> openReadOnly();
    // A second connection that helps with long reads; false when none can be opened.
    bool openReader();
    // Runs a read of the search side in one snapshot of the books: through the search side's
    // own connection under the search lock alone, or through the store's under its lock for
    // a thread that holds it already, for books in memory, and when that connection cannot be
    // opened. The one place the search lock is taken.
    void readOnSearchSide(const std::function<void(SQLiteDatabase&)>& read);
    // The live sessions with from <= start < to, newest first, `counted` of them a moment ago.
    QList<TimeEntry> readLiveRange(Instant from, Instant to, qsizetype counted);
    // A long read shared between the two connections, or nothing when another connection
    // committed in between.
    std::optional<QList<TimeEntry>> splitRead(Instant from, Instant to, qsizetype counted);
    void rekeyProject(const QString& from, const QString& to);
    TaskList readTaskList();
    void writeTaskList(const TaskList& list);

    // Wakes the keeper, started on first need, when it may keep the index.
    void callKeeper();
    // The keeper's thread: works step by step whenever called, till the store closes.
    void keepSearchIndex();

    // Taken by readOnSearchSide() alone, by a thread that holds no store lock: held through
    // the search side's reads, while m_mutex is held only for a moment, so writes never wait
    // for them.
    std::mutex m_searchMutex;
    Lock m_mutex;
    SQLiteDatabase m_database;
    // The file's path, set as the store opens; empty for books in memory.
    QString m_path;
    std::unique_ptr<SQLiteDatabase> m_reader;
    bool m_noReader = false;
    std::unique_ptr<SQLiteDatabase> m_searcher;
    bool m_noSearcher = false;
    SQLiteDatabase::StatementHook m_statementHook;
    // How far the keeper's own commits moved the store's data version (see version()).
    std::int64_t m_keeperCommits = 0;
    // Counts each time the store's connection found the books held by another and waited.
    std::atomic<std::uint64_t> m_storeWaits{0};
    // What stepSearchIndex() did last.
    SearchIndex::Work m_lastIndexStep = SearchIndex::Work::none;
    // The keeper: called by writes and at opening, woken from its pause when the store closes.
    std::mutex m_keeperMutex;
    std::condition_variable m_keeperWake;
    bool m_keeperAllowed = false;
    bool m_keeperCalled = false;
    bool m_closing = false;
    // When this store last wrote the books: a long merge waits till they have been quiet.
    std::chrono::steady_clock::time_point m_lastWrite;
    // A merge step while the books are being written stops here, undone (see keepSearchIndex()).
    static constexpr std::chrono::milliseconds kMergeDeadline{30};
    std::atomic<std::chrono::milliseconds> m_mergeDeadline{kMergeDeadline};
    std::thread m_keeper;
};

// A connection for one whole read on a worker (History's days, the hand-in's sessions), so
// that writes on the main thread never wait for it. It is read only: it can neither migrate
// the books nor build their index, and it holds no lock a write takes. Books in memory, and a
// read asked for inside the thread's own transaction, are read through the store's own
// connection under its lock.
class EntryStore::Reader {
public:
    // As EntryStore's own.
    QList<Instant> trackedDays(const Calendar& calendar);
    QList<TimeEntry> entriesNeedingUpload();
    TimesheetNotes timesheetNotes();

private:
    friend class EntryStore;
    Reader(EntryStore& store, std::unique_ptr<SQLiteDatabase> own)
        : m_store(store)
        , m_own(std::move(own)) {}
    template <typename Read>
    auto read(Read&& read) {
        if (m_own)
            return read(*m_own);
        std::lock_guard lock(m_store.m_mutex);
        return read(m_store.m_database);
    }

    EntryStore& m_store;
    std::unique_ptr<SQLiteDatabase> m_own;
};

} // namespace vok
