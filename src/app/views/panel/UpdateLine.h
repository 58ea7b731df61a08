#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace vok {

class AppModel;
class NoteList;
class PanelState;
class PanelText;
class PlainButton;

// The notice at the top of the panel that a newer version is available: its release notes on
// request and the button that installs it (or, when this copy cannot replace itself, hands
// the package to the browser). Takes no room while there is no update.
class UpdateLine : public QWidget {
    Q_OBJECT
public:
    // Why the running copy cannot replace itself, or nothing when it can.
    using ReplaceProblem = std::function<std::optional<QString>()>;

    UpdateLine(AppModel& model, PanelState& state, QWidget* parent = nullptr);

    // The dark amber of the update symbol and the install button.
    static QColor updateInk();
    // "Installing…", "Download…" or "Install".
    static QString installTitle(bool isInstalling, bool hasProblem);
    // The problem as the installed app folder has it; a copy outside one cannot replace itself.
    static std::optional<QString> problemOfRunningCopy(const AppModel& model);

    // Tests stand in for the disk.
    void setReplaceProblem(ReplaceProblem problem);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void install();

    AppModel& m_model;
    PanelState& m_state;
    ReplaceProblem m_problem;
    PanelText* m_title;
    PlainButton* m_notesButton;
    PlainButton* m_install;
    QWidget* m_notesBox;
    NoteList* m_notes;
    PanelText* m_error;
};

} // namespace vok
