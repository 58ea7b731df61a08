#include "app/views/history/HistoryCalendar.h"

namespace vok {

HistoryCalendar::HistoryCalendar(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {}

} // namespace vok
