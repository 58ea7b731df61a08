/*
 * Shows either the update on offer or the running version, and starts checks and installs through
 * the model. The constructor builds both blocks once and connects them; refresh() then shows one,
 * hides the other and fills the visible one from the model. A click starts work in the model, and
 * the model's change signals lead back to refresh(). The static text functions work from their
 * arguments alone, so the wording can be worked out without a card.
 */
#include "app/views/settings/VersionSection.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"
#include "app/views/panel/UpdateLine.h"
#include "support/DateText.h"
#include "update/UpdateManifest.h"
#include "update/UpdateServer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vok {

namespace {

// Makes an empty wrapping label; refresh() supplies the text. Plain text format keeps release
// details and error messages as written, even where they look like markup.
QLabel* line(const char* name, double size, Tint ink, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(size, weight));
    label->setWordWrap(true);
    setInk(label, ink);
    return label;
}

} // namespace

// An error wins over an earlier successful check. Without a check the line says only which version
// runs. "Newest" also relies on the caller: refresh() uses this text only when no update is on
// offer.
QString VersionSection::headline(const std::optional<QString>& updateError,
                                 std::optional<Instant> checkedAt, const QString& version) {
    if (updateError)
        return *updateError;
    if (!checkedAt)
        return QStringLiteral("You are running Vok %1.").arg(version);
    return QStringLiteral("Vok %1 is the newest version.").arg(version);
}

QString VersionSection::checkedLine(Instant checkedAt, const QLocale& locale,
                                    const QTimeZone& zone) {
    return QStringLiteral("Checked ") + timeOfDay(checkedAt, locale, zone);
}

// The sentence about the timer goes in the middle, and only with a session, so that without one
// the note does not speak of a timer that is not counting.
QString VersionSection::installNote(bool hasSession, const QString& version) {
    QString note = QStringLiteral("Vok closes for a moment and opens again. ");
    if (hasSession)
        note += QStringLiteral("Your timer keeps counting. ");
    return note + QStringLiteral("You are running %1.").arg(version);
}

QString VersionSection::published(const UpdateManifest& manifest, const QLocale& locale,
                                  const QTimeZone& zone) {
    QString text =
        QStringLiteral("Published ") + mediumDateShortTime(manifest.publishedAt, locale, zone);
    // Both a missing and an empty name are left out, so the line does not end in a bare "by".
    if (manifest.publishedBy && !manifest.publishedBy->isEmpty())
        text += QStringLiteral(" by ") + *manifest.publishedBy;
    return text;
}

QString VersionSection::footerText(const QString& domain) {
    return QStringLiteral("This is the only time Vok talks to the internet: it asks ") + domain +
           QStringLiteral(" which version is the newest. The question carries nothing about you "
                          "or your hours, and it is the same for everybody. Nothing is downloaded "
                          "until you press Install, and only a version signed by the same "
                          "developer as this one is installed.");
}

