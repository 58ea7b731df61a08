#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace vok {

class AppModel;
class ArmedInternalReadout;
class ArmedReadout;
class GlassButton;
class IdlePrompt;
class IdleReadout;
class PanelState;
class PanelText;
class PlainButton;
class RoundButton;
class RunningReadout;
class TaskPicker;
class Tracker;

// The top of the panel, where sessions are started, paused, resumed, stopped, switched and
// discarded. The idle face shows the day and, with something armed, the task, the note and
// Start; the running face shows the session with its buttons. An idle report waiting for an
// answer stands above either.
class SessionHeader : public QWidget {
    Q_OBJECT
public:
    SessionHeader(AppModel& model, PanelState& state, QWidget* parent = nullptr);

    // The text of the discard confirmation for a session that has run this long.
    static QString discardQuestion(double elapsed);

private:
    void refresh();
    void tick();
    void pause();
    void resume();
    void switchToArmed();
    void discard();
    // Shows the question or "Cancel recording"; the keyboard's focus goes along.
    void showConfirmation(bool confirming);

    AppModel& m_model;
    PanelState& m_state;

    IdlePrompt* m_idlePrompt;
    QWidget* m_idleFace;
    IdleReadout* m_idleReadout;
    ArmedInternalReadout* m_armedInternal;
    ArmedReadout* m_armed;
    TaskPicker* m_taskPicker;
    QLineEdit* m_note;
    QWidget* m_noteBox;
    QWidget* m_startGroup;
    RoundButton* m_start;

    QWidget* m_runningFace;
    RunningReadout* m_readout;
    RoundButton* m_pause;
    RoundButton* m_resume;
    RoundButton* m_stop;
    GlassButton* m_switch;
    PlainButton* m_cancelRecording;
    QWidget* m_confirmation;
    PanelText* m_question;
    QAbstractButton* m_keepTracking;
};

} // namespace vok
