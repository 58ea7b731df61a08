// The studio folder: the sync loop, mounts and wakes, membership.
#include "app/model/AppModel.h"

namespace vok {

void AppModel::startSharing() {}
void AppModel::watchForShare() {}
QCoro::Task<> AppModel::shareNow(bool, bool) {
    co_return;
}

} // namespace vok
