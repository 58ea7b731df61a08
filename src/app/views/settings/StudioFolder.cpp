// The folder and invitation cards of the Studio page, and what their buttons do.

#include "AdministrationRegistry.h"
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Surfaces.h"
#include "app/views/settings/StudioCard.h"
#include "app/views/settings/StudioSettings.h"
#include "app/views/settings/StudioTexts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace vok {

namespace {

// A path on one line that gives up its beginning first, so the folder's own name stays.
class PathLabel final : public QWidget {
public:
    PathLabel() {
        setObjectName(QStringLiteral("folderLabel"));
        setFont(uiFont(14.5));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    // The tooltip and the accessible name carry the whole path, because the painted text may be
    // cut. `isSet` chooses the ink alone: primary for a real folder, secondary for a text that
    // stands in for one.
    void setText(const QString& text, bool isSet) {
        m_text = text;
        m_isSet = isSet;
        setToolTip(text);
        setAccessibleName(text);
        update();
    }
    // Worked out from the current width at each paint, so a resize needs no handling of its own.
    // The ellipsis replaces the start of the path and the end stays readable.
    QString shownText() const { return fontMetrics().elidedText(m_text, Qt::ElideLeft, width()); }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(m_text) + 2, fontMetrics().height() + 2};
    }
    // The small minimum width lets the layout squeeze the label below its full text; without it a
    // long path would push the buttons' card wider than the column.
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(m_isSet ? Palette::primary() : Palette::secondary());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

private:
    QString m_text;
    bool m_isSet = false;
};

// The button has no parent yet; the layout it is added to gives it one.
GlassButton* button(const QString& title, const char* objectName) {
    auto* button = new GlassButton(title);
    button->setObjectName(QLatin1String(objectName));
    button->setFont(uiFont(13.5, QFont::Medium));
    return button;
}

} // namespace

// Builds the widgets once and leaves everything that changes to the function added to
// m_refreshers. Until that has run, the path is empty and the buttons have their default state.
// The function holds plain pointers to widgets inside the card, so it must not run after the card
// is destroyed.
QWidget* StudioSettings::folderCard() {
    auto* card = new setup::Card(
        QStringLiteral("The folder"),
        QStringLiteral("Point every computer at the same folder, a NAS share, in practice. Vok "
                       "keeps everything inside a hidden “.vok” folder within it, so the share "
                       "gains one entry rather than several. Each computer writes only its own "
                       "files and reads everyone else’s, so nothing is locked and nothing can be "
                       "corrupted by two people at once."));
    card->setObjectName(QStringLiteral("folder"));
    auto* box = new QWidget;
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    auto* place = new QHBoxLayout;
    place->setSpacing(10);
    auto* symbol =
        new SymbolView(QStringLiteral("externaldrive.connected.to.line.below"), 15, {}, 18);
    symbol->setObjectName(QStringLiteral("folderSymbol"));
    place->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* path = new PathLabel;
    place->addWidget(path, 1);
    place->addSpacing(12);
    rows->addLayout(place);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto* choose = button(QStringLiteral("Choose…"), "chooseButton");
    auto* reveal = button(QStringLiteral("Show in File Manager"), "revealButton");
    auto* disconnect = button(QStringLiteral("Disconnect…"), "disconnectButton");
    actions->addWidget(choose);
    actions->addWidget(reveal);
    actions->addStretch(1);
    actions->addWidget(disconnect);
    rows->addLayout(actions);

    // A share that is down leaves an empty folder on this computer's own disk: nothing goes
    // there until the person says this empty folder is the studio.
    auto* confirmBox = new QWidget;
    confirmBox->setObjectName(QStringLiteral("confirmFolder"));
    auto* confirmRow = new QHBoxLayout(confirmBox);
    confirmRow->setContentsMargins(0, 0, 0, 0);
    confirmRow->setSpacing(10);
    auto* confirmText = new QLabel(
        QStringLiteral("This folder is empty and on this computer’s own disk, as a network "
                       "drive that is not connected leaves it. Vok writes nothing there until "
                       "you use it as the studio folder."));
    confirmText->setObjectName(QStringLiteral("confirmFolderText"));
    confirmText->setTextFormat(Qt::PlainText);
    confirmText->setWordWrap(true);
    confirmText->setFont(uiFont(12.5));
    setInk(confirmText, &Palette::secondary);
    confirmRow->addWidget(confirmText, 1);
    auto* confirm = button(QStringLiteral("Use This Folder"), "confirmFolderButton");
    confirmRow->addWidget(confirm, 0, Qt::AlignVCenter);
    // The buddy links the explanation to its button for assistive technology, so the warning can
    // be found from the button it belongs to.
    confirmText->setBuddy(confirm);
    rows->addWidget(confirmBox);
    // Everything goes in as one row, so no hairline separates the path, the buttons and the
    // confirmation. Hiding confirmBox closes the gap within `rows`.
    card->addRow(box);

    // A click handler cannot await, so the task is handed to letRunOn and no result is used here.
    connect(confirm, &QPushButton::clicked, this,
            [this] { letRunOn(m_model.confirmStudioFolder()); });
    connect(choose, &QPushButton::clicked, this, &StudioSettings::chooseFolder);
    connect(reveal, &QPushButton::clicked, this, &StudioSettings::revealContainer);
    connect(disconnect, &QPushButton::clicked, this, &StudioSettings::confirmDisconnect);
    // Show and disconnect need a folder, so both are disabled without one; choosing stays possible
    // in either case. The symbol's ink follows the health of the network, independently of whether
    // the folder awaits confirmation.
    m_refreshers << [symbol, path, reveal, disconnect, confirmBox](const StudioFacts& facts) {
        confirmBox->setVisible(facts.awaitsConfirmation);
        symbol->setInk(networkIsHealthy(facts) ? Tint(&Palette::secondary) : Tint(&Palette::wrong));
        path->setText(folderLabel(facts), facts.folder.has_value());
        reveal->setEnabled(facts.folder.has_value());
        disconnect->setEnabled(facts.folder.has_value());
    };
    return card;
}

