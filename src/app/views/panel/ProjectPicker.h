#pragma once

#include "app/views/panel/AddProjectForm.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace vok {

class AppModel;
class PanelState;
class ProjectEmptyState;
class ProjectList;
class ProjectSearchRow;

// The panel's lower part: the search row, the add form while it is open, a divider, and the
// project list, or the empty state while the administration has no active project.
class ProjectPicker : public QWidget {
    Q_OBJECT
public:
    ProjectPicker(AppModel& model, PanelState& state, QWidget* parent = nullptr);
    ~ProjectPicker() override;

    ProjectSearchRow* searchRow() const { return m_searchRow; }
    ProjectList* list() const { return m_list; }
    ProjectEmptyState* emptyState() const { return m_emptyState; }
    // The add form while it is open.
    AddProjectForm* addForm() const { return m_form; }

private:
    void showAdding();
    void showEmptiness();

    AppModel& m_model;
    PanelState& m_state;
    QVBoxLayout* m_column;
    ProjectSearchRow* m_searchRow;
    ProjectList* m_list;
    ProjectEmptyState* m_emptyState;
    QPointer<AddProjectForm> m_form;
};

} // namespace vok
