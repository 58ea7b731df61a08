#pragma once

#include "model/TimeEntry.h"

namespace vok {

// What a correction made on a copy of a session does to the session as it is stored now.
namespace SessionEdit {

// The stored session with only what the person changed: every field in which `edited`
// differs from `opened` (the copy the editor began with) takes the edited value, and the
// rest keep the stored one, so a stop, pause or resume made meanwhile stays. The project
// goes as a whole: number, name, client and the internal flag together.
TimeEntry applied(const TimeEntry& opened, const TimeEntry& edited, const TimeEntry& stored);

} // namespace SessionEdit

} // namespace vok
