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
// Triggers on the sessions keep it in step with every write, in the write's own transaction.
// Its row keys sort as the sessions' starts, second by second, so that a search walks it
// newest first and stops once it has enough. It answers a superset: each session it names is
// read and tested as before, which also sets aside anything it holds from an older fold.
class SearchIndex {
public:
    SearchIndex() = delete;

    // The SQL functions the triggers call, added to a connection; every connection that may
    // write sessions needs them.
    static void addFunctions(sqlite3* handle);

    // Creates the index, its triggers and its contents from the stored sessions, or makes
    // them again when the folding rules of this build differ from those they were made
    // with. Runs inside the caller's transaction.
    static void build(SQLiteDatabase& db);
    // Whether the index was made with this build's folding rules (read only).
    static bool isCurrent(SQLiteDatabase& db);
    // Drops the index and its triggers.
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
