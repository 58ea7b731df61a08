#include "app/views/panel/ProjectPicker.h"

#include "Tracker.h"
#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/panel/AddProjectForm.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/ProjectEmptyState.h"
#include "app/views/panel/ProjectList.h"
#include "app/views/panel/ProjectSearchRow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace vok {

ProjectPicker::ProjectPicker(AppModel& model, PanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_column(new QVBoxLayout(this))
    , m_searchRow(new ProjectSearchRow(model, state))
    , m_list(new ProjectList(model, state))
    , m_emptyState(new ProjectEmptyState(model, state)) {
    setObjectName(QStringLiteral("projectPicker"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_searchRow);
    m_column->addWidget(new Divider);
    m_column->addWidget(m_list);
    m_column->addWidget(m_emptyState);

    connect(&m_state, &PanelState::changed, this, &ProjectPicker::showAdding);
    auto* books = new BooksFollower(m_model, this);
    books->onTracker(&Tracker::projectsChanged, [this] { showEmptiness(); });
    books->afterTrackerSwitch([this] { showEmptiness(); });
    showEmptiness();
    showAdding();
}

ProjectPicker::~ProjectPicker() {
    // Closing the picker moves the focus out of the search field, which changes the panel's
    // state while the children go: this part of the picker must not hear it.
    disconnect(&m_state, nullptr, this, nullptr);
}

void ProjectPicker::showEmptiness() {
    const bool empty = m_model.tracker()->projects().isEmpty();
    m_list->setVisible(!empty);
    m_emptyState->setVisible(empty);
}

void ProjectPicker::showAdding() {
    const bool adding = m_state.isAddingProject();
    if (adding && !m_form) {
        // The form guesses from the search text only when nothing matched it.
        const QString searched =
            m_model.pickerProjects().isEmpty() ? m_model.projectFilter() : QString();
        m_form = new AddProjectForm(m_model, m_state, searched);
        m_column->insertWidget(1, m_form);
    } else if (!adding && m_form) {
        // Taken first: moving the focus below changes the state, which asks here again.
        AddProjectForm* form = m_form;
        m_form = nullptr;
        // The focus goes back to the search, where Return starts what the form armed.
        if (form->isAncestorOf(QApplication::focusWidget()))
            m_searchRow->field()->setFocus(Qt::OtherFocusReason);
        // Its pending work checks that the form still exists.
        form->hide();
        form->deleteLater();
    }
}

} // namespace vok
