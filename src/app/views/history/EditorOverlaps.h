#pragma once

#include "model/Administration.h"
#include "model/TimeEntry.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <optional>

namespace vok {

class AppModel;

// What one overlap check found.
struct OverlapAnswer {
    // The other finished sessions the draft runs into, oldest first.
    QList<TimeEntry> conflicts;
    // The books could not be opened or asked: nothing is known about overlaps.
    bool failed = false;
};

// Asks the books a session belongs to, or the ones it moves to, which sessions it overlaps.
using OverlapQuery = std::function<QCoro::Task<OverlapAnswer>(
    TimeEntry draft, std::optional<Administration> movingTo)>;

// The model's books: the open store, or the target administration's when the session moves.
// The query itself runs on a worker, so a large or slow database never holds up the sheet.
OverlapQuery storeOverlaps(AppModel& model);

} // namespace vok
