/*
 * Shows the list of administrations with their actions, and below it some facts about the one that
 * is open. Both lists are thrown away and built again from the model, once in the constructor and
 * then on the model's change signals, so an action only calls the model and leaves the redrawing
 * to those signals. Editing, adding, emptying and removing go through window-modal dialogs opened
 * without blocking. A pointer to the dialog on screen keeps a second one of its kind from opening,
 * and the finished handler clears that pointer and deletes the dialog.
 */
#include "app/views/settings/AdministrationSettings.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/components/TextLines.h"
#include "app/views/settings/AdministrationEditor.h"
#include "app/views/settings/EmptyingSheet.h"
#include "app/views/settings/StudioCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <functional>

namespace vok {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

// One administration in the list: the open mark, name and subtitle, "Open" or the badge, and
// the actions menu.
class AdministrationRow final : public QWidget {
public:
    struct Actions {
        std::function<void()> open, edit, clear, remove;
    };

    // A row is a snapshot: it copies its texts and its open state here and has no way to update
    // them. rebuildRows() replaces it when something changes.
    AdministrationRow(const Administration& administration, bool isOpen, Actions actions)
        : m_actions(std::move(actions))
        , m_menuButton(new QToolButton) {
        setObjectName(QStringLiteral("administrationRow"));
        setProperty("administrationId", administration.id);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(12);

        auto* mark =
            isOpen ? new SymbolView(QStringLiteral("checkmark.circle.fill"), 15, &Palette::done, 18)
                   : new SymbolView(QStringLiteral("circle"), 15, &Palette::tertiary, 18);
        mark->setObjectName(QStringLiteral("openMark"));
        row->addWidget(mark, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(plainLabel(shownAdministrationName(administration),
                                    uiFont(14.5, isOpen ? QFont::DemiBold : QFont::Normal), {},
                                    QStringLiteral("name")));
        texts->addWidget(plainLabel(administrationSubtitle(administration, Clock::now()),
                                    uiFont(12.5), &Palette::secondary, QStringLiteral("subtitle")));
        // The stretch gives the texts the spare width, which pushes the badge or button and the
        // menu to the right edge.
        row->addLayout(texts, 1);

        // The open administration gets a badge in place of the button, so a row never offers to
        // open what is already open.
        if (isOpen) {
            row->addWidget(new Badge(QStringLiteral("Open"), &Palette::done), 0, Qt::AlignVCenter);
        } else {
            auto* open = new GlassButton(QStringLiteral("Open"));
            open->setObjectName(QStringLiteral("openButton"));
            open->setFont(uiFont(13, QFont::Medium));
            QObject::connect(open, &QPushButton::clicked, this, [this] { m_actions.open(); });
            row->addWidget(open, 0, Qt::AlignVCenter);
        }

        m_menuButton->setObjectName(QStringLiteral("actionsButton"));
        m_menuButton->setAccessibleName(QStringLiteral("Actions for %1").arg(administration.name));
        m_menuButton->setToolTip(QStringLiteral("Actions"));
        m_menuButton->setAutoRaise(true);
        // A click opens the menu at once; the button has no action of its own.
        m_menuButton->setPopupMode(QToolButton::InstantPopup);
        m_menuButton->setIconSize(QSize(18, 18));
        // No arrow: the symbol says it is a menu.
        m_menuButton->setStyleSheet(
            QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        // The button is made the menu's parent because setMenu() does not take ownership. The menu
        // then goes when the row does.
        auto* menu = new QMenu(m_menuButton);
        menu->setObjectName(QStringLiteral("actionsMenu"));
        QAction* edit = menu->addAction(QStringLiteral("Edit…"), [this] { m_actions.edit(); });
        edit->setObjectName(QStringLiteral("editAction"));
        menu->addSeparator();
        QAction* clear = menu->addAction(QStringLiteral("Empty on this computer…"),
                                         [this] { m_actions.clear(); });
        clear->setObjectName(QStringLiteral("emptyAction"));
        // The built-in administration has no entry for removal, so from this page it can be edited
        // or emptied but not taken off the list.
        if (!administration.isDefault()) {
            QAction* remove = menu->addAction(QStringLiteral("Remove from the list…"),
                                              [this] { m_actions.remove(); });
            remove->setObjectName(QStringLiteral("removeAction"));
        }
        m_menuButton->setMenu(menu);
        row->addWidget(m_menuButton, 0, Qt::AlignVCenter);
        applyIcon();
    }

protected:
    // The icon is drawn in a fixed colour when it is made, so a switch between light and dark
    // needs a new one.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            applyIcon();
        QWidget::changeEvent(event);
    }

private:
    void applyIcon() {
        m_menuButton->setIcon(
            Symbols::icon(QStringLiteral("ellipsis.circle"), Palette::secondary()));
    }

    Actions m_actions;
    QToolButton* m_menuButton;
};

} // namespace

QString shownAdministrationName(const Administration& administration) {
    return administration.name.isEmpty() ? QStringLiteral("Untitled") : administration.name;
}

// The separator goes only between parts. A local administration without a scheme reads "This
// computer only · Numbers typed by hand"; one that may be shared has just the part about numbers.
// The caller passes the time, which the example number is made for.
QString administrationSubtitle(const Administration& administration, Instant now) {
    QStringList parts;
    if (administration.isLocalOnly())
        parts << QStringLiteral("This computer only");
    if (const auto& scheme = administration.numbering.scheme())
        parts << QStringLiteral("Numbers like ") + scheme->example(now);
    else
        parts << QStringLiteral("Numbers typed by hand");
    return parts.join(kSeparator);
}

// Gives three facts for numbers typed by hand and four with a scheme, since only a scheme can
// produce an example number.
QList<AdministrationFact> administrationFacts(const Administration& administration, Instant now) {
    const bool local = administration.isLocalOnly();
    QList<AdministrationFact> facts{
        {QStringLiteral("Open now"), administration.name, QStringLiteral("books.vertical")},
        {QStringLiteral("Studio folder"),
         local ? QStringLiteral("Never, this computer only") : QStringLiteral("Allowed"),
         local ? QStringLiteral("externaldrive.badge.xmark") : QStringLiteral("externaldrive")},
    };
    const auto& scheme = administration.numbering.scheme();
    facts.append({QStringLiteral("Project numbers"),
                  scheme ? QStringLiteral("Pre-filled, ") + scheme->pattern()
                         : QStringLiteral("Typed by hand"),
                  QStringLiteral("number")});
    if (scheme)
        facts.append({QStringLiteral("Numbers look like"), scheme->example(now),
                      QStringLiteral("textformat.123")});
    return facts;
}

// Makes a value and nothing more: the model hears of it only if the editor is saved, so a
// cancelled one leaves no trace. The empty name is what makes the editor call itself "New
// administration".
Administration newAdministration() {
    return {.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
            .name = QString(),
            .numbering = Administration::Numbering::open(),
            .keepsLocal = false};
}

AdministrationSettings::AdministrationSettings(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(model)
    , m_rows(new QVBoxLayout)
    , m_facts(new QVBoxLayout) {
    setObjectName(QStringLiteral("administrationSettings"));
    QVBoxLayout* column = setup::scrollingColumn(this);

    auto* header = new SettingsHeader(
        QStringLiteral("Administrations"),
        QStringLiteral("Separate sets of books, each with its own hours, projects and studio "
                       "folder."));
    header->setHelp(model, QStringLiteral("administrations"));
    column->addWidget(header);

    auto* books = new setup::Card(
        QStringLiteral("Your books"),
        QStringLiteral("Switching stops whatever timer is running, since a session belongs to the "
                       "books it was started in. History, Projects and Analytics then show only "
                       "the administration that is open. Nothing moves between them."));
    books->setObjectName(QStringLiteral("booksCard"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("administrationList"));
    // The list widget takes over the layout here, so rows added later become its children and are
    // shown and deleted with it.
    list->setLayout(m_rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(10);
    books->addRow(list);
    auto* addButton = new GlassButton(QStringLiteral("Add an administration"));
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setIcon(Symbols::icon(QStringLiteral("plus"), Palette::action()));
    addButton->setForeground(Palette::action());
    auto* addRow = new QWidget;
    auto* addLine = new QHBoxLayout(addRow);
    addLine->setContentsMargins(0, 0, 0, 0);
    addLine->addWidget(addButton);
    // Keeps the button at its natural width on the left instead of stretching it across the card.
    addLine->addStretch(1);
    books->addRow(addRow);
    connect(addButton, &QPushButton::clicked, this, &AdministrationSettings::add);
    column->addWidget(books);

    auto* facts = new setup::Card(
        QStringLiteral("This administration"),
        QStringLiteral("A pre-filled number is a suggestion, never a rule. It can always be typed "
                       "over, because a project numbered by a client is still a real project."));
    facts->setObjectName(QStringLiteral("factsCard"));
    auto* factList = new QWidget;
    factList->setObjectName(QStringLiteral("facts"));
    factList->setLayout(m_facts);
    m_facts->setContentsMargins(0, 0, 0, 0);
    m_facts->setSpacing(10);
    facts->addRow(factList);
    column->addWidget(facts);
    column->addStretch(1);

    connect(&m_model, &AppModel::administrationsChanged, this,
            &AdministrationSettings::rebuildRows);
    // A change of the open administration touches both lists: the rows show which one is open, and
    // the facts describe it.
    connect(&m_model, &AppModel::administrationChanged, this, [this] {
        rebuildRows();
        refreshFacts();
    });
    // The signals report only later changes, so the first contents have to be fetched here.
    rebuildRows();
    refreshFacts();
}

AdministrationSettings::~AdministrationSettings() = default;

// takeAt() hands the layout item to the caller but leaves its widget alone, so the two are
// disposed of separately: the item at once, the row through the event loop.
void AdministrationSettings::rebuildRows() {
    // Later: a row may be deleted from inside its own button's click.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // Deletion waits for the event loop, so without hiding them the old rows would stay
            // visible over the new ones until then.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    const QString openId = m_model.administration().id;
    for (const Administration& administration : m_model.administrations()) {
        // The callbacks hold their own copy of the administration, so they stay valid when the
        // model's list changes under a row that is still on screen. They act on the values from
        // the time the row was built.
        AdministrationRow::Actions actions{
            .open = [this, administration] { open(administration); },
            .edit = [this, administration] { edit(administration); },
            .clear = [this, administration] { clear(administration); },
            .remove = [this, administration] { remove(administration); },
        };
        m_rows->addWidget(
            new AdministrationRow(administration, administration.id == openId, actions));
    }
}

// Works like rebuildRows(): the old facts are hidden now and deleted later, then the list is
// filled for the administration open at this moment. Example numbers use the time of this call.
void AdministrationSettings::refreshFacts() {
    while (QLayoutItem* item = m_facts->takeAt(0)) {
        if (QWidget* fact = item->widget()) {
            fact->hide();
            fact->deleteLater();
        }
        delete item;
    }
    for (const AdministrationFact& fact :
         administrationFacts(m_model.administration(), Clock::now()))
        m_facts->addWidget(new SettingsFact(fact.label, fact.value, fact.symbol));
}

// Nothing is redrawn here. The mark, badge and facts move to the new administration when the model
// reports the change.
void AdministrationSettings::open(const Administration& administration) {
    letRunOn(m_model.switchTo(administration));
}

void AdministrationSettings::edit(const Administration& administration) {
    // add() uses the same pointer, so there is at most one editor, whether it was opened to edit
    // or to add.
    if (m_editor)
        return;
    m_editing = administration;
    m_editor = new AdministrationEditor(
        administration,
        [this](const Administration& edited) { m_model.updateAdministration(edited); }, this);
    // finished() comes after Save and after Cancel alike, so the cleanup is written once. The
    // dialog is captured separately because m_editor is cleared before deleteLater() is called,
    // and the deletion has to wait since the dialog itself is sending the signal.
    connect(m_editor, &QDialog::finished, this, [this, editor = m_editor.data()] {
        m_editing.reset();
        m_editor.clear();
        editor->deleteLater();
    });
    // open() returns at once, unlike exec(), so this method ends while the sheet is still up. That
    // is why the cleanup sits in the finished handler and not below this call.
    m_editor->open();
}

void AdministrationSettings::add() {
    if (m_editor)
        return;
    // Set for as long as the sheet is open and put back however it closes, in the way m_editing is
    // for an edit.
    m_isAdding = true;
    m_editor = new AdministrationEditor(
        newAdministration(),
        [this](const Administration& added) { m_model.addAdministration(added); }, this);
    connect(m_editor, &QDialog::finished, this, [this, editor = m_editor.data()] {
        m_isAdding = false;
        m_editor.clear();
        editor->deleteLater();
    });
    m_editor->open();
}

void AdministrationSettings::clear(const Administration& administration) {
    if (m_clearSheet)
        return;
    m_clearing = administration;
    // The sheet gets the emptying as a callback with its own copy of the administration, so it
    // still acts on the one that was chosen if the rows are rebuilt meanwhile.
    m_clearSheet = new ClearAdministrationSheet(
        administration,
        [this, administration] { letRunOn(m_model.clearAdministration(administration)); }, this);
    connect(m_clearSheet, &QDialog::finished, this, [this, sheet = m_clearSheet.data()] {
        m_clearing.reset();
        m_clearSheet.clear();
        sheet->deleteLater();
    });
    m_clearSheet->open();
}

void AdministrationSettings::remove(const Administration& administration) {
    if (m_removalQuestion)
        return;
    m_confirmingRemoval = administration;
    auto* question = new QMessageBox(this);
    m_removalQuestion = question;
    question->setObjectName(QStringLiteral("removalQuestion"));
    question->setWindowModality(Qt::WindowModal);
    question->setIcon(QMessageBox::Warning);
    question->setWindowTitle(QStringLiteral("Remove %1?").arg(administration.name));
    question->setText(QStringLiteral("Remove %1?").arg(administration.name));
    // The name is the user's own text, so markup typed into it must be shown as written.
    question->setTextFormat(Qt::PlainText);
    question->setInformativeText(
        QStringLiteral("Its hours stay on this computer and on its own studio folder. This only "
                       "takes it out of the switcher, and it can be added back."));
    QPushButton* confirm =
        question->addButton(QStringLiteral("Remove from the list"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("removeButton"));
    QPushButton* cancel = question->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Cancel answers both Return and Escape, so removing takes a deliberate choice of the other
    // button.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    // The clicked button is compared because the result code of a box with custom buttons does not
    // say plainly which one was used. The removal has to start before m_confirmingRemoval is
    // reset, since it reads the administration from there.
    connect(question, &QMessageBox::finished, this, [this, question, confirm] {
        if (question->clickedButton() == confirm && m_confirmingRemoval)
            letRunOn(m_model.removeAdministration(*m_confirmingRemoval));
        m_confirmingRemoval.reset();
        m_removalQuestion.clear();
        question->deleteLater();
    });
    question->open();
}

} // namespace vok
