#pragma once

#include "model/Project.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vok {

// A field counts as filled when something is left after spaces and tabs are cut from both
// ends; line breaks count as text.
bool isFilledField(const QString& text);

// The sheet in which a project's name, client and number are edited. Nothing is written until
// Save, which hands the three texts over exactly as typed and closes the sheet.
class ProjectEditor : public QDialog {
    Q_OBJECT
public:
    using Save =
        std::function<void(const QString& name, const QString& clientName, const QString& number)>;

    // Window-modal over `parent`'s window.
    ProjectEditor(const Project& project, Save save, QWidget* parent = nullptr);

    const Project& project() const { return m_project; }
    // The line under the fields for the number as typed.
    static QString footerText(const Project& project, const QString& number);

private:
    void refresh();

    Project m_project;
    Save m_save;
    QLineEdit* m_name;
    QLineEdit* m_client;
    QLineEdit* m_number;
    QLabel* m_footer;
    QPushButton* m_saveButton;
};

} // namespace vok
