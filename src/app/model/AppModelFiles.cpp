// The hours archive, opened files and imports.
#include "app/model/AppModel.h"

namespace vok {

QCoro::Task<> AppModel::exportHours() {
    co_return;
}
void AppModel::chooseFileToOpen() {}

} // namespace vok
