// Handing timesheets in.
#include "app/model/AppModel.h"

namespace vok {

void AppModel::startAutoUpload() {}

QCoro::Task<> AppModel::autoUploadNow() {
    co_return;
}

} // namespace vok
