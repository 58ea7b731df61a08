#pragma once

namespace vok {

class SQLiteDatabase;

// The books note, as their rows change, where the person's timesheets may no longer hold what
// the sessions make: the start of every finished session added, changed in anything a sheet
// lists, deleted, restored or removed, before and after the change, with its id. Built-in SQL
// triggers write the notes, so every path that writes sessions feeds them, whatever program it is;
// they note only while the books hand timesheets in (a row in meta says so).
class TimesheetChanges {
public:
    TimesheetChanges() = delete;

    // The meta key whose row turns the noting on; its value tells whether the sheets written
    // before were compared with the books.
    static const char* const metaKey;

    // Makes the notes' table and the triggers when missing, in the caller's transaction.
    static void prepare(SQLiteDatabase& db);
    // Brings notes of an older layout, which named only the start, to name the session too:
    // the id tells a session these books removed from one they never held.
    static void noteIds(SQLiteDatabase& db);
    // Takes the triggers away (the table and its notes stay), so that emptying the books
    // notes nothing.
    static void dropTriggers(SQLiteDatabase& db);

    // The sessions these books removed for good (bin emptied, moved to other books), by id,
    // kept as long as the books: a sheet in any studio folder may still list one, and only
    // these books can take it off. Unlike the notes they are kept whatever the watch, since no
    // hand-in elsewhere tells that every sheet listing the session was written again. A trigger
    // writes them; makes the table and the trigger when missing, in the caller's transaction.
    static void keepRemovals(SQLiteDatabase& db);
    // Takes the notes' ids of sessions no row holds any more into the removals: older books
    // kept a removal only in its note.
    static void takeRemovalsFromNotes(SQLiteDatabase& db);
    // Empties the removals with the books: emptied books speak for none of their old sessions.
    // Run with the books' rows gone, and the trigger away meanwhile (see dropTriggers).
    static void forgetRemovals(SQLiteDatabase& db);
};

} // namespace vok
