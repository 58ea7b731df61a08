// Projects and the task list.
#include "app/model/AppModel.h"

namespace vok {

QCoro::Task<> AppModel::reloadTaskList() {
    co_return;
}

} // namespace vok
