/*
 * Shows what an opened hours archive would change in the open books and lets the person add it or
 * cancel. The constructor builds the lasting parts once; the plan and the error line are replaced
 * when the model signals a change. The choices live in the model: a checkbox writes its choice
 * there, and the model's signal brings the boxes and the Add button in line again. Add starts a
 * coroutine on the model, whose end either asks for the window to go or makes Add usable again.
 */
#include "app/views/files/ImportHours.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/TextLines.h"
#include "app/views/files/FileParts.h"
#include "app/views/files/FileTexts.h"
#include "model/DurationText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vok {

using FileTexts::counted;

namespace {

// One line of the summary: symbol, title and an optional detail.
QWidget* summaryRow(const QString& symbol, Tint tint, const QString& title,
                    const QString& detail = {}) {
    // Made without a parent; the layout it is added to gives it one.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new SymbolView(symbol, 14, tint, 18));
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("summaryTitle"));
    titleLabel->setFont(uiFont(13));
    layout->addWidget(titleLabel);
    if (!detail.isEmpty()) {
        auto* detailLabel = new QLabel(detail);
        detailLabel->setFont(uiFont(12));
        setInk(detailLabel, Tint(Palette::secondary));
        layout->addWidget(detailLabel);
    }
    layout->addStretch();
    return row;
}

// A card that asks about something that needs a decision.
QWidget* choiceCard(const QString& title, const QString& detail, QCheckBox* toggle) {
    // The caller makes and connects `toggle` and keeps its own pointer to it. Adding it to the
    // column hands it to the card, so it is deleted along with the plan that holds the card.
    auto* card = new TintedCard(Tint(Palette::waiting), 0.10);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle"), 13, Tint(Palette::waiting)), 0,
        Qt::AlignTop);
    auto* titleLabel = wrappingLabel(title, uiFont(13, QFont::Medium));
    titleLabel->setObjectName(QStringLiteral("choiceTitle"));
    head->addWidget(titleLabel, 1);
    column->addLayout(head);
    column->addWidget(wrappingLabel(detail, uiFont(12), Tint(Palette::secondary)));
    toggle->setFont(uiFont(13));
    column->addWidget(toggle);
    return card;
}

// The window may be deleted while the import runs, so `self` is checked before `done`, which holds
// a bare pointer to that window. The arguments are taken by value because the coroutine still
// needs them after co_await, when the caller's own are gone. `model` is a plain pointer and has to
// outlive the operation.
QCoro::Task<> applyImport(QPointer<ImportHours> self, AppModel* model,
                          std::function<void(bool)> done) {
    co_await model->applyImport();
    // An import counts as good when the model holds no invite error at its end.
    if (self)
        done(!model->inviteError().has_value());
}

} // namespace

// The archive is read only here: its names go into labels, and whether it has a task list into
// m_fileHasTasks. Later rebuilds work from the model's plan alone.
ImportHours::ImportHours(AppModel& model, const HoursArchive& archive, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_fileHasTasks(archive.tasks.has_value()) {
    setObjectName(QStringLiteral("importHours"));
    setWindowTitle(FileTexts::importTitle);
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* title = wrappingLabel(QStringLiteral("Hours from ") + archive.administrationName,
                                uiFont(22, QFont::DemiBold));
    title->setObjectName(QStringLiteral("header"));
    header->addWidget(title);
    auto* provenance =
        wrappingLabel(FileTexts::provenance(archive), uiFont(13), Tint(Palette::secondary));
    provenance->setObjectName(QStringLiteral("provenance"));
    header->addWidget(provenance);
    column->addLayout(header);

    // The plan and the error each have a column of their own, so a replacement lands in the same
    // place between header and buttons.
    m_planColumn = new QVBoxLayout;
    m_planColumn->setSpacing(16);
    column->addLayout(m_planColumn);
    m_errorColumn = new QVBoxLayout;
    column->addLayout(m_errorColumn);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new GlassButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // This class's own close(), which hides QWidget::close(): it asks to be dismissed and has the
    // model forget the file.
    connect(m_cancel, &QPushButton::clicked, this, &ImportHours::close);
    buttons->addWidget(m_cancel);
    // Its text comes from refreshButtons, first reached through rebuildPlan below.
    m_add = new GlassButton(QString(), true);
    m_add->setObjectName(QStringLiteral("addButton"));
    connect(m_add, &QPushButton::clicked, this, &ImportHours::add);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &ImportHours::close);
    // Return is the main key and Enter the keypad's. A shortcut does not go through the button, so
    // the lambda has to check for itself that Add is enabled; add() only checks for a running
    // import.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_add->isEnabled())
                add();
        });
    }

    // A new plan or planning state replaces the whole plan widget, while a change of choices only
    // sets the existing boxes. The administration matters here because Add carries its name.
    connect(&model, &AppModel::importPlanChanged, this, &ImportHours::rebuildPlan);
    connect(&model, &AppModel::isPlanningImportChanged, this, &ImportHours::rebuildPlan);
    connect(&model, &AppModel::importChoicesChanged, this, &ImportHours::refreshChoices);
    connect(&model, &AppModel::inviteErrorChanged, this, &ImportHours::refreshError);
    connect(&model, &AppModel::administrationChanged, this, &ImportHours::refreshButtons);
    // The signals tell only of later changes, so the model's present state is shown by hand.
    // rebuildPlan goes on to the choices and the buttons itself.
    rebuildPlan();
    refreshError();
}

