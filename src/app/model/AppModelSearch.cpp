// Search.
#include "app/model/AppModel.h"

namespace vok {

void AppModel::rerunSearch() {}

} // namespace vok
