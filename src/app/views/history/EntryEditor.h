#pragma once

#include "app/views/history/EditorOverlaps.h"
#include "model/Administration.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QCoro/QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimeEdit;
class QVBoxLayout;

namespace vok {

class AppModel;
class EditorHeader;

// The sheet that corrects one session: its day, times, pause, note, task and project, with
// the overlap check; Save hands the edited session to `save`, or moves it to another
// administration through the model, and closes the sheet once it was saved.
class EntryEditor : public QDialog {
    Q_OBJECT
public:
    // Gives the reason when nothing was saved: the sheet stays open and says it.
    using Save = std::function<QCoro::Task<std::optional<QString>>(const TimeEntry&)>;
    EntryEditor(AppModel& model, TimeEntry entry, Save save, QWidget* parent = nullptr);

    // The working copy; nothing is written before Save.
    const TimeEntry& draft() const { return m_draft; }
    // The sessions the last finished check found.
    const QList<TimeEntry>& conflicts() const { return m_conflicts; }
    // The last finished check could not ask the books.
    bool checkFailed() const { return m_checkFailed; }
    // The other administration Save moves the session to.
    const std::optional<Administration>& movingTo() const { return m_movingTo; }
    bool isValid() const;
    // Why the last Save wrote nothing, else what keeps the draft from being saved.
    std::optional<QString> problem() const;
    // A Save is being written.
    bool isSaving() const { return m_saving; }
    // Checks started and not yet finished, superseded ones included.
    bool isChecking() const { return m_checksRunning > 0; }
    EditorHeader* header() const { return m_header; }

    // Where the overlap checks ask; the model's books unless a test stands in for them.
    void setOverlapQuery(OverlapQuery query) { m_query = std::move(query); }

    // The edits the fields make.
    void setDay(QDate day);
    void setStartTime(QTime time);
    void setEndTime(QTime time);
    void removePause();
    void setTask(const QString& task);
    void choose(const Project& project);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setDraft(TimeEntry draft);
    void setMovingTo(std::optional<Administration> movingTo);
    void checkAgain();
    QCoro::Task<> checkConflicts(quint64 check);
    void save();
    QCoro::Task<> saveDraft();
    void refresh();
    void refreshConflicts();
    void refreshTasks();
    void fitNote();
    void fitFooter();
    void applyColours();

    AppModel& m_model;
    // The session as the sheet opened it: Save applies only what differs from it.
    const TimeEntry m_original;
    TimeEntry m_draft;
    Save m_save;
    OverlapQuery m_query;
    QList<TimeEntry> m_conflicts;
    bool m_checkFailed = false;
    std::optional<Administration> m_movingTo;
    quint64 m_checks = 0;
    int m_checksRunning = 0;
    bool m_opened = false;
    bool m_saving = false;
    std::optional<QString> m_refusal;

    EditorHeader* m_header;
    QVBoxLayout* m_form;
    QDateEdit* m_date;
    QTimeEdit* m_from;
    QWidget* m_toRow;
    QTimeEdit* m_to;
    QLabel* m_duration;
    QWidget* m_pausedRow;
    QLabel* m_paused;
    QPushButton* m_removePause;
    QLabel* m_checkNote;
    QWidget* m_overlaps;
    QWidget* m_overlapRows;
    QLabel* m_overlapCaption;
    QTextEdit* m_note;
    QWidget* m_taskSection;
    QComboBox* m_task;
    QWidget* m_notice;
    QLabel* m_noticeSymbol;
    QLabel* m_noticeText;
    QWidget* m_problem;
    QLabel* m_problemSymbol;
    QLabel* m_problemText;
    QPushButton* m_cancel;
    QPushButton* m_saveButton;
};

// Opens the editor as a window-modal sheet over `parent`; a save writes what was changed onto
// the session as stored then, through the model.
EntryEditor* openEntryEditor(AppModel& model, const TimeEntry& entry, QWidget* parent);

} // namespace vok
