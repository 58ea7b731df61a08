#pragma once

#include "model/TimeEntry.h"

#include <QDialog>

#include <functional>

namespace vok {

class AppModel;

// The sheet that corrects one session: its day, times, pause, note, task and project, with
// the overlap check; Save hands the edited session to `save`, or moves it to another
// administration through the model.
class EntryEditor : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<void(const TimeEntry&)>;
    EntryEditor(AppModel& model, TimeEntry entry, Save save, QWidget* parent = nullptr);

private:
    [[maybe_unused]] AppModel& m_model;
    [[maybe_unused]] TimeEntry m_draft;
    [[maybe_unused]] Save m_save;
};

// Opens the editor as a window-modal sheet over `parent`; a save writes the session through
// the tracker and refreshes the history.
EntryEditor* openEntryEditor(AppModel& model, const TimeEntry& entry, QWidget* parent);

} // namespace vok
