#pragma once

#include "support/Instant.h"

#include <QString>

#include <cstdint>
#include <optional>

struct sqlite3;

namespace vok {

class SQLiteDatabase;

// A trigram index over the searched texts of every live session, folded as a search folds
// them, so that a search reads only the sessions that may match instead of every one.
// Its row keys sort as the sessions' starts, second by second, so that a search walks it
// newest first and stops once it has enough. It answers a superset: each session it names is
// read and tested as before, which also sets aside anything it holds from an older fold.
//
// The books stay a plain SQLite file that any tool may write: the triggers on the sessions are
// built-in SQL that only note which rows changed (with what the index held for them) in
// entry_search_changes. Those notes are folded into the index in steps of bounded size, each
// its own transaction; until then a search reads the noted rows itself. A missing or outdated
// index is built in such steps too, each recording how far it got, so a build survives a kill
// and never holds the books for long; an outdated one is set aside whole and emptied in steps.
class SearchIndex {
public:
    SearchIndex() = delete;

    // The SQL functions the fold and the build call, added to a connection. The schema never
    // calls them: other tools write the books without them.
    static void addFunctions(sqlite3* handle);

    // Makes the index's tables and triggers when they are missing, come from another layout or
    // another fold, or call functions only Vok has; a new index starts empty, to be built by
    // buildStep(), and the old one is retired, to be emptied by clearStep(). Runs inside the
    // caller's transaction and takes no longer than renaming the old index's tables.
    static void prepare(SQLiteDatabase& db);
    // Whether prepare() would leave everything as it is (read only).
    static bool isPrepared(SQLiteDatabase& db);
    // Whether the index holds every session (as of its last fold) with this build's folding
    // rules.
    static bool isReady(SQLiteDatabase& db);
    // Whether a build is under way (read only).
    static bool isBuilding(SQLiteDatabase& db);
    // About how many sessions a build under way has still to add (rowids left), else 0.
    static std::int64_t rowsToBuild(SQLiteDatabase& db);
    // Adds the next `rows` sessions to an index being built, in the caller's transaction;
    // returns whether more remain.
    static bool buildStep(SQLiteDatabase& db, int rows);
    // Makes the index anew and builds it whole, in the caller's transaction.
    static void build(SQLiteDatabase& db);
    // Whether a search may go through the index: it is complete and every rowid fits in a key.
    // `changed` tells whether rows changed since the last fold. One statement.
    static bool answers(SQLiteDatabase& db, bool& changed);
    // Whether any change waits to be folded (read only).
    static bool hasChanges(SQLiteDatabase& db);
    // Folds the first `rows` noted changes (by rowid) into the index and forgets them, in the
    // caller's transaction; returns whether more remain.
    static bool foldStep(SQLiteDatabase& db, int rows);
    // Folds every noted change in one pass, and merges the index's runs where they pile up,
    // in the caller's transaction.
    static void fold(SQLiteDatabase& db);
    // Merges runs of the index's where they pile up, writing about `pages` pages at most, in
    // the caller's transaction; returns whether it merged anything. Writing into the index
    // never merges by itself (the steps stay short): merges are this step's.
    static bool mergeStep(SQLiteDatabase& db, int pages);
    // How many runs the index holds now; none when that cannot be read.
    static std::optional<int> runs(SQLiteDatabase& db);
    // Whether tables of a retired index are left (read only).
    static bool hasRetired(SQLiteDatabase& db);
    // Empties up to `rows` rows of a retired index's tables, or drops them once they are empty,
    // in the caller's transaction; returns whether more remain.
    static bool clearStep(SQLiteDatabase& db, int rows);

    // What the index waits for, in the order it is done: a merge of its runs, due after every
    // step that wrote some, till it finds nothing to merge; changes folded (so that a search
    // reads few rows besides the index); a retired index cleared (its pages then serve the
    // build); the build. After a step that folded, changes wait for a step of the rest:
    // `previous` is the last step that was not a merge.
    enum class Work { none, fold, clear, build, merge };
    // Without `merges`, the other work due, were a merge due or not.
    static Work nextWork(SQLiteDatabase& db, Work previous = Work::none, bool merges = true);
    // One step of that work, of up to `rows` rows (pages for a merge), in the caller's
    // transaction; returns the work next due. A merge step that merged nothing is followed
    // by another kind.
    static Work step(SQLiteDatabase& db, Work work, int rows);

    // Drops the index, its notes and its triggers at once.
    static void drop(SQLiteDatabase& db);

    // The index's query for a folded needle: the needle's trigrams, each taken literally,
    // all of which a matching text holds. None when the index cannot answer it (fewer than
    // three characters, or characters a text can never hold).
    static std::optional<QString> query(const QString& foldedNeedle);

    // Row keys: whole seconds of the start above the session's rowid. Rowids outside
    // [0, kRowidBound) are not indexed.
    static constexpr int kRowidBits = 30;
    static constexpr std::int64_t kRowidBound = std::int64_t(1) << kRowidBits;
    static std::int64_t key(Instant startedAt, std::int64_t rowid);
    // The least key of a session that started at or after `start`.
    static std::int64_t firstKey(Instant start) { return key(start, 0); }
    static std::int64_t rowid(std::int64_t key) { return key & (kRowidBound - 1); }
    static std::int64_t second(std::int64_t key) { return key >> kRowidBits; }
};

} // namespace vok
