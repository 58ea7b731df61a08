#include "app/views/history/SessionDetailsCard.h"

namespace vok {

SessionDetailsCard::SessionDetailsCard(TimeEntry entry, Project project, Action onEdit,
                                       Action onDelete, Action onClose, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_project(std::move(project))
    , m_onEdit(std::move(onEdit))
    , m_onDelete(std::move(onDelete))
    , m_onClose(std::move(onClose)) {
    setFixedWidth(320);
}

} // namespace vok
