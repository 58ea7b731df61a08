#pragma once

#include "model/Search.h"
#include "store/SQLiteDatabase.h"
#include "store/TextInterner.h"
#include "support/Instant.h"

#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok {

// The searchable texts of every live session of one connection, folded once and held in
// memory newest start first, so that a search reads no rows but the ones it returns.
// It stays right without trusting its owner to report each change: the writing connection's
// update hook names every row it changes, and those rows are read again at the next use (a
// rolled-back change included); a change committed by another connection shows in the
// database's data version and has everything read again; invalidate() covers what the hook
// does not report (a table emptied whole).
// The texts may be read through a connection of their own, on another thread than the
// writer's: the hook then only appends to a list under a lock of its own, and a write never
// waits for a search. Otherwise not locked: one search at a time, under its owner's lock.
class SessionTextCache {
public:
    explicit SessionTextCache(SQLiteDatabase& writer);
    ~SessionTextCache();
    SessionTextCache(const SessionTextCache&) = delete;
    SessionTextCache& operator=(const SessionTextCache&) = delete;

    // Everything is read again at the next use. Safe on any thread.
    void invalidate();

    // Takes note of what the writer has changed and committed so far, for the next search.
    // Call it where no write is under way (under the writer's lock); it takes a moment.
    void catchUp();
    // Whether the next forEachMatch() reads every session again, as of the last catchUp().
    bool readsEverything() const;

    // Hands `visit` the rowid of every live session that started at or after `start` (any
    // start when absent) and whose shown number, client, project name, note or computer name
    // holds the needle as TimeEntry::matches tests it; newest start first, equal starts in
    // rowid order (the order of the start index); stops when `visit` returns false. Reads
    // through `reader`, a connection to the same books, what changed up to the last
    // catchUp().
    void forEachMatch(SQLiteDatabase& reader, const Search::Needle& needle,
                      std::optional<Instant> start, const std::function<bool(std::int64_t)>& visit);
    // The same through the writer, after catching up.
    void forEachMatch(const Search::Needle& needle, std::optional<Instant> start,
                      const std::function<bool(std::int64_t)>& visit);

private:
    static constexpr std::uint32_t kNoText = 0xFFFFFFFF;

    struct Session {
        Instant startedAt;
        std::int64_t rowid;
        std::array<std::uint32_t, 5> texts; // number, client, project, note, computer
    };
    struct Build;
    // A search's folded needle, also in UTF-8 when it has a UTF-8 form.
    struct Needle {
        const QString& folded;
        std::string_view utf8;
        bool isWhole; // no half of a surrogate pair
    };

    static void onChange(void* self, int operation, const char* database, const char* table,
                         long long rowid);
    static bool newerFirst(const Session& a, const Session& b);

    void refresh(SQLiteDatabase& reader);
    void rebuild(SQLiteDatabase& reader);
    void applyChanges(SQLiteDatabase& reader);
    // `build` holds the tables that share texts while everything is read, or is null (no
    // sharing).
    Session read(const SQLiteDatabase::Row& row, Build* build);
    std::uint32_t addText(std::string_view utf8, TextIds* interner);
    bool textHolds(std::uint32_t text, const Needle& needle) const;

    SQLiteDatabase& m_writer;
    bool m_valid = false;
    bool m_stale = false; // read everything again at the next use
    std::int64_t m_dataVersion = 0;
    std::vector<Session> m_sessions;          // newest start first, then by rowid
    std::string m_folded;                     // every folded text in UTF-8, back to back
    std::vector<std::uint32_t> m_textEnds;    // text i ends at m_textEnds[i]
    QHash<std::uint32_t, QString> m_rawTexts; // texts whose fold moves their ASCII start
    std::size_t m_textsAddedSinceBuild = 0;
    std::vector<std::int64_t> m_toApply; // rowids changed up to the last catchUp()

    // What the update hook gathers, on the writer's thread.
    std::mutex m_hookMutex;
    std::vector<std::int64_t> m_changed; // rowids changed since the last catchUp()
    bool m_overflowed = true;            // too many, or a change the hook cannot name
    std::atomic<std::size_t> m_sessionCount = 0;
};

} // namespace vok
