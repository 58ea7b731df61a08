/*
 * Builds the personal page as a column of cards and keeps it in step with the books that are open.
 * Typing ties the name to the settings object of that moment and restarts a timer; the pause,
 * hiding or destroying the page, a switch of books and a chosen suggestion end in applyName, which
 * writes to that same object. Changes made elsewhere come back through BooksFollower and refresh
 * what is shown. The summary is fetched by a coroutine, and a run counter drops an answer that a
 * later load has overtaken. The cards must exist before showSettings and loadSummary, which write
 * into their widgets.
 */
#include "app/views/settings/PersonalSettings.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"
#include "app/views/settings/GeneralCards.h"
#include "model/DurationText.h"
#include "model/TimeEntry.h"
#include "support/DateText.h"
#include "support/TextFolding.h"
#include "sync/Timesheet.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace vok {

namespace {

const QString kOnbekendWarning =
    QStringLiteral("Without a name your timesheets are filed under “Onbekend”.");

// A free function with its arguments by value, so that they live in the coroutine's frame across
// the wait. `latest` points into the page and `show` captures it, so neither may be touched until
// `page` has been found alive; that is why the null test stands first in the condition.
QCoro::Task<> loadSummaryInto(QPointer<PersonalSettings> page, QPointer<AppModel> model, qint64 run,
                              qint64* latest, std::function<void(const PersonalSummary&)> show) {
    // The model is used up to here and not after the wait, so it may go meanwhile. loadSummary has
    // checked it just before.
    const PersonalSummary summary = co_await model->personalSummary();
    // A later run (another administration) replaced this one, or the page went.
    if (!page || *latest != run)
        co_return;
    show(summary);
}

} // namespace

// Works on the text of the path and keeps just its last folder: "/data/studio/Vok/vok.sqlite3"
// gives "Vok/vok.sqlite3". The file need not exist.
QString PersonalSettings::databaseLabel(const QString& path) {
    const QFileInfo file(path);
    return file.dir().dirName() + QLatin1Char('/') + file.fileName();
}

