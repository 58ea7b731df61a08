// The history and the period it shows.
#include "app/model/AppModel.h"

namespace vok {

QCoro::Task<> AppModel::refreshHistory() {
    co_return;
}

} // namespace vok
