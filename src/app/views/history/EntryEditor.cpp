#include "app/views/history/EntryEditor.h"

#include "app/model/AppModel.h"
#include "app/views/ViewJobs.h"

namespace vok {

namespace {

QCoro::Task<> saveEdited(AppModel* model, TimeEntry entry) {
    model->tracker()->update(entry);
    co_await model->refreshHistory();
}

} // namespace

EntryEditor::EntryEditor(AppModel& model, TimeEntry entry, Save save, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_draft(std::move(entry))
    , m_save(std::move(save)) {
    setWindowTitle(QStringLiteral("Edit session"));
}

EntryEditor* openEntryEditor(AppModel& model, const TimeEntry& entry, QWidget* parent) {
    auto* editor = new EntryEditor(
        model, entry, [&model](const TimeEntry& edited) { startJob(saveEdited(&model, edited)); },
        parent);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    editor->open();
    return editor;
}

} // namespace vok
