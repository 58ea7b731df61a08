// Handing timesheets in.
#include "app/model/AppModel.h"

namespace vok {

void AppModel::startAutoUpload() {}

} // namespace vok