void ImportHours::rebuildPlan() {
    // Hidden at once, because deleteLater waits for the event loop and the old plan would
    // otherwise show beside the new one until then.
    if (m_plan) {
        m_plan->hide();
        m_plan->deleteLater();
    }
    m_plan = new QWidget;
    m_plan->setObjectName(QStringLiteral("plan"));
    // The old boxes go with the old plan. Cleared, a box that is not made again this time stays
    // null, and refreshChoices skips it.
    m_clashes = m_names = m_tasks = nullptr;
    auto* column = new QVBoxLayout(m_plan);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Planning comes first: a plan the model may still hold is not shown meanwhile. With neither,
    // the plan widget stays empty.
    if (m_model.isPlanningImport()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* busy = new QProgressBar;
        // An empty range makes Qt show a moving busy bar instead of progress.
        busy->setRange(0, 0);
        busy->setFixedSize(60, 8);
        busy->setTextVisible(false);
        row->addWidget(busy);
        auto* label = new QLabel(QStringLiteral("Working out what this would change…"));
        label->setObjectName(QStringLiteral("planning"));
        label->setFont(uiFont(13));
        setInk(label, Tint(Palette::secondary));
        row->addWidget(label, 1);
        column->addLayout(row);
    } else if (const auto& plan = m_model.importPlan()) {
        auto* summary = new TintedCard(Tint(Palette::primary), 0.04);
        summary->setObjectName(QStringLiteral("summary"));
        auto* rows = new QVBoxLayout(summary);
        rows->setContentsMargins(14, 14, 14, 14);
        rows->setSpacing(8);
        const qsizetype sessions = plan->newEntries.count();
        // This row is there even for nothing, as "0 sessions to add" without a duration. The rows
        // after it appear only when their count is at least one.
        rows->addWidget(summaryRow(
            QStringLiteral("plus.circle"), Tint(Palette::done),
            counted(sessions, QStringLiteral("session to add"), QStringLiteral("sessions to add")),
            sessions >= 1 ? coarseString(plan->newEntries.seconds()) : QString()));
        if (!plan->newProjects.isEmpty())
            rows->addWidget(
                summaryRow(QStringLiteral("folder.badge.plus"), Tint(Palette::done),
                           counted(plan->newProjects.size(), QStringLiteral("project to add"),
                                   QStringLiteral("projects to add"))));
        if (plan->alreadyHere.count() >= 1)
            rows->addWidget(summaryRow(QStringLiteral("checkmark.circle"), Tint(Palette::secondary),
                                       counted(plan->alreadyHere.count(),
                                               QStringLiteral("session already here"),
                                               QStringLiteral("sessions already here")),
                                       QStringLiteral("left alone")));
        if (plan->sameProjects >= 1)
            rows->addWidget(
                summaryRow(QStringLiteral("folder"), Tint(Palette::secondary),
                           counted(plan->sameProjects, QStringLiteral("project already here"),
                                   QStringLiteral("projects already here"))));
        column->addWidget(summary);
        if (!plan->clashes.isEmpty()) {
            m_clashes = new QCheckBox(QStringLiteral("Add them anyway"));
            m_clashes->setObjectName(QStringLiteral("includeClashes"));
            connect(m_clashes, &QCheckBox::toggled, this, [this](bool on) {
                // Starts from the model's current choices and changes one field, so the answers
                // given in the other boxes are kept. The two boxes below do the same.
                ImportPlan::Choices choices = m_model.importChoices();
                choices.includeClashes = on;
                m_model.setImportChoices(choices);
            });
            column->addWidget(
                choiceCard(counted(plan->clashes.size(),
                                   QStringLiteral("session cover hours already tracked here"),
                                   QStringLiteral("sessions cover hours already tracked here")),
                           FileTexts::clashDetail(plan->clashes), m_clashes));
        }
        if (!plan->differences.isEmpty()) {
            m_names = new QCheckBox(QStringLiteral("Use the names from the file"));
            m_names->setObjectName(QStringLiteral("useIncomingNames"));
            connect(m_names, &QCheckBox::toggled, this, [this](bool on) {
                ImportPlan::Choices choices = m_model.importChoices();
                choices.useIncomingProjectNames = on;
                m_model.setImportChoices(choices);
            });
            column->addWidget(choiceCard(counted(plan->differences.size(),
                                                 QStringLiteral("project here under a "
                                                                "different name"),
                                                 QStringLiteral("projects here under a "
                                                                "different name")),
                                         FileTexts::differenceDetail(plan->differences), m_names));
        }
        if (m_fileHasTasks) {
            m_tasks = new QCheckBox(QStringLiteral("Take the task list from the file as well"));
            m_tasks->setObjectName(QStringLiteral("includeTasks"));
            m_tasks->setFont(uiFont(13));
            connect(m_tasks, &QCheckBox::toggled, this, [this](bool on) {
                ImportPlan::Choices choices = m_model.importChoices();
                choices.includeTasks = on;
                m_model.setImportChoices(choices);
            });
            column->addWidget(m_tasks);
        }
    }
    m_planColumn->addWidget(m_plan);
    // New boxes start unticked; this gives them the model's choices, so answers survive a rebuild.
    // It also refreshes the buttons.
    refreshChoices();
}

