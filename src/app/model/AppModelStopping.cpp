// Stopping a session and splitting it at midnight.
#include "app/model/AppModel.h"

namespace vok {

QCoro::Task<> AppModel::stop() {
    co_return;
}
void AppModel::splitAtMidnightIfNeeded() {}
void AppModel::watchForMidnight() {}

} // namespace vok
