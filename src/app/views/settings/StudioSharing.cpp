// The sharing, hand-in and onward cards of the Studio page.

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/SwitchBox.h"
#include "app/views/settings/StudioCard.h"
#include "app/views/settings/StudioSettings.h"
#include "app/views/settings/StudioTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vok {

namespace {

// The switch has no default, so a compiler that checks enum switches can point out an ink added
// later. Secondary leaves the switch and shares the final return.
Tint inkOf(SyncStatus::Ink ink) {
    switch (ink) {
    case SyncStatus::Ink::wrong:
        return &Palette::wrong;
    case SyncStatus::Ink::done:
        return &Palette::done;
    case SyncStatus::Ink::secondary:
        break;
    }
    return &Palette::secondary;
}

// The symbol and text of the last pass's outcome.
class StatusLabel final : public QWidget {
public:
    // The leading stretch pushes symbol and text to the right end of the row. The symbol is
    // aligned to the top, so it stays beside the first line when a long failure wraps.
    StatusLabel()
        : m_symbol(new SymbolView(QStringLiteral("person"), 14, {}, 16))
        , m_text(new QLabel) {
        setObjectName(QStringLiteral("statusLabel"));
        m_symbol->setObjectName(QStringLiteral("symbol"));
        m_text->setObjectName(QStringLiteral("text"));
        m_text->setTextFormat(Qt::PlainText);
        m_text->setFont(uiFont(13));
        // A failure names the folder it could not reach: the sentence wraps under itself
        // rather than pushing the row, and the page with it, wider than the window.
        m_text->setWordWrap(true);
        m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        row->addStretch(1);
        row->addWidget(m_symbol, 0, Qt::AlignTop);
        row->addWidget(m_text, 0, Qt::AlignVCenter);
    }
    // No status hides the whole label and leaves the old contents in place, unseen; the next real
    // status overwrites symbol, ink, text and tooltip together.
    void set(const std::optional<SyncStatus>& status) {
        setVisible(status.has_value());
        if (!status)
            return;
        m_symbol->setSymbol(status->symbol);
        m_symbol->setInk(inkOf(status->ink));
        m_text->setText(status->text);
        // A wrapping label asks for less than a line; a short status keeps its one line and
        // only a long failure wraps.
        m_text->setMinimumWidth(
            std::min(m_text->fontMetrics().horizontalAdvance(status->text) + 1, 280));
        setInk(m_text, inkOf(status->ink));
        setToolTip(status->text);
    }

private:
    SymbolView* m_symbol;
    QLabel* m_text;
};

// The switch of a settings row, written straight to the settings.
SwitchBox* toggle(const char* objectName) {
    auto* box = new SwitchBox;
    box->setObjectName(QLatin1String(objectName));
    return box;
}

// Shows a stored value without emitting toggled. Otherwise every refresh that moved the switch
// would write the setting back as if the user had clicked it. The blocker lifts itself on return,
// so real clicks still get through.
void showChecked(QCheckBox* box, bool on) {
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

} // namespace

// Holds the sharing switch, a row for syncing by hand and the list of computers seen. The widgets
// are made once here; a single refresher at the end sets their state from the facts, and the
// handlers only write settings or start work.
QWidget* StudioSettings::projectListCard() {
    auto* card = new setup::Card(
        QStringLiteral("The project list"),
        QStringLiteral("Only projects with a real number travel; one still waiting for its number "
                       "is a personal draft and stays on this computer. The number identifies a "
                       "project, so two people adding the same one is not a conflict. The most "
                       "recently edited details win. Removing a project from your own picker "
                       "never removes it from a colleague who has hours booked against it, and "
                       "internal work is never shared at all."));
    card->setObjectName(QStringLiteral("projectList"));

    auto* sharing = toggle("shareToggle");
    card->addRow(new SettingsRow(QStringLiteral("Share the project list"), sharing,
                                 QStringLiteral("Both ways, every minute, in the background.")));
    // Nothing else is done here: the setting's change signal returns through the page's
    // constructor, which refreshes the cards and restarts the loops. A change made elsewhere takes
    // the same path.
    connect(sharing, &QCheckBox::toggled, this,
            [this](bool on) { m_model.settings()->setSharedSyncEnabled(on); });

    auto* syncRow = new QWidget;
    auto* line = new QHBoxLayout(syncRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* syncNow = new GlassButton(QStringLiteral("Sync now"));
    syncNow->setObjectName(QStringLiteral("syncNowButton"));
    syncNow->setFont(uiFont(13.5, QFont::Medium));
    auto* spinner = new setup::Spinner(14);
    auto* status = new StatusLabel;
    line->addWidget(syncNow, 0, Qt::AlignLeft);
    line->addWidget(spinner);
    line->addWidget(status, 1);
    card->addRow(syncRow);
    // Starts the pass and returns to the event loop; its progress and outcome arrive through the
    // model's signals. The handler checks nothing itself and relies on the refresher keeping the
    // button disabled when canSyncNow() is false.
    connect(syncNow, &QPushButton::clicked, this,
            [this] { letRunOn(m_model.shareNow(false, true)); });

    // The other computers, folded away at first.
    auto* seen = new QWidget;
    seen->setObjectName(QStringLiteral("computersSeen"));
    auto* seenColumn = new QVBoxLayout(seen);
    seenColumn->setContentsMargins(0, 0, 0, 0);
    seenColumn->setSpacing(6);
    auto* disclosure = new QToolButton;
    disclosure->setObjectName(QStringLiteral("computersSeenToggle"));
    disclosure->setAutoRaise(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setFont(uiFont(14.5));
    disclosure->setArrowType(Qt::RightArrow);
    auto* names = new QWidget;
    names->setObjectName(QStringLiteral("computerNames"));
    auto* nameColumn = new QVBoxLayout(names);
    nameColumn->setContentsMargins(22, 0, 0, 0);
    nameColumn->setSpacing(6);
    // Closed at the start, matching the right-pointing arrow set above. From here on the click
    // handler changes arrow and visibility together, and a refresh leaves both alone, so an opened
    // list stays open.
    names->hide();
    seenColumn->addWidget(disclosure, 0, Qt::AlignLeft);
    seenColumn->addWidget(names);
    // The row that addRow() returns is kept so the refresher can hide the entire entry in the
    // card, not just its contents.
    QWidget* seenRow = card->addRow(seen);
    // Not a checkable button: a pressed look would make the label read as a control's state.
    connect(disclosure, &QToolButton::clicked, names, [disclosure, names] {
        // Asks whether the list was itself hidden, not whether it can be seen: isVisible() is also
        // false when only a parent is hidden. A hidden list gives open = true, so the arrow turns
        // down and the names appear.
        const bool open = names->isHidden();
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        names->setVisible(open);
    });

    // Captures copies of the widget pointers, which live as long as these cards; build() drops
    // this callback before it replaces them.
    m_refreshers << [=](const StudioFacts& facts) {
        showChecked(sharing, facts.sharing);
        syncNow->setEnabled(canSyncNow(facts));
        spinner->setVisible(facts.isSharing);
        status->set(syncStatus(facts));
        // Before any pass has left a summary the list is empty, which hides the row and also
        // clears out names still shown from earlier.
        const QStringList peers = facts.summary ? facts.summary->peerNames : QStringList();
        seenRow->setVisible(!peers.isEmpty());
        disclosure->setText(QStringLiteral("Computers seen (%1)").arg(peers.size()));
        // The names on screen serve as the record of what was last drawn. With A and B shown and A
        // and B reported, the function returns and the widgets stay; A and C, or the same names in
        // another order, rebuild the list. This spares the rows on the many refreshes that have
        // nothing to do with peers.
        QStringList shown;
        for (const QLabel* label : names->findChildren<QLabel*>(QStringLiteral("computerName")))
            shown << label->text();
        if (shown == peers)
            return;
        // takeAt() gives null once the layout is empty, which ends the loop. The item does not own
        // its widget, so both are deleted. Deleting at once matters: labels awaiting a later
        // deletion would still be found by the comparison above at the next refresh.
        while (QLayoutItem* item = nameColumn->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& peer : peers) {
            auto* entry = new QWidget;
            auto* entryRow = new QHBoxLayout(entry);
            entryRow->setContentsMargins(0, 0, 0, 0);
            entryRow->setSpacing(8);
            entryRow->addWidget(
                new SymbolView(QStringLiteral("laptopcomputer"), 15, &Palette::secondary, 18));
            auto* label = new QLabel(peer);
            label->setObjectName(QStringLiteral("computerName"));
            // The name comes from another computer, so it is shown literally and never read as
            // rich text.
            label->setTextFormat(Qt::PlainText);
            label->setFont(uiFont(14.5));
            entryRow->addWidget(label, 1);
            nameColumn->addWidget(entry);
        }
    };
    return card;
}

// Holds the automatic hand-in switch, the time or failure of the last pass, and the way to History
// for handing in by hand. The footer changes with the switch, since what it explains differs
// between the two modes.
QWidget* StudioSettings::yourHoursCard() {
    auto* card = new setup::Card(QStringLiteral("Your hours"));
    card->setObjectName(QStringLiteral("yourHours"));
    auto* handIn = toggle("autoUploadToggle");
    card->addRow(new SettingsRow(QStringLiteral("Hand this week in by itself"), handIn,
                                 QStringLiteral("Weeks and months, every ten minutes, and straight "
                                                "away whenever the NAS is mounted or this "
                                                "computer wakes.")));
    // Takes the same round trip as the sharing switch: the stored setting's signal does the
    // refreshing and tells the loops.
    connect(handIn, &QCheckBox::toggled, this,
            [this](bool on) { m_model.settings()->setAutoUploadEnabled(on); });

    // An empty container that stays in the card while the refresher swaps the line inside it. That
    // keeps the row's place between the switch and the History button.
    auto* checked = new QWidget;
    checked->setObjectName(QStringLiteral("lastChecked"));
    auto* checkedLine = new QVBoxLayout(checked);
    checkedLine->setContentsMargins(0, 0, 0, 0);
    QWidget* checkedRow = card->addRow(checked);

    auto* toHistory = new GlassButton(QStringLiteral("Go to History to hand in a month"));
    toHistory->setObjectName(QStringLiteral("historyButton"));
    toHistory->setFont(uiFont(13.5, QFont::Medium));
    auto* historyRow = new QWidget;
    auto* historyLine = new QHBoxLayout(historyRow);
    historyLine->setContentsMargins(0, 0, 0, 0);
    historyLine->addWidget(toHistory);
    historyLine->addStretch(1);
    card->addRow(historyRow);
    // Only moves the window to another section; nothing is handed in by this click.
    connect(toHistory, &QPushButton::clicked, this,
            [this] { m_model.setWindowSection(MainWindowSection::history); });

    // The card itself is captured as well, because its footer is part of what changes.
    m_refreshers << [=](const StudioFacts& facts) {
        showChecked(handIn, facts.autoUpload);
        card->setFooter(yourHoursFooter(facts.autoUpload));
        // With automatic hand-in off there is no pass to report, so the row is hidden. Its line is
        // still remade below, and is current when the switch goes on again.
        checkedRow->setVisible(facts.autoUpload);
        // The symbol and its tint follow the error, so the line is made anew.
        while (QLayoutItem* item = checkedLine->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // A failure takes the warning symbol and the waiting ink; otherwise the check mark is
        // used, also when no pass has run yet and the value reads "Not yet".
        auto* fact =
            facts.autoUploadError
                ? new SettingsFact(QStringLiteral("Last checked"), autoUploadStatus(facts),
                                   QStringLiteral("exclamationmark.triangle"), &Palette::waiting)
                : new SettingsFact(QStringLiteral("Last checked"), autoUploadStatus(facts),
                                   QStringLiteral("checkmark.circle"));
        fact->setObjectName(QStringLiteral("lastCheckedFact"));
        // The pass's failure is a sentence: cut, it would hide its reason.
        if (facts.autoUploadError)
            fact->showValueWhole();
        checkedLine->addWidget(fact);
    };
    return card;
}

// Purely descriptive: it connects no signal and registers no refresher, so nothing on it changes
// until the cards are rebuilt.
QWidget* StudioSettings::onwardCard() {
    auto* card = new setup::Card(
        QStringLiteral("Sending hours onward"),
        QStringLiteral("Neither is built yet, so there is nothing here to switch on and no key to "
                       "paste. Until then the CSV a timesheet produces carries every field these "
                       "would need, id included, so a week can be imported by hand without "
                       "anything being counted twice."));
    card->setObjectName(QStringLiteral("onward"));
    card->addRow(new ComingLater(
        QStringLiteral("Harvest"),
        QStringLiteral("Push finished sessions to Harvest as time entries. Needs each Vok project "
                       "number matched to a Harvest project and task, which is the part worth "
                       "getting right rather than quickly."),
        QStringLiteral("arrow.up.forward.app")));
    card->addRow(new ComingLater(QStringLiteral("Clockify"),
                                 QStringLiteral("The same, against a Clockify workspace."),
                                 QStringLiteral("arrow.up.forward.app")));
    return card;
}

} // namespace vok
