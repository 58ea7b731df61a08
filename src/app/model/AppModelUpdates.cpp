// Update checks, install and relaunch.
#include "app/model/AppModel.h"

namespace vok {

QCoro::Task<> AppModel::checkForUpdate() {
    co_return;
}
void AppModel::startUpdateChecks() {}

} // namespace vok
