/*
 * Measures a session, takes it through running, paused and ended, and converts it to and from
 * JSON. Its state lies in two optional moments: neither set means running, pausedAt alone means
 * paused, and endedAt means ended. A pause in progress is held only as its start; resume() adds it
 * to pausedSeconds, and until then duration() and pausedTime() work out the open part themselves.
 */
#include "model/TimeEntry.h"

#include "model/RecordText.h"
#include "platform/HostInfo.h"
#include "support/JsonRead.h"
#include "support/Uuid.h"

#include <algorithm>

namespace vok {

// qHash() may only take in what is compared here, text by the matching textHash(), or equal
// sessions could get different hashes.
bool TimeEntry::operator==(const TimeEntry& o) const {
    return sameText(id, o.id) && sameText(machineName, o.machineName) && startedAt == o.startedAt &&
           endedAt == o.endedAt && pausedAt == o.pausedAt && pausedSeconds == o.pausedSeconds &&
           sameText(projectSerial, o.projectSerial) && sameText(projectName, o.projectName) &&
           isInternal == o.isInternal && sameText(clientName, o.clientName) &&
           sameText(note, o.note) && sameText(task, o.task) && uploadedAt == o.uploadedAt &&
           createdAt == o.createdAt && updatedAt == o.updatedAt && deletedAt == o.deletedAt;
}

double TimeEntry::duration(Instant now) const {
    const Instant end = endedAt.value_or(now);
    // The open pause grows as fast as `now`, so a paused session stands still. Started at 0 with
    // 300 s paused earlier and a pause since 1000: at 1600 it is 1600 - (300 + 600) = 700, at 2000
    // it is 2000 - (300 + 1000) = 700.
    const double openPause = pausedAt ? std::max(0.0, end - *pausedAt) : 0.0;
    const double result = end - startedAt - (pausedSeconds + openPause);
    return std::max(0.0, result);
}

double TimeEntry::pausedTime(Instant upTo) const {
    return pausedSeconds + (pausedAt ? std::max(0.0, upTo - *pausedAt) : 0.0);
}

Project TimeEntry::project(Instant now) const {
    return Project{projectSerial, projectName, clientName, true, now, now};
}

void TimeEntry::pause(Instant at) {
    // Pausing a paused session does nothing, so the first start of the pause is kept.
    if (isTicking())
        pausedAt = at;
}

void TimeEntry::resume(Instant at) {
    if (!pausedAt)
        return;
    // A moment before the pause began adds 0 instead of shrinking the total. The reset must
    // follow, or the same pause would be counted again.
    pausedSeconds += std::max(0.0, at - *pausedAt);
    pausedAt.reset();
}

void TimeEntry::stop(Instant at) {
    if (!isOpen())
        return;
    if (pausedAt) {
        // A paused session ends where its pause began; the open pause is not added.
        endedAt = std::max(*pausedAt, startedAt);
        // pausedTime() looks at pausedAt alone, so a start left behind would keep its result
        // growing after the end.
        pausedAt.reset();
    } else {
        // An end before the start is moved to the start, giving a length of 0.
        endedAt = std::max(at, startedAt);
    }
}

TimeEntry TimeEntry::restored() const {
    TimeEntry copy = *this;
    // Must come before the reset below, since the end is taken from deletedAt. A session paused
    // when it was deleted ends at the start of that pause instead.
    if (copy.isOpen() && copy.deletedAt)
        copy.stop(*copy.deletedAt);
    copy.deletedAt.reset();
    return copy;
}

TimeEntry TimeEntry::moved(const Project& target) const {
    TimeEntry copy = *this;
    copy.projectSerial = target.serial;
    copy.projectName = target.name;
    copy.clientName = target.clientName;
    copy.isInternal = false;
    copy.updatedAt = Clock::now();
    return copy;
}

bool TimeEntry::isTooShortToKeep() const {
    // Pauses do not count towards the minimum: 90 s with 40 s paused is 50 s, too short. The
    // current time has no effect, as the session is closed here.
    return !isOpen() && duration(Clock::now()) < minimumRecorded;
}

TimeEntry TimeEntry::makeInternal(const QString& description, const QString& machineName,
                                  Instant startedAt) {
    const Instant now = Clock::now();
    // Fields left out take their defaults: with no endedAt or pausedAt the session is running, and
    // its project number is empty.
    return TimeEntry{.id = newUuidString(),
                     .machineName = machineName,
                     .startedAt = startedAt,
                     .projectName = description,
                     .isInternal = true,
                     .createdAt = now,
                     .updatedAt = now};
}

QString TimeEntry::projectSerialForDisplay() const {
    if (isInternal || Project::serialNeedsNumber(projectSerial))
        return projectName;
    return projectSerial;
}

bool TimeEntry::matches(const Search::Needle& needle) const {
    // Internal and unnumbered sessions offer empty text as their number, so a search does not hit
    // the placeholder serial.
    const QString number =
        isInternal || Project::serialNeedsNumber(projectSerial) ? QString() : projectSerial;
    return needle.matchesRaw({number, clientName, projectName, note, machineName});
}

bool TimeEntry::matches(const QString& query) const {
    return matches(Search::Needle(query));
}

QString TimeEntry::currentMachineName() {
    return HostInfo::localizedName();
}

JsonValue TimeEntry::toJson(DateCoding dates) const {
    JsonValue object = JsonValue::object();
    const auto insertOptionalDate = [&](const QString& key, const std::optional<Instant>& t) {
        // An absent moment writes no key at all, which optionalDate() in fromJson() accepts.
        if (t)
            object.insert(key, dateJson(*t, dates));
    };
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("machineName"), machineName);
    object.insert(QStringLiteral("startedAt"), dateJson(startedAt, dates));
    insertOptionalDate(QStringLiteral("endedAt"), endedAt);
    insertOptionalDate(QStringLiteral("pausedAt"), pausedAt);
    object.insert(QStringLiteral("pausedSeconds"), pausedSeconds);
    object.insert(QStringLiteral("projectSerial"), projectSerial);
    object.insert(QStringLiteral("projectName"), projectName);
    object.insert(QStringLiteral("isInternal"), isInternal);
    object.insert(QStringLiteral("clientName"), clientName);
    object.insert(QStringLiteral("note"), note);
    object.insert(QStringLiteral("task"), task);
    insertOptionalDate(QStringLiteral("uploadedAt"), uploadedAt);
    object.insert(QStringLiteral("createdAt"), dateJson(createdAt, dates));
    object.insert(QStringLiteral("updatedAt"), dateJson(updatedAt, dates));
    insertOptionalDate(QStringLiteral("deletedAt"), deletedAt);
    return object;
}

