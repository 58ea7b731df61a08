/*
 * Builds the Studio page and keeps it in step with the model. build() throws the cards away and
 * makes them again when the administration or its settings object changes, while refresh() only
 * takes one StudioFacts snapshot and hands it to the callbacks the cards left in m_refreshers.
 * Switches write to the settings, whose change signals come back here, refresh the cards and
 * restart the model's loops. Alerts open without blocking and clean up in their finished handlers.
 * m_shown holds back invitation requests until the page has first been shown.
 */
#include "app/views/settings/StudioSettings.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/TextLines.h"
#include "app/views/settings/StudioCard.h"
#include "app/views/settings/StudioTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vok {

namespace {

// One place the administration's data lives: this computer or the studio folder.
class StorageRow final : public QWidget {
public:
    enum class Kind { local, network };

    // Lays out symbol, heading with badge, detail and status. The status starts empty and the
    // symbol has no tint yet, so a row is complete only after set() has run once. The object name
    // follows the kind, which lets the two rows of one card be told apart.
    StorageRow(Kind kind, const QString& title, const QString& detail)
        : m_kind(kind)
        , m_symbol(new SymbolView(kind == Kind::network
                                      ? QStringLiteral("externaldrive.connected.to.line.below")
                                      : QStringLiteral("internaldrive"),
                                  16, {}, 22))
        , m_detail(plainLabel(detail, uiFont(12.5), {}, QStringLiteral("detail")))
        , m_status(plainLabel({}, uiFont(12.5, QFont::Medium), {}, QStringLiteral("status"))) {
        setObjectName(kind == Kind::network ? QStringLiteral("networkStorage")
                                            : QStringLiteral("localStorage"));
        m_symbol->setObjectName(QStringLiteral("symbol"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(12);
        row->addWidget(m_symbol, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(3);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        heading->addWidget(
            plainLabel(title, uiFont(14.5, QFont::Medium), {}, QStringLiteral("title")));
        heading->addWidget(kind == Kind::network
                               ? new Badge(QStringLiteral("Network"), &Palette::action)
                               : new Badge(QStringLiteral("Local"), &Palette::done),
                           0, Qt::AlignVCenter);
        heading->addStretch(1);
        lines->addLayout(heading);
        m_detail->setWordWrap(true);
        setInk(m_detail, &Palette::secondary);
        lines->addWidget(m_detail);
        m_status->setWordWrap(true);
        lines->addWidget(m_status);
        row->addLayout(lines, 1);
    }

    // Replaces both texts and tints the row. An unhealthy row gets the wrong ink on status and
    // symbol whatever its kind; a healthy one keeps a secondary status, and its symbol takes the
    // same colour as its badge, action for network and done for local. The heights are measured
    // after the texts are in, since they depend on them.
    void set(const QString& detail, const QString& status, bool healthy) {
        m_detail->setText(detail);
        m_status->setText(status);
        setInk(m_status, healthy ? Tint(&Palette::secondary) : Tint(&Palette::wrong));
        holdWrappedHeights();
        if (!healthy)
            m_symbol->setInk(&Palette::wrong);
        else if (m_kind == Kind::network)
            m_symbol->setInk(&Palette::action);
        else
            m_symbol->setInk(&Palette::done);
    }

protected:
    // A new width changes how many lines the labels wrap to, so the minimum heights are measured
    // again here. Without this a row made narrower would keep the height of its earlier, shorter
    // wrapping.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        holdWrappedHeights();
    }

private:
    // A text set after the page is laid out may need more lines than the layouts' cached
    // heights allow; a minimum height the layouts cannot miss keeps it whole.
    void holdWrappedHeights() {
        // A label that has no width yet cannot be measured and is skipped; the resize that gives
        // it one comes back here. If a text needs one line at 600 pixels and two at 300, the
        // minimum grows to two lines when the row narrows and drops back when it widens.
        for (QLabel* label : {m_detail, m_status}) {
            if (label->width() > 0)
                label->setMinimumHeight(label->heightForWidth(label->width()));
        }
    }

    // Fixed at construction; set() needs it to pick the symbol's healthy ink.
    Kind m_kind;
    SymbolView* m_symbol;
    QLabel* m_detail;
    QLabel* m_status;
};

} // namespace

// Wires the signals first and builds the cards last. Two kinds of change are kept apart: those
// that may call for different cards go to build(), and those that only alter values go to
// refresh().
StudioSettings::StudioSettings(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("studioSettings"));
    m_column = setup::scrollingColumn(this);
    // The stretch stays last in the column: build() inserts the cards at index 0, above it, so
    // they sit at the top and spare height falls below them.
    m_column->addStretch(1);

