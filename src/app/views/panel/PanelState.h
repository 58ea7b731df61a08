#pragma once

#include "app/model/ModelTypes.h"
#include "model/Project.h"

#include <QObject>

#include <optional>

namespace vok {

// The panel's presentation state, shared by its sections (header, picker, editor, footer).
// It lives as long as the panel and is never saved. Each setter signals only a real change.
class PanelState : public QObject {
    Q_OBJECT
public:
    // The project list shows up to this many rows; fewer where the screen is short.
    static constexpr int mostListRows = 6;
    static constexpr int listRowHeight = 48;

    explicit PanelState(QObject* parent = nullptr)
        : QObject(parent) {}

    bool filterFocused() const { return m_filterFocused; }
    bool isAddingProject() const { return m_isAddingProject; }
    bool showsUpdateNotes() const { return m_showsUpdateNotes; }
    bool showsConnectionInfo() const { return m_showsConnectionInfo; }
    bool isConfirmingCancel() const { return m_isConfirmingCancel; }
    bool showsDetails() const { return m_showsDetails; }
    const std::optional<Project>& editingProject() const { return m_editingProject; }
    // The most the project list may take. On a short screen it gives up pixels rather than
    // whole rows, so that what unfolds elsewhere in the panel takes its room steadily.
    int listHeight() const { return m_listHeight; }
    // The rows wholly in view at that height.
    int listRows() const { return m_listHeight / listRowHeight; }

    void setFilterFocused(bool value) { assign(m_filterFocused, value); }
    void setAddingProject(bool value) { assign(m_isAddingProject, value); }
    void setShowsUpdateNotes(bool value) { assign(m_showsUpdateNotes, value); }
    void setShowsConnectionInfo(bool value) { assign(m_showsConnectionInfo, value); }
    void setConfirmingCancel(bool value) { assign(m_isConfirmingCancel, value); }
    void setShowsDetails(bool value) { assign(m_showsDetails, value); }
    void setEditingProject(const std::optional<Project>& value) { assign(m_editingProject, value); }
    void setListHeight(int value) {
        value = qBound(listRowHeight, value, mostListRows * listRowHeight);
        if (value == m_listHeight)
            return;
        m_listHeight = value;
        Q_EMIT listHeightChanged();
    }

Q_SIGNALS:
    // Any field changed; sections re-read what they show.
    void changed();
    // Apart from changed(): it changes at every frame of a fold on a short screen.
    void listHeightChanged();
    // The panel set the model's section and closed: the shell opens and fronts "main".
    void mainWindowRequested();
    // Close the panel.
    void dismissRequested();
    // The panel opened: typing goes to the search field.
    void filterFocusRequested();
    // Down or Up armed the next or previous project: a reader hears which, wherever the
    // keyboard's focus stays.
    void armStepped();
    // Quit the program.
    void quitRequested();
    // A press started, paused or resumed the session: the sentence a reader hears for it.
    void pressDone(const QString& sentence);

private:
    template <typename T>
    void assign(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        Q_EMIT changed();
    }

    bool m_filterFocused = false;
    bool m_isAddingProject = false;
    bool m_showsUpdateNotes = false;
    bool m_showsConnectionInfo = false;
    bool m_isConfirmingCancel = false;
    bool m_showsDetails = false;
    std::optional<Project> m_editingProject;
    int m_listHeight = mostListRows * listRowHeight;
};

} // namespace vok