// m_model is set before the body runs because buildData asks it for the database path without a
// null check.
PersonalSettings::PersonalSettings(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(&model)
    , m_suggestions([] { return AppSettings::suggestedMachineNames(); }) {
    setObjectName(QStringLiteral("personalSettings"));
    // The timer is a member and also a child. As a member it is destroyed before the base class
    // deletes its children, and it leaves the parent's list then, so it is not deleted twice.
    m_namePause.setParent(this);
    m_namePause.setObjectName(QStringLiteral("namePause"));
    m_namePause.setSingleShot(true);
    m_namePause.setInterval(namePauseMs);
    connect(&m_namePause, &QTimer::timeout, this, &PersonalSettings::applyName);

    QVBoxLayout* column = settingsPageColumn(this);
    column->addWidget(new SettingsHeader(QStringLiteral("Personal"),
                                         QStringLiteral("Your name as the rest of the studio sees "
                                                        "it, and where your own hours are kept.")));
    column->addWidget(buildName());
    column->addWidget(buildHandIn());
    column->addWidget(buildData());
    column->addWidget(buildComputer());
    column->addStretch(1);

    auto* books = new BooksFollower(model, this);
    books->onSettings(&AppSettings::machineNameChanged, [this] {
        // A name changed elsewhere shows, unless one is being typed here.
        if (!m_pendingFor && m_model && m_name->text() != m_model->settings()->machineName())
            m_name->setText(m_model->settings()->machineName());
        // Runs even when the typed text was left alone, so that the warning, the folder and the
        // suggestions agree with the field.
        refreshName();
    });
    books->onSettings(&AppSettings::sharedFolderPathChanged, [this] { refreshFolder(); });
    books->afterSettingsSwitch([this] {
        // A name still waiting belongs to the books it was typed for.
        applyName();
        // Has to follow applyName: it overwrites the field, and applyName reads the waiting name
        // from there.
        showSettings();
    });
    // The new store is in place only after the administration changed.
    connect(&model, &AppModel::storeChanged, this, &PersonalSettings::loadSummary);
    // The connections above report later changes, so the first filling is done by hand.
    showSettings();
    loadSummary();
}

// The field can still be read here, since child widgets are deleted later, in the base class
// destructor. A name typed within the last second is therefore not lost when the page closes.
PersonalSettings::~PersonalSettings() {
    applyName();
}

// Leaving the page does not wait for the pause to end. With no name waiting this stores nothing.
void PersonalSettings::hideEvent(QHideEvent* event) {
    applyName();
    Screen::hideEvent(event);
}

// An empty source is allowed and counts as no suggestions. The list is rebuilt at once, so the
// cards must have been built.
void PersonalSettings::setSuggestionSource(SuggestionSource source) {
    m_suggestions = std::move(source);
    refreshName();
}

// --- Cards ---

QWidget* PersonalSettings::buildName() {
    auto* card = new SettingsCard(
        QStringLiteral("Your name"),
        QStringLiteral("Recorded on every session you track and shown to the rest of the studio. "
                       "Sessions already tracked keep the name they were recorded with, so "
                       "changing this does not rewrite your history."));
    card->setObjectName(QStringLiteral("nameCard"));
    auto* field = new RoundedField(34);
    m_name = field->lineEdit();
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setFont(uiFont(14.5));
    m_name->setAccessibleName(QStringLiteral("Name"));
    field->setMinimumWidth(280);
    // textEdited, unlike textChanged, stays silent on setText. Showing a stored name therefore
    // neither marks it as typed nor starts the pause.
    connect(m_name, &QLineEdit::textEdited, this, &PersonalSettings::nameEdited);
    card->addRow(new SettingsRow(QStringLiteral("Name"), field));

    m_use = new QComboBox;
    m_use->setObjectName(QStringLiteral("nameSuggestions"));
    m_use->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes from a choice made by the person, not from clear or setCurrentIndex, so
    // refreshName can rebuild the list without storing a name.
    connect(m_use, &QComboBox::activated, this, &PersonalSettings::suggestionChosen);
    m_useRow = new SettingsRow(QStringLiteral("Use"), m_use);
    m_useRow->setObjectName(QStringLiteral("useRow"));
    card->addRow(m_useRow);

    m_nameWarning = new NoteLine(QStringLiteral("exclamationmark.triangle"), kOnbekendWarning,
                                 &Palette::waiting);
    m_nameWarning->setObjectName(QStringLiteral("nameWarning"));
    card->addRow(m_nameWarning);
    return card;
}

// The parts are filled from two sides: refreshName sets the folder, which follows the text in the
// field, while refreshFolder switches the note, the button and the badge on whether a shared
// folder is set.
QWidget* PersonalSettings::buildHandIn() {
    auto* card = new SettingsCard(
        QStringLiteral("Where your hours are handed in"),
        QStringLiteral("Renaming yourself moves the folder rather than stranding what is already "
                       "in it. If somebody else already holds that name, Vok keeps clear of "
                       "their history and files yours separately."));
    card->setObjectName(QStringLiteral("handInCard"));
    m_folder = new SettingsFact(QStringLiteral("Timesheets are filed under"), {},
                                QStringLiteral("folder"));
    m_folder->setObjectName(QStringLiteral("folderFact"));
    card->addRow(m_folder);
    m_claimNote = new Hint(QStringLiteral("Claimed by this computer, so the name is yours on the "
                                          "share."));
    m_claimNote->setObjectName(QStringLiteral("claimNote"));
    card->addRow(m_claimNote);

    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    m_revealFolder = new GlassButton(QStringLiteral("Show in file manager"));
    m_revealFolder->setObjectName(QStringLiteral("revealFolderButton"));
    // The model is held by a QPointer and may go before the page does; a click then does nothing.
    connect(m_revealFolder, &QPushButton::clicked, this, [this] {
        if (m_model)
            letRunOn(m_model->revealTimesheetFolder());
    });
    row->addWidget(m_revealFolder, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_noFolderBadge = new Badge(QStringLiteral("No studio folder yet"), &Palette::waiting);
    m_noFolderBadge->setObjectName(QStringLiteral("noFolderBadge"));
    row->addWidget(m_noFolderBadge, 0, Qt::AlignVCenter);
    card->addRow(actions);
    return card;
}

QWidget* PersonalSettings::buildData() {
    auto* card = new SettingsCard(
        QStringLiteral("Your data"),
        QStringLiteral("Everything you track is written here the moment a timer starts, before "
                       "anything is shared and whether or not the NAS is mounted. Deleting Vok "
                       "does not delete this folder.\n\nA Vok file holds the hours and the "
                       "projects together and can be read back on another computer, which asks "
                       "what to do about anything it already has. CSV and JSON are for other "
                       "programs and are never read back."));
    card->setObjectName(QStringLiteral("dataCard"));
    m_sessions = new SettingsFact(QStringLiteral("Sessions tracked"), QStringLiteral("…"),
                                  QStringLiteral("list.bullet"));
    m_sessions->setObjectName(QStringLiteral("sessionsFact"));
    m_total = new SettingsFact(QStringLiteral("Tracked in total"), {}, QStringLiteral("clock"));
    m_total->setObjectName(QStringLiteral("totalFact"));
    m_since = new SettingsFact(QStringLiteral("First tracked"), {}, QStringLiteral("calendar"));
    m_since->setObjectName(QStringLiteral("sinceFact"));
    card->addRow(m_sessions);
    card->addRow(m_total);
    card->addRow(m_since);
    // Puts the card in its waiting state until loadSummary delivers. The three facts above must
    // exist by now.
    showSummary(std::nullopt);

    // Finding the path can throw. The page then still opens, with this text in place of the
    // location.
    QString location = QStringLiteral("Unavailable");
    try {
        location = databaseLabel(m_model->databasePath(QStringLiteral("default")));
    } catch (const std::exception&) {
    }
    auto* database = new SettingsFact(QStringLiteral("Kept on this computer at"), location,
                                      QStringLiteral("internaldrive"));
    database->setObjectName(QStringLiteral("databaseFact"));
    card->addRow(database);

    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* reveal = new GlassButton(QStringLiteral("Show database in file manager"));
    reveal->setObjectName(QStringLiteral("revealDatabaseButton"));
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->revealDatabase();
    });
    row->addWidget(reveal, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto* exportButton = new GlassButton(QStringLiteral("Export everything…"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    auto* menu = new QMenu(exportButton);
    menu->setObjectName(QStringLiteral("exportMenu"));
    // Copied into both actions, because this local is gone by the time a menu item is chosen.
    const auto exportAs = [this](EntryExporter::Format format) {
        if (m_model)
            letRunOn(m_model->exportSessions(ExportScope::everything, format));
    };
    QAction* csv = menu->addAction(QStringLiteral("CSV (spreadsheet)"), this,
                                   [exportAs] { exportAs(EntryExporter::Format::csv); });
    csv->setObjectName(QStringLiteral("exportCsv"));
    QAction* json = menu->addAction(QStringLiteral("JSON"), this,
                                    [exportAs] { exportAs(EntryExporter::Format::json); });
    json->setObjectName(QStringLiteral("exportJson"));
    menu->addSeparator();
    QAction* hours =
        menu->addAction(QStringLiteral("Vok file, to carry to another computer"), this, [this] {
            if (m_model)
                letRunOn(m_model->exportHours());
        });
    hours->setObjectName(QStringLiteral("exportVokFile"));
    // setMenu takes no ownership; the menu is deleted with the button because the button is its
    // parent.
    exportButton->setMenu(menu);
    row->addWidget(exportButton, 0, Qt::AlignVCenter);

    auto* import = new GlassButton(QStringLiteral("Import…"));
    import->setObjectName(QStringLiteral("importButton"));
    connect(import, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->chooseFileToOpen();
    });
    row->addWidget(import, 0, Qt::AlignVCenter);
    card->addRow(actions);
    return card;
}

// The computer's name is read once, here. The identifier belongs to the settings, so showSettings
// fills it in, again after a switch of books.
QWidget* PersonalSettings::buildComputer() {
    auto* card = new SettingsCard(
        QStringLiteral("This computer"),
        QStringLiteral("The identifier is how the shared folder tells one computer from another. "
                       "It stays put when you rename yourself, which is what lets your timesheets "
                       "follow the new name."));
    card->setObjectName(QStringLiteral("computerCard"));
    // The computer's own name, not the person's typed above.
    auto* computer =
        new SettingsFact(QStringLiteral("This computer"), TimeEntry::currentMachineName(),
                         QStringLiteral("laptopcomputer"));
    computer->setObjectName(QStringLiteral("computerFact"));
    card->addRow(computer);
    m_identifier = new SettingsFact(QStringLiteral("Identifier"), {}, QStringLiteral("number"));
    m_identifier->setObjectName(QStringLiteral("identifierFact"));
    card->addRow(m_identifier);
    return card;
}

// --- The name ---

void PersonalSettings::showSettings() {
    if (!m_model)
        return;
    AppSettings* settings = m_model->settings().get();
    m_name->setText(settings->machineName());
    // Eight characters are shown; a shorter identifier appears whole.
    m_identifier->setValue(settings->machineId().left(8));
    refreshName();
    refreshFolder();
}

// The settings are taken at the first key and kept for the following ones, so a switch of books
// halfway through typing does not redirect the name. A set m_pendingFor also tells the
// machineNameChanged handler to leave the field alone.
void PersonalSettings::nameEdited() {
    if (m_model && !m_pendingFor)
        m_pendingFor = m_model->settings();
    // start() begins the pause anew: keys at 0, 400 and 900 ms lead to one store, at 1900 ms.
    m_namePause.start();
    // The warning and the folder follow the typing at once, ahead of the stored name.
    refreshName();
}

void PersonalSettings::applyName() {
    // Stopped first, so a name stored for another reason is not followed by a late timeout.
    m_namePause.stop();
    // Moved out before anything is stored, because setMachineName can lead back into the
    // machineNameChanged handler, which reads m_pendingFor as "still typing". The local also keeps
    // the settings alive if the model has let go of them.
    const std::shared_ptr<AppSettings> settings = std::move(m_pendingFor);
    m_pendingFor.reset();
    // A name typed and then put back as it was ends here, with no write and no
    // applySettingsChange.
    if (!settings || settings->machineName() == m_name->text())
        return;
    settings->setMachineName(m_name->text());
    // Other books were opened meanwhile: their own start-up already set everything up.
    if (m_model && settings == m_model->settings())
        m_model->applySettingsChange();
}

void PersonalSettings::suggestionChosen(int index) {
    const QString chosen = index > 0 ? m_use->itemData(index).toString() : QString();
    // "Something else" leaves the name as it is, for typing another.
    if (!chosen.isEmpty() && m_model) {
        // setText does not reach nameEdited, so the settings are marked by hand below; without
        // that applyName would find nothing waiting.
        m_name->setText(chosen);
        if (!m_pendingFor)
            m_pendingFor = m_model->settings();
        // A choice is a whole name, so it is stored without the pause.
        applyName();
    }
    // Needed for "Something else" too: if the name still equals a suggestion, the box goes back to
    // that entry.
    refreshName();
}

// Works from the text in the field, stored or not, and changes no settings. It runs at each key
// typed, and so does the suggestion source.
void PersonalSettings::refreshName() {
    const QString name = m_name->text();
    m_nameWarning->setVisible(isBlank(name));
    m_folder->setValue(Timesheet::personFolderName(name));

    const QStringList suggestions = m_suggestions ? m_suggestions() : QStringList();
    m_useRow->setVisible(!suggestions.isEmpty());
    m_use->clear();
    m_use->addItem(QStringLiteral("Something else"), QString());
    for (const QString& suggestion : suggestions)
        m_use->addItem(suggestion, suggestion);
    // Exactly one of the suggestions, spaces and case included; else "Something else".
    const int match = suggestions.indexOf(name);
    // Entry 0 is "Something else", which shifts the suggestions by one: with "Ann" and "Ann B."
    // offered, the name "Ann B." has match 1 and selects entry 2.
    m_use->setCurrentIndex(match < 0 ? 0 : match + 1);
}

void PersonalSettings::refreshFolder() {
    // A model that has gone counts as no folder, which also disables the button.
    const bool hasFolder = m_model && m_model->settings()->sharedFolder().has_value();
    m_claimNote->setVisible(hasFolder);
    m_revealFolder->setEnabled(hasFolder);
    m_noFolderBadge->setVisible(!hasFolder);
}

// --- The summary ---

void PersonalSettings::loadSummary() {
    if (!m_model)
        return;
    const QString key = m_model->administration().id;
    // storeChanged for the administration already shown, or already being loaded, starts nothing
    // new.
    if (key == m_summaryKey)
        return;
    m_summaryKey = key;
    // The previous summary stays until this one arrives.
    const qint64 run = ++m_summaryRun;
    // Say run 1 is waiting when another administration opens and starts run 2: the first answer
    // then finds 2 in m_summaryRun and is dropped, whichever arrives first.
    letRunOn(loadSummaryInto(this, m_model, run, &m_summaryRun,
                             [this](const PersonalSummary& s) { showSummary(s); }));
}

// No summary means that none has arrived yet. One that has arrived may still lack a first date,
// and then that row stays hidden.
void PersonalSettings::showSummary(const std::optional<PersonalSummary>& summary) {
    m_total->setVisible(summary.has_value());
    m_since->setVisible(summary && summary->since);
    if (!summary) {
        m_sessions->setValue(QStringLiteral("…"));
        return;
    }
    m_sessions->setValue(QString::number(summary->sessions));
    m_total->setValue(coarseString(summary->total));
    if (summary->since)
        m_since->setValue(
            dateFromSkeleton(*summary->since, u"yMMMd", QLocale(), QTimeZone::systemTimeZone()));
}

} // namespace vok