    connect(&m_model, &AppModel::administrationChanged, this, &StudioSettings::build);
    // Each of these is a key the loops follow, whoever changed it.
    auto* books = new BooksFollower(m_model, this);
    // Besides redrawing, a change to one of these keys has to reach the model's loops. Flipping
    // the sharing switch, for example, writes the setting, whose signal redraws the cards and then
    // calls applySettingsChange().
    for (auto key : {&AppSettings::sharedFolderPathChanged, &AppSettings::sharedSyncEnabledChanged,
                     &AppSettings::autoUploadEnabledChanged})
        books->onSettings(key, [this] {
            refresh();
            m_model.applySettingsChange();
        });
    // Another settings object can mean books that stay local, which have other cards altogether,
    // so a refresh would not be enough.
    books->afterSettingsSwitch([this] { build(); });
    // These report what the loops are doing or how a pass ended. They only redraw: calling
    // applySettingsChange() here would let a pass's own result restart the loops.
    for (auto changed :
         {&AppModel::shareErrorChanged, &AppModel::shareSummaryChanged, &AppModel::isSharingChanged,
          &AppModel::autoUploadErrorChanged, &AppModel::lastAutoUploadAtChanged})
        connect(&m_model, changed, this, &StudioSettings::refresh);
    // A request that comes before the first showing is left standing in the model, where
    // showEvent() picks it up. Answering it here as well would bring up the invitation for a page
    // nobody has seen.
    connect(&m_model, &AppModel::wantsInvitationChanged, this, [this] {
        if (m_shown)
            answerInvitationRequest();
    });
    build();
}

StudioSettings::~StudioSettings() = default;

// Does its work once, on the first show the application itself asks for. Spontaneous events come
// from the window system, for instance when a minimised window is restored, and do not count as
// opening the page.
void StudioSettings::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    if (m_shown || event->spontaneous())
        return;
    // Set before the model is called, so that an invitation request raised by those calls is
    // answered rather than held back.
    m_shown = true;
    // Coming on screen restarts the loops with the settings as they are now, and answers an
    // invitation request made before the page was up.
    m_model.applySettingsChange();
    answerInvitationRequest();
}

// Makes the whole page anew for the open administration. Safe to call repeatedly, as each call
// replaces the previous cards and their refreshers together.
void StudioSettings::build() {
    // The refreshers hold plain pointers into the old cards, so they go before those cards do. One
    // left behind would write to deleted widgets at the next refresh.
    m_refreshers.clear();
    if (m_content) {
        // Hidden at once so that old and new cards never show together, but deleted only from the
        // event loop, because a handler of a widget inside them may still be on the call stack.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("cards"));
    auto* cards = new QVBoxLayout(m_content);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(22);

    const Administration& administration = m_model.administration();
    const bool local = administration.isLocalOnly();
    auto* header = new SettingsHeader(
        QStringLiteral("Studio"),
        local ? administration.name + QStringLiteral(" is kept on this computer and nowhere else.")
              : QStringLiteral("One folder every computer mounts. Vok runs no server of its own, "
                               "so nothing leaves this computer except through that folder."));
    header->setHelp(m_model, QStringLiteral("studio-folder"));
    cards->addWidget(header);
    // Local books get a single card that registers no refresher; the sharing cards would offer
    // settings that have no meaning for them.
    if (local) {
        cards->addWidget(localOnly());
    } else {
        // The braces are evaluated from left to right, so the cards are made, and their refreshers
        // registered, in the order they appear on the page.
        for (QWidget* card : {whereThingsLive(), folderCard(), inviteCard(), projectListCard(),
                              yourHoursCard(), onwardCard()})
            cards->addWidget(card);
    }
    m_column->insertWidget(0, m_content);
    // The cards are made without their changing values, such as switch positions and statuses;
    // this first refresh fills them in.
    refresh();
}

// All refreshers receive the same snapshot, so cards drawn in one pass cannot disagree about, say,
// whether a folder is set.
void StudioSettings::refresh() {
    const StudioFacts facts = StudioFacts::of(m_model);
    for (const auto& refresher : std::as_const(m_refreshers))
        refresher(facts);
}

// The card for books that do not share. Its texts depend on nothing that changes, so it is filled
// once here and left alone by refresh().
QWidget* StudioSettings::localOnly() {
    auto* card = new setup::Card(
        QStringLiteral("Where things live"),
        QStringLiteral("These books share no project list, hand in no timesheets and appear in "
                       "nobody else’s Analytics. Export is how anything leaves, and only when "
                       "you save the file yourself.\n\nThe first administration is always like "
                       "this. To keep hours for a studio, add an administration of its own under "
                       "Setup, Administrations."));
    card->setObjectName(QStringLiteral("localOnly"));
    auto* here = new StorageRow(StorageRow::Kind::local, QStringLiteral("On this computer"),
                                QStringLiteral("Every session, every project, written the moment "
                                               "a timer starts."));
    // The detail repeats the constructor's, but the call is still needed: it supplies the status
    // text and the symbol's healthy tint.
    here->set(QStringLiteral("Every session, every project, written the moment a timer starts."),
              QStringLiteral("Always available"), true);
    card->addRow(here);
    auto* never = new SettingsFact(QStringLiteral("On any studio folder"), QStringLiteral("Never"),
                                   QStringLiteral("externaldrive.badge.xmark"), &Palette::action);
    never->setObjectName(QStringLiteral("studioFolderFact"));
    card->addRow(never);
    return card;
}

// Pairs a fixed local row with a studio row that follows the facts. The local one is set once as
// healthy, since no network state bears on it; the studio one starts blank and is filled by its
// refresher.
QWidget* StudioSettings::whereThingsLive() {
    auto* card = new setup::Card(
        QStringLiteral("Where things live"),
        QStringLiteral("Tracking never depends on the network. If the NAS is not mounted the "
                       "timer still runs, the entry is still written, and the folder catches up "
                       "when the share comes back."));
    card->setObjectName(QStringLiteral("whereThingsLive"));
    const QString localDetail = QStringLiteral("Every session, written the moment a timer starts.");
    auto* here =
        new StorageRow(StorageRow::Kind::local, QStringLiteral("On this computer"), localDetail);
    here->set(localDetail, QStringLiteral("Always available"), true);
    card->addRow(here);
    auto* studio =
        new StorageRow(StorageRow::Kind::network, QStringLiteral("On the studio folder"), {});
    card->addRow(studio);
    m_refreshers << [studio](const StudioFacts& facts) {
        studio->set(networkDetail(facts), networkStatus(facts), networkIsHealthy(facts));
    };
    return card;
}

void StudioSettings::answerInvitationRequest() {
    if (!m_model.wantsInvitation())
        return;
    // Cleared before the invitation starts, so that a request is answered once. If clearing it
    // signals a change, the handler comes back here, finds nothing wanted and returns.
    m_model.setWantsInvitation(false);
    // Without a folder, or for local books, there is nothing to save and nothing to say.
    letRunOn(saveInvite());
}

void StudioSettings::showClash(const QString& name) {
    // Held for as long as the alert is up. An empty name is stored too, so a clash with an unnamed
    // administration still counts as one, and the title then says "another administration".
    m_clashing = name;
    auto* alert = new QMessageBox(this);
    m_clashAlert = alert;
    alert->setObjectName(QStringLiteral("clashAlert"));
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    // The title carries a name the user typed; as plain text, any markup in it is shown literally.
    alert->setTextFormat(Qt::PlainText);
    const QString title = QStringLiteral("That folder belongs to ") +
                          (name.isEmpty() ? QStringLiteral("another administration") : name);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(
        QStringLiteral("Two sets of books on one folder are one studio. The project list travels "
                       "both ways through it, so within the minute every project in one would "
                       "turn up in the other, and nothing here could separate them again.\n\n"
                       "Give these books a folder of their own, or a subfolder of that share."));
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    ok->setObjectName(QStringLiteral("okButton"));
    alert->setEscapeButton(ok);
    alert->setDefaultButton(ok);
    // open() returns at once, so resetting the page state and deleting the alert have to wait for
    // this signal.
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        m_clashing.reset();
        m_clashAlert.clear();
        alert->deleteLater();
    });
    alert->open();
}