void ImportHours::refreshChoices() {
    const ImportPlan::Choices& choices = m_model.importChoices();
    // A box is null when the plan raises no such question or the file has no task list.
    for (auto [box, on] : {std::pair{m_clashes, choices.includeClashes},
                           std::pair{m_names, choices.useIncomingProjectNames},
                           std::pair{m_tasks, choices.includeTasks}}) {
        if (!box)
            continue;
        // Without the blocker, setChecked would fire toggled and write the choice straight back to
        // the model it was just read from.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    refreshButtons();
}

void ImportHours::refreshButtons() {
    m_add->setText(m_isImporting ? QStringLiteral("Adding…")
                                 : QStringLiteral("Add to ") + m_model.administration().name);
    // Pressed, Add keeps its state while it works, saying "Adding…" with its presses void:
    // greyed, it would hand the keyboard's focus on under a reader.
    if (!m_isImporting)
        m_add->setEnabled(m_model.importPlan() &&
                          !FileTexts::nothingToAdd(m_model.importPlan(), m_model.importChoices()));
    // The review opens on Add, its default, once the plan allows it: Return adds. Only once,
    // so a focus the person moved stays where they put it.
    if (m_add->isEnabled() && !m_openedOnAdd) {
        m_openedOnAdd = true;
        // This can run from the constructor, before the window is visible; the focus then waits
        // for the show.
        focusWhenShown(this, m_add);
    }
}

void ImportHours::refreshError() {
    // Replaced in the same way as the plan, but the pointer is also cleared, since there may be no
    // new error and the next call must not touch the deleted line.
    if (m_error) {
        m_error->hide();
        m_error->deleteLater();
        m_error = nullptr;
    }
    if (const auto& error = m_model.inviteError()) {
        // The name goes to the sentence's label, by which it is found again below to be read out.
        m_error = symbolLine(QStringLiteral("exclamationmark.triangle"), *error, uiFont(12),
                             Tint(Palette::wrong), QStringLiteral("errorLine"));
        // Why Add did nothing: heard as it shows, wherever the focus is.
        readAsMessage(m_error->findChild<QLabel*>(QStringLiteral("errorLine")));
        m_errorColumn->addWidget(m_error);
    }
}

void ImportHours::add() {
    // Add stays enabled during an import, so a second click or Return does arrive here and is
    // dropped.
    if (m_isImporting)
        return;
    // Set before refreshButtons, which reads it to show "Adding…" and to leave the enabled state
    // alone.
    m_isImporting = true;
    refreshButtons();
    letRunOn(applyImport(this, &m_model, [this](bool succeeded) {
        m_isImporting = false;
        // Only a good add closes the window, as it is: with the archive gone, Add would go
        // grey and hand the focus on first. A failure stays on screen with its sentence.
        if (succeeded) {
            Q_EMIT dismissRequested();
            return;
        }
        // Puts back the "Add to …" text and works out the enabled state again, which was held
        // while the import ran.
        refreshButtons();
    }));
}

// Reached from Cancel and Escape. m_model is used after the signal, so whoever handles
// dismissRequested may hide this widget or delete it later, but not delete it on the spot.
void ImportHours::close() {
    // Gone first: the window must not change its face and focus under a reader as it goes.
    Q_EMIT dismissRequested();
    m_model.forgetOpenedFile();
}

} // namespace vok
