#pragma once

#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QWidget>

#include <functional>

namespace vok {

// The card with one session's facts, under its project, with Edit, Delete and Close. It acts
// only through the callbacks its host gives.
class SessionDetailsCard : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    SessionDetailsCard(TimeEntry entry, Project project, Action onEdit, Action onDelete,
                       Action onClose, QWidget* parent = nullptr);

private:
    [[maybe_unused]] TimeEntry m_entry;
    [[maybe_unused]] Project m_project;
    [[maybe_unused]] Action m_onEdit;
    [[maybe_unused]] Action m_onDelete;
    [[maybe_unused]] Action m_onClose;
};

} // namespace vok
