#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vok {

class AppModel;
class PanelState;

// Takes the list's place while the open administration has no active project: points at the
// add button and at the studio settings.
class ProjectEmptyState : public QWidget {
    Q_OBJECT
public:
    ProjectEmptyState(AppModel& model, PanelState& state, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_hint;
    QPushButton* m_studio;
};

} // namespace vok
