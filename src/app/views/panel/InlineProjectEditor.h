#pragma once

#include "model/Project.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace vok {

class AppModel;
class GlassButton;
class PanelState;

// Edits one project's number, client and name inside the panel, in the picker's place. Save
// closes it at once and hands the texts to the model; Cancel closes it. Escape is the panel's.
class InlineProjectEditor : public QWidget {
    Q_OBJECT
public:
    InlineProjectEditor(AppModel& model, PanelState& state, const Project& project,
                        QWidget* parent = nullptr);

    const Project& project() const { return m_project; }
    bool isValid() const;
    static QString footerText(const Project& project, const QString& number);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppModel& m_model;
    PanelState& m_state;
    Project m_project;
    QLineEdit* m_number;
    QLineEdit* m_client;
    QLineEdit* m_name;
    QLabel* m_footer;
    GlassButton* m_save;
    bool m_focused = false;
};

} // namespace vok
