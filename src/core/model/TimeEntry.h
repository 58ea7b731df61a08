#pragma once

#include "model/DateCoding.h"
#include "model/Project.h"
#include "model/Search.h"
#include "support/Instant.h"
#include "support/JsonWriter.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace vok {

// One tracked session: work on one project (or internal time) on one computer. Build one with
// designated initialisers: TimeEntry{.id = ..., .startedAt = ...}.
struct TimeEntry {
    QString id; // canonical UUID text; a malformed one read from the store is kept as stored
    QString machineName;
    Instant startedAt = 0;
    std::optional<Instant> endedAt;  // absent while open (running or paused)
    std::optional<Instant> pausedAt; // start of the pause in progress
    double pausedSeconds = 0;        // total of the pauses already ended
    QString projectSerial;           // empty for internal time; "LOCAL:..." while unnumbered
    QString projectName;             // for internal time: the description of the work
    bool isInternal = false;
    QString clientName;
    QString note;
    QString task;
    std::optional<Instant> uploadedAt;
    Instant createdAt = 0;
    Instant updatedAt = 0;
    std::optional<Instant> deletedAt;

    // The shortest session that stays in the store, in seconds.
    static constexpr double minimumRecorded = 60;

    // Field-wise; texts by canonical equivalence.
    bool operator==(const TimeEntry& other) const;

    // Tracked seconds, never negative; `now` matters only while the session is open.
    double duration(Instant now) const;
    // pausedSeconds plus the open pause up to the given moment (never negative).
    double pausedTime(Instant upTo) const;

    // The project as the session knows it: active, both times `now`.
    Project project(Instant now) const;

    bool isUploaded() const { return uploadedAt.has_value(); }
    bool isOpen() const { return !endedAt.has_value(); }
    bool isPaused() const { return isOpen() && pausedAt.has_value(); }
    bool isTicking() const { return isOpen() && !pausedAt.has_value(); }

    // Pause, resume and stop change only their own fields, never updatedAt: the store
    // stamps that when the record is saved.
    void pause(Instant at);
    void resume(Instant at);
    void stop(Instant at);

    // The session as a restore from the deleted ones brings it back: one deleted while open
    // ends where it was deleted, so its length no longer grows. Its length is the deleted
    // session's length wherever that is shown.
    TimeEntry restored() const;

    // A copy on the given project (no longer internal), updatedAt the current time.
    TimeEntry moved(const Project& project) const;

    // Closed and shorter than minimumRecorded (a session of exactly 60 s stays).
    bool isTooShortToKeep() const;

    // A new open session of internal time, created and updated now.
    static TimeEntry makeInternal(const QString& description, const QString& machineName,
                                  Instant startedAt);

    // The project name for internal time or an unnumbered project, else the number.
    QString projectSerialForDisplay() const;

    // Searches number (numbered projects only), client, project name, note and computer.
    bool matches(const Search::Needle& needle) const;
    bool matches(const QString& query) const;

    // This computer's name: its pretty name, else its host name.
    static QString currentMachineName();

    // JSON object keyed by the field names; absent optionals are left out.
    JsonValue toJson(DateCoding dates) const;
    // Strict: a missing required key or a wrong type throws vok::DecodingError.
    static TimeEntry fromJson(const QJsonObject& object, DateCoding dates);
};

size_t qHash(const TimeEntry& entry, size_t seed = 0) noexcept;

} // namespace vok

// Every member moves by its bytes alone, so lists of sessions grow without copying each one.
Q_DECLARE_TYPEINFO(vok::TimeEntry, Q_RELOCATABLE_TYPE);
