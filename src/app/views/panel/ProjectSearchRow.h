#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vok {

class AppModel;
class FieldButton;
class PanelState;

// The filter field and the add button. Typing filters the list and arms its first match;
// Return starts what is armed, or resumes a paused session when nothing is. Space in the
// empty field pauses or resumes an open session.
class ProjectSearchRow : public QWidget {
    Q_OBJECT
public:
    ProjectSearchRow(AppModel& model, PanelState& state, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showFilter();
    void showAdding();
    // Space in the empty field while a session is open; true when it acted.
    bool pausesOrResumes(const QKeyEvent& key);

    AppModel& m_model;
    PanelState& m_state;
    QLineEdit* m_field;
    QToolButton* m_clear;
    FieldButton* m_add;
    QLabel* m_addSymbol;
};

} // namespace vok
