#pragma once

#include "export/HoursArchive.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vok {

class AppModel;
class GlassButton;

// The review of an opened hours archive before it is added to the open books: where it comes
// from, what adding would change, the three choices, and Add or Cancel.
class ImportHours : public QWidget {
    Q_OBJECT
public:
    // Keeps nothing of the archive's sessions, so they go with the model's copy.
    ImportHours(AppModel& model, const HoursArchive& archive, QWidget* parent = nullptr);

    bool isImporting() const { return m_isImporting; }

Q_SIGNALS:
    // The window "file" should go.
    void dismissRequested();

private:
    void rebuildPlan();
    void refreshChoices();
    void refreshButtons();
    void refreshError();
    void add();
    void close();

    AppModel& m_model;
    bool m_fileHasTasks;
    bool m_isImporting = false;
    bool m_openedOnAdd = false;
    QVBoxLayout* m_planColumn;
    QWidget* m_plan = nullptr;
    QCheckBox* m_clashes = nullptr;
    QCheckBox* m_names = nullptr;
    QCheckBox* m_tasks = nullptr;
    QWidget* m_error = nullptr;
    QVBoxLayout* m_errorColumn;
    QPushButton* m_cancel;
    GlassButton* m_add;
};

} // namespace vok
