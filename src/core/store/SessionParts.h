#pragma once

namespace vok {

class SQLiteDatabase;
struct Calendar;

// A session that runs past midnight is written as one row per day, and a day with no second
// worked is not written at all. The rows of its finished days are tied to the row still open,
// so that its whole length is known over any gap, whatever other rows lie around it, and
// across restarts. Only the open session's days are tied; the tie goes when it ends.
class SessionParts {
public:
    SessionParts() = delete;

    // Makes the table of ties when missing, in the caller's transaction.
    static void prepare(SQLiteDatabase& db);
    // Books from before the ties: the open session's days are the rows its splits left, each
    // ending at the first midnight after its own start, on the same computer and work, where
    // the next day starts; or, past days paused whole and so not written, this computer's
    // last row in the fortnight before a day that starts at midnight. Those were the days the
    // program counted as the session's then.
    static void tieSplitRows(SQLiteDatabase& db, const Calendar& calendar);
};

} // namespace vok
