/*
 * Merges a correction three ways: a field counts as changed where the edited copy differs from the
 * opened one, and only then replaces the stored value.
 */
#include "app/model/SessionEdit.h"

namespace vok::SessionEdit {

namespace {

// With pausedSeconds opened at 60 and stored now at 300, an edited 60 leaves the 300, while an
// edited 90 replaces it.
template <typename T>
void takeChanged(T TimeEntry::*field, const TimeEntry& opened, const TimeEntry& edited,
                 TimeEntry& result) {
    if (edited.*field != opened.*field)
        result.*field = edited.*field;
}

bool sameProject(const TimeEntry& a, const TimeEntry& b) {
    return a.projectSerial == b.projectSerial && a.projectName == b.projectName &&
           a.clientName == b.clientName && a.isInternal == b.isInternal;
}

} // namespace

TimeEntry applied(const TimeEntry& opened, const TimeEntry& edited, const TimeEntry& stored) {
    // Starting from the stored copy keeps fields that are not compared below, such as the id.
    TimeEntry result = stored;
    takeChanged(&TimeEntry::startedAt, opened, edited, result);
    takeChanged(&TimeEntry::endedAt, opened, edited, result);
    takeChanged(&TimeEntry::pausedAt, opened, edited, result);
    takeChanged(&TimeEntry::pausedSeconds, opened, edited, result);
    takeChanged(&TimeEntry::note, opened, edited, result);
    takeChanged(&TimeEntry::task, opened, edited, result);
    // One differing field copies all four, so the result can't mix two projects.
    if (!sameProject(opened, edited)) {
        result.projectSerial = edited.projectSerial;
        result.projectName = edited.projectName;
        result.clientName = edited.clientName;
        result.isInternal = edited.isInternal;
    }
    return result;
}

} // namespace vok::SessionEdit
