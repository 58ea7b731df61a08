#pragma once

#include "app/model/Job.h"
#include "app/model/ModelTypes.h"
#include "model/Project.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QWindow;

namespace vok {

class AppModel;
class Divider;
class PanelState;
class SessionHeader;
class StatusLine;
class Tracker;
class UpdateLine;

// The panel under the tray clock, 380 pixels wide, as tall as its content: the update line,
// the session header, the status line, the picker (or the inline editor), the connection
// explanation while asked for, and the footer. On a screen too short for it, the list shows
// fewer rows and then the part above the footer scrolls: the footer stays in view. While the
// pointer is on the panel, what appears or goes takes its room around what lies under the
// pointer, the part above the footer scrolling rather than moving it, except that a session's
// header never scrolls out of view; once the pointer left, the panel takes its own shape. It owns
// the panel's shared state and handles the arrows and Escape at its root.
//
// The picker, the inline editor, the connection badge and explanation and the administration
// switcher are made by their own sections and handed in; until then their places are empty.
class TrackerPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 380;

    explicit TrackerPopover(AppModel& model, QWidget* parent = nullptr);
    ~TrackerPopover() override;

    PanelState& state() const { return *m_state; }

    // The picker area: search row, add form and list. The panel takes ownership.
    void setPicker(QWidget* picker);
    // Makes the inline editor shown in the picker's place while state().editingProject() is
    // set; the panel deletes an editor when the project changes or editing ends.
    void setInlineEditorFactory(std::function<QWidget*(const Project&)> factory);
    // The footer's connection badge; a click on it shows or hides the connection
    // explanation. A button's clicked() is used; any other widget is watched for a left click.
    void setConnectionBadge(QWidget* badge);
    // The explanation shown above the footer while state().showsConnectionInfo().
    void setConnectionInfo(QWidget* info);
    // The administration switcher beside the connection badge.
    void setAdministrationBadge(QWidget* badge);

    // The tallest the panel may be (the room on the screen); 0 for no limit. Where the
    // content is taller, the project list shows fewer rows.
    void setHeightLimit(int height);

    // The one way into the main window: sets the section (only when it differs), closes the
    // panel, then asks for the main window.
    void open(MainWindowSection section);

public Q_SLOTS:
    // The shell calls this each time the panel shows: a session that crossed midnight is
    // split before the user acts on it.
    void shown();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void currentMayHaveChanged();
    void showPickerOrEditor();
    void showConnectionInfo();
    // What Tab visits, in the order the panel reads.
    QList<QWidget*> tabStops() const;
    // Escape closes or clears one thing; false when there was nothing to close.
    bool escape();
    void fitHeight();
    // Where the part above the footer shows from, and how much of it, while the pointer holds
    // what lies under it in place; false when nothing is held.
    bool heldPlace(int contentHeight, int room, int& scroll, int& shown);
    // Whether the header shows a session, running, paused or starting.
    bool sessionShows() const;
    // Notes what lies under the pointer at `at` (in the panel), and where.
    void holdUnder(QPoint at);
    void letGo();
    void applyScrollColours();

    AppModel& m_model;
    PanelState* m_state;
    std::optional<QString> m_currentId;
    Job m_showJob;

    UpdateLine* m_updateLine;
    QWidget* m_headerArea;
    SessionHeader* m_header;
    StatusLine* m_statusLine;
    QWidget* m_pickerArea;
    QVBoxLayout* m_pickerLayout;
    QPointer<QWidget> m_picker;
    QPointer<QWidget> m_editor;
    std::optional<Project> m_editorProject;
    std::function<QWidget*(const Project&)> m_editorFactory;
    int m_heightLimit = 0;
    bool m_fitting = false;
    QWidget* m_connectionArea;
    QVBoxLayout* m_connectionLayout;
    QPointer<QWidget> m_connectionInfo;
    // All but the footer, in a scroll area that scrolls only on a short screen.
    QWidget* m_scrolled;
    QScrollArea* m_scroll;
    QWidget* m_footer;
    QPointer<QWidget> m_connectionBadge;
    QPointer<QWidget> m_administrationBadge;
    QWidget* m_connectionSlot;
    QWidget* m_administrationSlot;
    // The pointer's window, watched for the pointer's moves and clicks.
    QPointer<QWindow> m_pointerWindow;
    // What lies under the pointer and its top in the panel: while the pointer stays on the
    // panel, what a click (or anything else) makes appear takes its room around it.
    bool m_holding = false;
    QPointer<QWidget> m_held;
    int m_heldTop = 0;
    // Where the part above the footer shows from while held; -1 where nothing is held.
    int m_heldScroll = -1;
};

} // namespace vok