// Puts the question and returns; the folder is let go only from the finished handler. A second
// call while the question is up does nothing, so two of them cannot stack.
void StudioSettings::confirmDisconnect() {
    if (m_disconnectQuestion)
        return;
    m_isConfirmingDisconnect = true;
    auto* question = new QMessageBox(this);
    m_disconnectQuestion = question;
    question->setObjectName(QStringLiteral("disconnectQuestion"));
    question->setWindowModality(Qt::WindowModal);
    question->setIcon(QMessageBox::Warning);
    question->setTextFormat(Qt::PlainText);
    const QString title =
        QStringLiteral("Disconnect %1 from the studio folder?").arg(m_model.administration().name);
    question->setWindowTitle(title);
    question->setText(title);
    question->setInformativeText(
        QStringLiteral("These books go back to being kept on this computer alone: no project list "
                       "shared, no timesheets handed in, and Analytics has nothing to read. "
                       "Everything already uploaded stays on the share, and pointing them at a "
                       "folder again picks up where this left off."));
    QPushButton* disconnect =
        question->addButton(QStringLiteral("Disconnect"), QMessageBox::DestructiveRole);
    disconnect->setObjectName(QStringLiteral("disconnectButton"));
    QPushButton* cancel = question->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Both Return and Escape lead to Cancel, so disconnecting takes a deliberate choice of the
    // other button.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    connect(question, &QMessageBox::finished, this, [this, question, disconnect] {
        // Compares the button itself, because with custom buttons the result code passed to
        // finished has no fixed meaning. Closing by Escape counts as Cancel and changes nothing.
        if (question->clickedButton() == disconnect)
            letRunOn(m_model.disconnectStudioFolder());
        m_isConfirmingDisconnect = false;
        m_disconnectQuestion.clear();
        question->deleteLater();
    });
    question->open();
}

// Stores the text before refreshing, so that whatever is redrawn from m_inviteSaved sees the new
// outcome. The facts do not carry this line, which is why no model signal would bring it up.
void StudioSettings::setInviteSaved(const QString& text) {
    m_inviteSaved = text;
    refresh();
}

} // namespace vok
