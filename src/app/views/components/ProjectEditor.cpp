/*
 * Builds the sheet for editing a project's name, client and number, and hands the typed texts to a
 * callback on Save. The sheet works on a copy of the project and leaves that copy unchanged, so
 * the footer can compare the typed number with the one it opened with. Each edit runs refresh(),
 * which picks the footer line and allows Save only while the name is filled.
 */
#include "app/views/components/ProjectEditor.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ScreenRoom.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vok {

// Stops at the first character that is neither a space nor a tab, so no trimmed copy is needed.
// Empty text never enters the loop and counts as not filled.
bool isFilledField(const QString& text) {
    for (QChar c : text) {
        if (c != u' ' && c != u'\t')
            return true;
    }
    return false;
}

ProjectEditor::ProjectEditor(const Project& project, Save save, QWidget* parent)
    : QDialog(parent)
    , m_project(project)
    , m_save(std::move(save))
    , m_name(new QLineEdit(project.name))
    , m_client(new QLineEdit(project.clientName))
    , m_number(new QLineEdit(project.displaySerial()))
    , m_footer(new QLabel)
    , m_saveButton(new QPushButton(QStringLiteral("Save"))) {
    setObjectName(QStringLiteral("projectEditor"));
    setWindowTitle(QStringLiteral("Edit project"));
    setWindowModality(Qt::WindowModal);
    keepOnScreen(this);
    setFixedWidth(400);

    m_name->setObjectName(QStringLiteral("nameField"));
    m_client->setObjectName(QStringLiteral("clientField"));
    m_number->setObjectName(QStringLiteral("numberField"));
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setWordWrap(true);
    m_footer->setFont(uiFont(12));

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("Project name"), m_name);
    form->addRow(QStringLiteral("Client"), m_client);
    form->addRow(QStringLiteral("Project number"), m_number);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take the
    // Return key away from Save.
    cancel->setAutoDefault(false);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_saveButton);

    // The fields and buttons were made without a parent. Installing this layout on the dialog and
    // adding the rows to it makes the dialog their owner.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(8);
    column->addLayout(form);
    column->addWidget(m_footer);
    column->addSpacing(8);
    column->addLayout(buttons);

    // Escape reaches reject() through QDialog; Return reaches the default button.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (!m_saveButton->isEnabled())
            return;
        // Calling an empty std::function would throw. Without a callback the sheet just closes as
        // accepted.
        if (m_save)
            m_save(m_name->text(), m_client->text(), m_number->text());
        accept();
    });
    for (QLineEdit* field : {m_name, m_client, m_number})
        connect(field, &QLineEdit::textChanged, this, &ProjectEditor::refresh);
    setInk(m_footer, &Palette::secondary);
    // The fields got their texts before the connections existed, so no signal has run this yet.
    // Without it the footer would start empty and Save would be enabled for a blank name.
    refresh();
}

QString ProjectEditor::footerText(const Project& project, const QString& number) {
    if (!project.isLinked())
        return QStringLiteral("Every entry tracked against this project so far moves onto the "
                              "number you give it, and becomes ready to send.");
    // Compares with the same form the field was filled from. If that is "12", typing "123" brings
    // up this warning and going back to "12" removes it. The match is exact, so an added space
    // counts as a change.
    if (number != project.displaySerial())
        return QStringLiteral("Changing the number moves every entry on this project onto it. "
                              "Sessions already uploaded stay where they are.");
    return QStringLiteral(
        "The name and client are shown in history and used in every export and timesheet.");
}

void ProjectEditor::refresh() {
    m_footer->setText(footerText(m_project, m_number->text()));
    m_saveButton->setEnabled(isFilledField(m_name->text()));
}

} // namespace vok