// The widgets are made without parents and get them from the layouts and rows they are added to.
// The headline starts without a colour of its own because refresh() picks one each time it fills
// it.
VersionSection::VersionSection(AppModel& model, QWidget* parent)
    : SettingsCard(QStringLiteral("Version"), footerText(UpdateServer::maker().domain), parent)
    , m_model(model)
    , m_updateBlock(new QWidget)
    , m_updateTitle(line("updateTitle", 14.5, &Palette::action, QFont::DemiBold))
    , m_notes(new NoteList({}, 14.5))
    , m_published(line("published", 12.5, &Palette::secondary))
    , m_install(new GlassButton({}, true))
    , m_installNote(line("installNote", 12.5, &Palette::secondary))
    , m_updateError(line("updateError", 12.5, &Palette::wrong))
    , m_versionRow(new QWidget)
    , m_headline(line("headline", 14.5, {}))
    , m_checked(line("checkedLine", 12.5, &Palette::secondary))
    , m_check(new GlassButton)
    , m_checksAutomatically(new SwitchBox) {
    setObjectName(QStringLiteral("versionSection"));

    // The update on offer.
    m_updateBlock->setObjectName(QStringLiteral("updateBlock"));
    auto* block = new QVBoxLayout(m_updateBlock);
    block->setContentsMargins(0, 2, 0, 2);
    block->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    // Aligned to the top so that the symbol stays beside the first line when a long title wraps.
    titleRow->addWidget(new SymbolView(QStringLiteral("arrow.down.circle"), 16, &Palette::action),
                        0, Qt::AlignTop);
    titleRow->addWidget(m_updateTitle, 1);
    block->addLayout(titleRow);
    m_notes->setObjectName(QStringLiteral("updateNotes"));
    block->addWidget(m_notes);
    block->addWidget(m_published);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 2, 0, 0);
    actions->setSpacing(12);
    m_install->setObjectName(QStringLiteral("installButton"));
    actions->addWidget(m_install, 0, Qt::AlignVCenter);
    actions->addWidget(m_installNote, 1, Qt::AlignVCenter);
    block->addLayout(actions);
    block->addWidget(m_updateError);
    // Both this block and the version row stay in the card for good; refresh() switches their
    // visibility.
    addRow(m_updateBlock);

    // The running version.
    m_versionRow->setObjectName(QStringLiteral("versionRow"));
    auto* row = new QHBoxLayout(m_versionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_headline);
    texts->addWidget(m_checked);
    row->addLayout(texts, 1);
    m_check->setObjectName(QStringLiteral("checkButton"));
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    addRow(m_versionRow);

    m_checksAutomatically->setObjectName(QStringLiteral("checksAutomatically"));
    addRow(new SettingsRow(QStringLiteral("Check for updates automatically"), m_checksAutomatically,
                           QStringLiteral("When Vok starts, and once a day while it runs. A new "
                                          "version puts a dot on the top bar clock.")));

    // The button is not disabled here. That happens in refresh(), when the model signals that a
    // check is running.
    connect(m_check, &QPushButton::clicked, this, [this] { letRunOn(m_model.checkForUpdate()); });
    connect(m_install, &QPushButton::clicked, this, [this] {
        // Asked again at the click: the folder may have changed since the card was drawn.
        if (UpdateLine::problemOfRunningCopy(m_model))
            m_model.revealUpdate();
        else
            letRunOn(m_model.installUpdate());
    });
    // clicked comes from the user alone, while toggled would also follow setChecked() in
    // refresh(). Drawing the switch therefore does not write the setting.
    connect(m_checksAutomatically, &SwitchBox::clicked, this, [this](bool on) {
        // Stored before the checks are started, since startUpdateChecks() is not told whether the
        // switch is on or off.
        m_model.settings()->setChecksForUpdates(on);
        m_model.startUpdateChecks();
    });

    // One full redraw answers all these signals, so their order and number do not matter.
    const auto changed = [this] { refresh(); };
    connect(&model, &AppModel::availableUpdateChanged, this, changed);
    connect(&model, &AppModel::isCheckingForUpdateChanged, this, changed);
    connect(&model, &AppModel::checkedForUpdateAtChanged, this, changed);
    connect(&model, &AppModel::isInstallingUpdateChanged, this, changed);
    connect(&model, &AppModel::updateErrorChanged, this, changed);
    // The install note depends on the tracker's current session and the switch on the settings,
    // and both objects can be exchanged. The follower covers the session signal and the two
    // exchanges, so the card does not keep showing the earlier ones.
    auto* books = new BooksFollower(model, this);
    books->onTracker(&Tracker::currentChanged, changed);
    books->afterTrackerSwitch(changed);
    books->afterSettingsSwitch(changed);
    refresh();
}

// Reads everything anew and remembers nothing between calls, so it may run after any change.
void VersionSection::refresh() {
    const QString version = m_model.currentVersion();
    // One error serves both blocks: below the install button when an update is on offer, otherwise
    // as the headline.
    const std::optional<QString>& error = m_model.updateError();
    const auto& available = m_model.availableUpdate();
    const QLocale locale;
    const QTimeZone zone = QTimeZone::systemTimeZone();

    // The two conditions are opposites, so exactly one block is visible.
    m_updateBlock->setVisible(available.has_value());
    m_versionRow->setVisible(!available);
    if (available) {
        const UpdateManifest& manifest = available->manifest;
        m_updateTitle->setText(QStringLiteral("Version %1 is available").arg(manifest.version));
        const QStringList items = manifest.noteItems();
        m_notes->setItems(items);
        // Hidden without items, so that an empty list leaves no gap above the publishing line.
        m_notes->setVisible(!items.isEmpty());
        m_published->setText(published(manifest, locale, zone));
        // The click handler asks the same question, so label and action agree: with a problem the
        // button offers the download and the note gives the reason, without one it installs.
        const std::optional<QString> problem = UpdateLine::problemOfRunningCopy(m_model);
        if (problem) {
            m_install->setText(QStringLiteral("Download…"));
            m_install->setEnabled(true);
            m_installNote->setText(*problem);
        } else {
            const bool installing = m_model.isInstallingUpdate();
            m_install->setText(installing ? QStringLiteral("Installing…")
                                          : QStringLiteral("Install and relaunch"));
            // Disabled while an install runs, so that a second click cannot start another.
            m_install->setEnabled(!installing);
            m_installNote->setText(installNote(m_model.tracker()->current().has_value(), version));
        }
        // Without an error the text is emptied as well as hidden, so no old message stays in the
        // label.
        m_updateError->setText(error.value_or(QString()));
        m_updateError->setVisible(error.has_value());
    } else {
        m_headline->setText(headline(error, m_model.checkedForUpdateAt(), version));
        setInk(m_headline, error ? Tint(&Palette::wrong) : Tint(&Palette::secondary));
        const std::optional<Instant> checked = m_model.checkedForUpdateAt();
        // After a failed check an earlier time may still be known. Beside the error it would read
        // as the time of that failure, so it is hidden.
        m_checked->setVisible(checked && !error);
        if (checked)
            m_checked->setText(checkedLine(*checked, locale, zone));
        const bool checking = m_model.isCheckingForUpdate();
        m_check->setText(checking ? QStringLiteral("Checking…") : QStringLiteral("Check now"));
        // One check at a time: the button comes back when the model signals the end.
        m_check->setEnabled(!checking);
    }
    // Outside both branches because the switch is shown with either block.
    m_checksAutomatically->setChecked(m_model.settings()->checksForUpdates());
}

} // namespace vok
