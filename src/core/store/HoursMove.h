#pragma once

#include "support/Error.h"

#include <QString>

namespace vok {

class EntryStore;
struct TimeEntry;

// Moving a finished session from one administration's store to another's.
class HoursMove {
public:
    HoursMove() = delete;

    class MoveError : public Error {
    public:
        enum class Kind {
            stillRunning,
            // Source and target are one database: saving and then removing would lose it.
            sameStore,
        };

        explicit MoveError(Kind kind);
        Kind kind() const { return m_kind; }
        bool operator==(const MoveError& other) const { return m_kind == other.m_kind; }

    private:
        Kind m_kind;
    };

    // Copies the session into the target (adding its project there when the target lacks the
    // number), then takes it out of the source: removed when never handed in, soft-deleted when
    // it was, so the removal reaches its timesheet. Store errors pass through unchanged; when
    // the source refuses, the copy written into the target is taken out again first, so the
    // session is never in both books.
    static void move(const TimeEntry& entry, EntryStore& from, EntryStore& to,
                     const QString& machineName);
};

} // namespace vok
