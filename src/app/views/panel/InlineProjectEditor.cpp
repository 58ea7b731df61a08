/*
 * Builds the form that edits one project and passes the result to the model. It works on its own
 * copy of the project, taken when it is made, so later changes in the model do not alter the
 * fields. Typing in a field runs refresh(), which picks the footer text and enables Save only
 * while all three fields are filled. Both buttons close the form by clearing the editing project
 * in the panel state, and Save then starts the update.
 */
#include "app/views/panel/InlineProjectEditor.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/components/Styles.h"
#include "app/views/panel/PanelState.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vok {

InlineProjectEditor::InlineProjectEditor(AppModel& model, PanelState& state, const Project& project,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_project(project)
    , m_footer(new QLabel)
    , m_save(new GlassButton(QStringLiteral("Save"), true)) {
    setObjectName(QStringLiteral("inlineEditor"));
    auto* title = new QLabel(QStringLiteral("Edit project"));
    title->setFont(uiFont(14, QFont::DemiBold));
    auto* numberBox = new RoundedField(36, true);
    auto* clientBox = new RoundedField(36, false);
    auto* nameBox = new RoundedField(36, false);
    numberBox->setFixedWidth(138);
    m_number = numberBox->lineEdit();
    m_client = clientBox->lineEdit();
    m_name = nameBox->lineEdit();
    m_number->setObjectName(QStringLiteral("numberField"));
    m_client->setObjectName(QStringLiteral("clientField"));
    m_name->setObjectName(QStringLiteral("nameField"));
    m_number->setPlaceholderText(QStringLiteral("Project no."));
    m_client->setPlaceholderText(QStringLiteral("Client"));
    m_name->setPlaceholderText(QStringLiteral("Project name"));
    // A placeholder reaches readers only as a description: each field says what it holds.
    for (QLineEdit* field : {m_number, m_client, m_name})
        field->setAccessibleName(field->placeholderText());
    // The fields are filled before textChanged is connected further down, so this does not run
    // refresh(); the call at the end of the constructor sets the first footer and button state.
    m_number->setText(project.displaySerial());
    m_client->setText(project.clientName);
    m_name->setText(project.name);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setFont(uiFont(11));
    m_footer->setWordWrap(true);

    auto* cancel = new GlassButton(QStringLiteral("Cancel"), false);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    for (GlassButton* button : {cancel, m_save}) {
        button->setFont(uiFont(14, QFont::Medium));
        button->setFixedHeight(36);
        button->setCornerRadius(12);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Return in a field does not save.
        button->setAutoDefault(false);
    }

    auto* fieldsRow = new QHBoxLayout;
    fieldsRow->setSpacing(8);
    fieldsRow->addWidget(numberBox);
    fieldsRow->addWidget(clientBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(m_save, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(title);
    column->addLayout(fieldsRow);
    column->addWidget(nameBox);
    column->addWidget(m_footer);
    column->addLayout(buttons);
    setInk(m_footer, &Palette::secondary);

    for (QLineEdit* field : {m_number, m_client, m_name})
        connect(field, &QLineEdit::textChanged, this, &InlineProjectEditor::refresh);
    connect(cancel, &QAbstractButton::clicked, this,
            [this] { m_state.setEditingProject(std::nullopt); });
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        // Repeats the test that enables the button, so nothing incomplete reaches the model
        // however the click came about.
        if (!isValid())
            return;
        // Everything the update needs is copied into locals first. Clearing the editing project
        // can end this editor's life, so no member may be touched after that call, and the locals
        // keep the update independent of the form.
        AppModel& model = m_model;
        PanelState& state = m_state;
        const Project project = m_project;
        const QString name = m_name->text();
        const QString client = m_client->text();
        const QString number = m_number->text();
        // The editor closes at once; the model reports the outcome in the status line.
        state.setEditingProject(std::nullopt);
        // The texts go in the order name, client, number, unlike the order on screen. All three
        // are strings, so the compiler would not notice a swap.
        letRunOn(model.updateProject(project, name, client, number));
    });
    refresh();
}

bool InlineProjectEditor::isValid() const {
    return isFilledField(m_number->text()) && isFilledField(m_client->text()) &&
           isFilledField(m_name->text());
}

QString InlineProjectEditor::footerText(const Project& project, const QString& number) {
    // The missing number is tested first, so such a project keeps this text whatever is typed.
    // Otherwise the typed text is compared exactly with the shown number: for a project shown as
    // 1042, typing 1043 gives the warning about moving sessions, typing 1042 again brings back the
    // general text, and a trailing space counts as a change.
    if (project.needsNumber())
        return QStringLiteral("Adding the number moves everything tracked so far onto it.");
    if (number != project.displaySerial())
        return QStringLiteral("Changing the number moves every session on this project onto it.");
    return QStringLiteral("The number, client and name are what the studio sees.");
}

void InlineProjectEditor::refresh() {
    m_footer->setText(footerText(m_project, m_number->text()));
    m_save->setEnabled(isValid());
}

void InlineProjectEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show moves the focus. The flag is set in the same step, so hiding and showing
    // the form again leaves the cursor where the user had it.
    if (!std::exchange(m_focused, true))
        m_number->setFocus();
}

} // namespace vok