TimeEntry TimeEntry::fromJson(const QJsonObject& object, DateCoding dates) {
    TimeEntry entry;
    entry.id = requiredUuid(object, u"id");
    entry.machineName = requiredString(object, u"machineName");
    entry.startedAt = requiredDate(object, u"startedAt", dates);
    entry.endedAt = optionalDate(object, u"endedAt", dates);
    entry.pausedAt = optionalDate(object, u"pausedAt", dates);
    entry.pausedSeconds = requiredDouble(object, u"pausedSeconds");
    entry.projectSerial = requiredString(object, u"projectSerial");
    entry.projectName = requiredString(object, u"projectName");
    entry.isInternal = requiredBool(object, u"isInternal");
    entry.clientName = requiredString(object, u"clientName");
    entry.note = requiredString(object, u"note");
    entry.task = requiredString(object, u"task");
    entry.uploadedAt = optionalDate(object, u"uploadedAt", dates);
    entry.createdAt = requiredDate(object, u"createdAt", dates);
    entry.updatedAt = requiredDate(object, u"updatedAt", dates);
    entry.deletedAt = optionalDate(object, u"deletedAt", dates);
    return entry;
}

size_t qHash(const TimeEntry& e, size_t seed) noexcept {
    const auto optional = [](const std::optional<Instant>& t) {
        // The constant keeps a moment whose own hash is 0 apart from an absent one, which gives 0.
        return t ? ::qHash(*t) ^ 0x9E3779B9u : size_t(0);
    };
    return qHashMulti(seed, textHash(e.id), textHash(e.machineName), e.startedAt,
                      optional(e.endedAt), optional(e.pausedAt), e.pausedSeconds,
                      textHash(e.projectSerial), textHash(e.projectName), e.isInternal,
                      textHash(e.clientName), textHash(e.note), textHash(e.task),
                      optional(e.uploadedAt), e.createdAt, e.updatedAt, optional(e.deletedAt));
}

} // namespace vok
