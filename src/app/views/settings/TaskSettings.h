#pragma once

#include "app/views/components/Screen.h"
#include "model/Administration.h"
#include "model/TaskList.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vok {

class AppModel;

// The Tasks screen: whether every session records a task, and the open administration's own
// tasks after the fixed "General". Each edit hands a whole new list to the model. Edits are
// saved one after another, and each starts from the last list handed over, so quick edits in a
// row never undo one another.
class TaskSettings : public Screen {
    Q_OBJECT
public:
    explicit TaskSettings(AppModel& model, QWidget* parent = nullptr);

    // How an edited list is saved; the model's saveTaskList unless a test says otherwise.
    using Saver = std::function<QCoro::Task<>(bool isEnabled, QStringList tasks)>;
    void setSaver(Saver saver);

    // The list edits start from: the last one handed to a save still running, else the
    // model's.
    TaskList workingList() const;
    // "Kept on this computer, like everything …" or the studio sentence.
    static QString sharingNote(const Administration& administration);

    void add();
    void move(const QString& task, int step);
    void remove(const QString& task);
    void setEnabled(bool isEnabled);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Saves;
    void save(bool isEnabled, const QStringList& tasks);
    static QCoro::Task<> drain(std::shared_ptr<Saves> saves, QPointer<TaskSettings> page);
    void refresh();
    QWidget* row(const QString& task, bool isFixed, const TaskList& list);

    AppModel& m_model;
    std::shared_ptr<Saves> m_saves;
    QVBoxLayout* m_headerSlot;
    QCheckBox* m_switch;
    QVBoxLayout* m_switchSlot;
    QVBoxLayout* m_rows;
    QLineEdit* m_newTask;
    QPushButton* m_addButton;
    QString m_administrationId;
};

} // namespace vok