// Works like folderCard(): built once, then kept current by its entry in m_refreshers, which
// relies on the card's widgets still being alive.
QWidget* StudioSettings::inviteCard() {
    auto* card = new setup::Card(
        QStringLiteral("Colleagues"),
        QStringLiteral("Makes one small file. Send it by mail or chat, or put it on the NAS. "
                       "Opening it on another computer sets Vok up for this studio: the folder, "
                       "the numbering and the uploads, with only their name to fill in. It holds "
                       "settings, never hours or projects."));
    card->setObjectName(QStringLiteral("invite"));
    auto* box = new QWidget;
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(
        new SymbolView(QStringLiteral("envelope.badge.person.crop"), 15, &Palette::secondary, 18),
        0, Qt::AlignVCenter);
    auto* title =
        new QLabel(QStringLiteral("Invite colleagues to %1").arg(m_model.administration().name));
    title->setObjectName(QStringLiteral("inviteTitle"));
    // The name is free text; as plain text, a name with angle brackets is shown literally instead
    // of being read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setFont(uiFont(14.5));
    line->addWidget(title, 1);
    line->addSpacing(12);
    auto* save = button(QStringLiteral("Save Invitation…"), "saveInviteButton");
    line->addWidget(save);
    rows->addLayout(line);
    auto* saved = new QLabel;
    saved->setObjectName(QStringLiteral("inviteSaved"));
    saved->setTextFormat(Qt::PlainText);
    saved->setFont(uiFont(12.5));
    saved->setWordWrap(true);
    // The left margin of 28 is the symbol's 18 plus the line's spacing of 10, which sets the
    // message under the title.
    saved->setContentsMargins(28, 0, 0, 0);
    setInk(saved, &Palette::secondary);
    rows->addWidget(saved);
    card->addRow(box);

    connect(save, &QPushButton::clicked, this, [this] { letRunOn(saveInvite()); });
    // Captures `this` because m_inviteSaved is read at each refresh, not when the card is built.
    // No value hides the line; otherwise it shows the last result, success or failure.
    m_refreshers << [this, save, saved](const StudioFacts& facts) {
        save->setEnabled(facts.folder.has_value());
        saved->setText(m_inviteSaved.value_or(QString()));
        saved->setVisible(m_inviteSaved.has_value());
    };
    return card;
}

// Nothing is stored until a path has been picked and found free of another administration. A
// cancelled dialog or an empty path leaves the current folder as it was.
void StudioSettings::chooseFolder() {
    const std::optional<QString> path = m_model.desktop().dialogs->chooseFolder(
        {.title = QStringLiteral("Choose the shared folder on the NAS"),
         .message = QStringLiteral("Vok will keep its files in a hidden “.vok” folder inside "
                                   "whatever you pick."),
         .acceptLabel = QStringLiteral("Use Folder")});
    if (!path || path->isEmpty())
        return;
    // The clash check comes before chooseStudioFolder(), so on a clash the method shows the other
    // administration's name and returns with the setting untouched.
    if (const std::optional<Administration> other = AdministrationRegistry::administrationUsing(
            *path, m_model.administration().id, *m_model.defaults())) {
        showClash(other->name);
        return;
    }
    // The folder is set before sharing starts, so that the share runs with the new choice.
    m_model.chooseStudioFolder(*path);
    letRunOn(m_model.shareNow(false, false));
}

// Reads the setting at the moment of the click, so it does not depend on the last refresh. The
// check guards the dereference below even though the button is disabled without a folder.
void StudioSettings::revealContainer() {
    const std::optional<QString> folder = m_model.settings()->sharedFolder();
    if (!folder)
        return;
    m_model.desktop().workspace->reveal(SharedFolderSync::container(*folder));
}

// The page may be destroyed while this coroutine is suspended, so `self` is tested after each wait
// and before any member is touched. The invitation and the path live in the coroutine's own frame
// and stay valid throughout the save.
QCoro::Task<> StudioSettings::saveInvite() {
    QPointer<StudioSettings> self(this);
    const std::optional<StudioInvite> invite = co_await m_model.makeInvite();
    if (!self || !invite)
        co_return;
    const QString name = m_model.administration().name;
    const std::optional<QString> path = m_model.desktop().dialogs->chooseSaveFile(
        {.title = QStringLiteral("Save an invitation to ") + name,
         .suggestedName = invitationFileName(name),
         .directory = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
         .nameFilters = {FileDialogs::vokFilesFilter()},
         .defaultSuffix = StudioInvite::fileExtension.toString()});
    // Tested again because a modal dialog handles events while it is open, and the page can go
    // away in that time. A cancelled dialog ends here without a message.
    if (!self || !path || path->isEmpty())
        co_return;
    // The result is a failure text: no value means the file was written.
    const std::optional<QString> failure = co_await m_model.saveInvite(*invite, *path);
    if (!self)
        co_return;
    if (failure) {
        setInviteSaved(QStringLiteral("Could not save it. ") + *failure);
        co_return;
    }
    // The message names just the file, so "/tmp/a/b.txt" gives "Saved as b.txt."; the file manager
    // is given the full path.
    setInviteSaved(QStringLiteral("Saved as %1.").arg(QFileInfo(*path).fileName()));
    m_model.desktop().workspace->reveal(*path);
}

} // namespace vok
