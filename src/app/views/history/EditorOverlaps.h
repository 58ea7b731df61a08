#pragma once

#include "app/model/ModelTypes.h"
#include "model/Administration.h"
#include "model/TimeEntry.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <optional>

namespace vok {

class AppModel;

// Asks the books a session belongs to, or the ones it moves to, which sessions it overlaps.
using OverlapQuery = std::function<QCoro::Task<OverlapAnswer>(
    TimeEntry draft, std::optional<Administration> movingTo)>;

// The model's check: the open books, or the target administration's when the session moves,
// opened and asked on a worker, so a large, migrating or locked database never holds up the sheet.
OverlapQuery storeOverlaps(AppModel& model);

} // namespace vok
