/*
 * Shows the page that answers a studio invitation, or says why there is none to answer. rebuild()
 * makes the page for the model's pending invitation; refreshFolder() and refreshActions() then
 * adjust it in place. A polling coroutine feeds them: its answers land in m_folder and m_existing,
 * and the second decides between joining and opening books. Both of those run as coroutines and
 * end in close(), which asks for the window to go before the model forgets the file. While a join
 * runs, m_isJoining holds rebuilds back until a close() after it.
 */
#include "app/views/files/JoinStudio.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/PlainText.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/TextLines.h"
#include "app/views/files/FileParts.h"
#include "app/views/files/FileTexts.h"
#include "model/TimeEntry.h"
#include "support/TextFolding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vok {

namespace {

// One fact of the invitation: a symbol, a title and a sentence.
QWidget* fact(const QString& symbol, const QString& title, const QString& detail) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new SymbolView(symbol, 15, Tint(Palette::secondary), 20), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    lines->addWidget(wrappingLabel(title, uiFont(13, QFont::Medium)));
    lines->addWidget(wrappingLabel(detail, uiFont(12), Tint(Palette::secondary)));
    layout->addLayout(lines, 1);
    return row;
}

// Looks for the folder and for books that use it, now and every 2 seconds, until cancelled.
QCoro::Task<>
poll(QPointer<JoinStudio> self, AppModel* model, StudioInvite invite, Job job,
     std::function<void(std::optional<QString>, std::optional<Administration>)> found) {
    // A copy of the shared pointer, so the sleeper lasts through the waits of this loop whatever
    // becomes of the widget.
    const std::shared_ptr<Sleeper> sleeper = model->desktop().sleeper;
    while (self && !job.isCancelled()) {
        // Either wait below may outlast the widget or the job, so both are looked at again after
        // it. found() holds the widget's bare pointer and must not run once self is null; after a
        // cancel its answer could be about an earlier invitation.
        std::optional<QString> folder = co_await model->folderHere(invite);
        if (!self || job.isCancelled())
            co_return;
        std::optional<Administration> existing = co_await model->administration(invite);
        if (!self || job.isCancelled())
            co_return;
        found(std::move(folder), std::move(existing));
        co_await sleeper->sleep(2, job);
    }
}

// The title over a file that could not be taken in: what it was opened as, or, when that could
// not be told, its name, as it was titled while it was read.
QString problemTitle(const std::optional<UnreadFile>& file) {
    if (!file)
        return FileTexts::joinTitle;
    switch (file->kind) {
    case UnreadFile::Kind::hours:
        return FileTexts::importTitle;
    case UnreadFile::Kind::invitation:
        return FileTexts::joinTitle;
    case UnreadFile::Kind::unknown:
        break;
    }
    return file->name;
}

// The parameters are values because the coroutine goes on after JoinStudio::join() has returned.
// done holds the widget's bare pointer, so self is asked first: the widget may have been deleted
// during the wait.
QCoro::Task<> joinStudio(QPointer<JoinStudio> self, AppModel* model, StudioInvite invite,
                         QString name, std::function<void()> done) {
    co_await model->join(std::move(invite), std::move(name));
    if (self)
        done();
}

QCoro::Task<> openBooks(QPointer<JoinStudio> self, AppModel* model, Administration target,
                        std::function<void()> done) {
    co_await model->switchTo(std::move(target));
    if (self)
        done();
}

} // namespace

// The connections to the model are made once, while rebuild() remakes the page inside m_column.
// The name is kept in m_name rather than in the field, so what was typed carries over to the page
// of the next invitation.
JoinStudio::JoinStudio(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_name(model.settings()->machineName()) {
    setObjectName(QStringLiteral("joinStudio"));
    setFixedWidth(460);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(28, 28, 28, 28);
    connect(&model, &AppModel::pendingInviteChanged, this, &JoinStudio::rebuild);
    // The error appears on the page without an invitation; with one pending there is nothing to
    // redo.
    connect(&model, &AppModel::inviteErrorChanged, this, [this] {
        if (!m_model.pendingInvite())
            rebuild();
    });
    // Changed books may begin or cease to use this folder. A fresh poll asks now instead of after
    // the rest of a 2 second wait.
    connect(&model, &AppModel::administrationsChanged, this, &JoinStudio::restartPoll);
    rebuild();
}

JoinStudio::~JoinStudio() {
    m_poll.cancel();
}

// Makes the page anew, unless it already answers this same invitation: a repeated signal then
// costs neither focus nor typing. Without an invitation it is made again each time, since the
// error or the title may differ. What was known about the old invitation is cleared before the new
// page is built, and polling starts last.
void JoinStudio::rebuild() {
    // The join lets go of the invitation as it starts: the answer stays as it is, saying
    // "Joining…", until the window goes.
    if (m_isJoining) {
        m_rebuildDue = true;
        return;
    }
    m_rebuildDue = false;
    const std::optional<StudioInvite>& invite = m_model.pendingInvite();
    if (m_content && invite && m_invite == invite)
        return;
    if (m_content) {
        // close() can lead here from a click on one of the page's own buttons, so the page may not
        // be deleted on the spot; deleteLater() leaves that to the event loop. Hiding it keeps the
        // old page from showing beside the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    // These point into the page just dropped. Null also has a meaning: the refresh methods return
    // while their widgets are missing, and m_connect stays null for an invitation without a
    // volumeAddress.
    m_folderSymbol = nullptr;
    m_folderPath = m_found = m_notConnected = m_usedNote = nullptr;
    m_connect = m_openButton = nullptr;
    m_nameField = nullptr;
    m_joinActions = m_openActions = nullptr;
    m_joinButton = nullptr;
    // An own copy, because the model lets go of its invitation while the page still needs it.
    m_invite = invite;
    m_folder.reset();
    m_existing.reset();

    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    m_column->addWidget(m_content);

    if (!invite) {
        // This path returns before restartPoll(), so the loop for an earlier invitation is stopped
        // here.
        m_poll.cancel();
        setWindowTitle(problemTitle(m_model.unreadFile()));
        QWidget* problem = symbolLine(
            QStringLiteral("exclamationmark.triangle"),
            m_model.inviteError().value_or(QStringLiteral("There is no invitation to answer.")),
            uiFont(13), Tint(Palette::primary), QStringLiteral("problem"));
        // The window's whole word: a reader hears it as the window opens, not only its title
        // and Close.
        readAsMessage(problem->findChild<QLabel*>(QStringLiteral("problem")));
        column->addWidget(problem);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* closeButton = new GlassButton(QStringLiteral("Close"), true);
        closeButton->setObjectName(QStringLiteral("closeButton"));
        connect(closeButton, &QPushButton::clicked, this, &JoinStudio::close);
        buttons->addWidget(closeButton);
        column->addLayout(buttons);
        // Owned by the page and gone with it. Two active shortcuts on one key are ambiguous to Qt,
        // and neither would send activated().
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_content);
        connect(escape, &QShortcut::activated, this, &JoinStudio::close);
        focusWhenShown(this, closeButton);
        return;
    }

    setWindowTitle(FileTexts::joinTitle);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    auto* title =
        wrappingLabel(QStringLiteral("Join ") + invite->name, uiFont(22, QFont::DemiBold));
    title->setObjectName(QStringLiteral("heading"));
    heading->addWidget(title);
    const QString rest =
        QStringLiteral("Everything is set up already; only your name is yours to fill in.");
    heading->addWidget(wrappingLabel(
        invite->invitedBy ? *invite->invitedBy + QStringLiteral(" invited you. ") + rest : rest,
        uiFont(13), Tint(Palette::secondary)));
    column->addLayout(heading);

    auto* facts = new QVBoxLayout;
    facts->setSpacing(12);
    auto* folderRow = new QWidget;
    folderRow->setObjectName(QStringLiteral("folderRow"));
    auto* folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(12);
    m_folderSymbol = new SymbolView(QStringLiteral("externaldrive.connected.to.line.below"), 15,
                                    Tint(Palette::waiting), 20);
    m_folderSymbol->setObjectName(QStringLiteral("folderSymbol"));
    folderLayout->addWidget(m_folderSymbol, 0, Qt::AlignTop);
    auto* folderLines = new QVBoxLayout;
    folderLines->setSpacing(3);
    folderLines->addWidget(
        wrappingLabel(QStringLiteral("Studio folder"), uiFont(13, QFont::Medium)));
    m_folderPath = new QLabel;
    m_folderPath->setObjectName(QStringLiteral("folderPath"));
    m_folderPath->setFont(uiFont(12));
    // A plain label asks for the width of its whole text, and a long path would not fit the 404
    // pixels between the margins (460 less twice 28). With a minimum of 1 it is cut off instead,
    // and the tooltip from refreshFolder() holds the full path.
    m_folderPath->setMinimumWidth(1);
    setInk(m_folderPath, Tint(Palette::secondary));
    folderLines->addWidget(m_folderPath);
    m_found = new QLabel(QStringLiteral("Found on this computer"));
    m_found->setObjectName(QStringLiteral("found"));
    m_found->setFont(uiFont(12, QFont::Medium));
    setInk(m_found, Tint(Palette::done));
    folderLines->addWidget(m_found);
    m_notConnected =
        wrappingLabel(FileTexts::notConnected(*invite), uiFont(12), Tint(Palette::waiting));
    m_notConnected->setObjectName(QStringLiteral("notConnected"));
    folderLines->addWidget(m_notConnected);
    if (invite->volumeAddress) {
        m_connect = new GlassButton;
        setPaintedText(m_connect, QStringLiteral("Connect to ") +
                                      invite->volumeName().value_or(QStringLiteral("the drive")));
        m_connect->setObjectName(QStringLiteral("connectButton"));
        // Reads m_invite at the press: the local invite refers to the model's own value, which may
        // have changed or gone by then.
        connect(m_connect, &QPushButton::clicked, this, [this] {
            if (m_invite)
                m_model.connectDrive(*m_invite);
        });
        auto* connectRow = new QHBoxLayout;
        connectRow->setContentsMargins(0, 2, 0, 0);
        connectRow->addWidget(m_connect);
        connectRow->addStretch();
        folderLines->addLayout(connectRow);
    }
    folderLayout->addLayout(folderLines, 1);
    facts->addWidget(folderRow);
    facts->addWidget(fact(QStringLiteral("number"), QStringLiteral("Project numbers"),
                          FileTexts::numberingDetail(*invite, m_model.tracker()->now())));
    facts->addWidget(fact(QStringLiteral("arrow.up.doc"), QStringLiteral("Your hours"),
                          invite->uploadsHours
                              ? QStringLiteral("Handed in to the studio by themselves, every 10 "
                                               "minutes")
                              : QStringLiteral("Handed in when you send them from History")));
    column->addLayout(facts);

    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(6);
    QLabel* caption = wrappingLabel(QStringLiteral("Your name"), uiFont(13, QFont::Medium));
    nameColumn->addWidget(caption);
    auto* field = new RoundedField(36);
    m_nameField = field->lineEdit();
    // Screen readers name the field by the caption over it.
    m_nameField->setAccessibleName(caption->text());
    m_nameField->setObjectName(QStringLiteral("nameField"));
    m_nameField->setPlaceholderText(QStringLiteral("Full name"));
    // Set before textChanged is connected, so filling in the kept name does not call
    // refreshActions() on a half-built page.
    m_nameField->setText(m_name);
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_name = text;
        refreshActions();
    });
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] {
        if (!m_existing)
            join();
    });
    nameColumn->addWidget(field);
    nameColumn->addWidget(
        wrappingLabel(QStringLiteral("How your hours are named in the studio’s reports."),
                      uiFont(12), Tint(Palette::secondary)));
    column->addLayout(nameColumn);

    // Joining, or opening the books that already use the folder.
    m_joinActions = new QWidget;
    auto* joinColumn = new QVBoxLayout(m_joinActions);
    joinColumn->setContentsMargins(0, 0, 0, 0);
    joinColumn->setSpacing(12);
    joinColumn->addWidget(wrappingLabel(
        QStringLiteral("Your own books stay exactly as they are. Joining adds %1 beside them and "
                       "opens it.")
            .arg(invite->name),
        uiFont(12), Tint(Palette::secondary)));
    auto* joinButtons = new QHBoxLayout;
    joinButtons->addStretch();
    auto* notNow = new GlassButton(QStringLiteral("Not now"));
    notNow->setObjectName(QStringLiteral("notNowButton"));
    connect(notNow, &QPushButton::clicked, this, &JoinStudio::close);
    joinButtons->addWidget(notNow);
    m_joinButton = new GlassButton(QString(), true);
    m_joinButton->setObjectName(QStringLiteral("joinButton"));
    connect(m_joinButton, &QPushButton::clicked, this, &JoinStudio::join);
    joinButtons->addWidget(m_joinButton);
    joinColumn->addLayout(joinButtons);
    column->addWidget(m_joinActions);

    m_openActions = new QWidget;
    auto* openColumn = new QVBoxLayout(m_openActions);
    openColumn->setContentsMargins(0, 0, 0, 0);
    openColumn->setSpacing(12);
    auto* used = new QWidget;
    auto* usedRow = new QHBoxLayout(used);
    usedRow->setContentsMargins(0, 0, 0, 0);
    usedRow->setSpacing(6);
    usedRow->addWidget(
        new SymbolView(QStringLiteral("checkmark.circle"), 12, Tint(Palette::secondary)), 0,
        Qt::AlignTop);
    m_usedNote = wrappingLabel({}, uiFont(12), Tint(Palette::secondary));
    m_usedNote->setObjectName(QStringLiteral("usedNote"));
    usedRow->addWidget(m_usedNote, 1);
    openColumn->addWidget(used);
    auto* openButtons = new QHBoxLayout;
    openButtons->addStretch();
    auto* closeButton = new GlassButton(QStringLiteral("Close"));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(closeButton, &QPushButton::clicked, this, &JoinStudio::close);
    openButtons->addWidget(closeButton);
    m_openButton = new GlassButton(QString(), true);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    connect(m_openButton, &QPushButton::clicked, this, &JoinStudio::openExisting);
    openButtons->addWidget(m_openButton);
    openColumn->addLayout(openButtons);
    column->addWidget(m_openActions);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_content);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!m_existing)
            close();
    });

    // Nothing is found yet, so the page opens with the invitation's own path, the line about the
    // missing connection and the Join actions. The poll corrects this when its answer differs.
    refreshFolder();
    refreshActions();
    restartPoll();
    // The answer opens in the name: Return there joins.
    focusWhenShown(this, m_nameField);
}

// Replaces the running loop with one for the current invitation. The cancel has to come before
// m_poll is assigned: afterwards the old job could not be reached from here, and two loops would
// report.
void JoinStudio::restartPoll() {
    m_poll.cancel();
    if (!m_invite)
        return;
    m_poll = Job::make();
    letRunOn(poll(this, &m_model, *m_invite, m_poll,
                  [this](std::optional<QString> folder, std::optional<Administration> existing) {
                      // Compared before the moves overwrite the old values. An answer equal to the
                      // last one leaves the labels and buttons untouched.
                      const bool changed = folder != m_folder || existing != m_existing;
                      m_folder = std::move(folder);
                      m_existing = std::move(existing);
                      if (changed) {
                          refreshFolder();
                          refreshActions();
                      }
                  }));
}

// Shows m_folder when it is set, else the path the invitation gives. The Connect button, where
// there is one, goes away once the folder is found and comes back if a later poll misses it.
void JoinStudio::refreshFolder() {
    if (!m_invite || !m_folderPath)
        return;
    const bool here = m_folder.has_value();
    m_folderSymbol->setInk(here ? Tint(Palette::done) : Tint(Palette::waiting));
    const QString path = m_folder.value_or(m_invite->folderPath);
    m_folderPath->setText(path);
    m_folderPath->setToolTip(path);
    m_found->setVisible(here);
    m_notConnected->setVisible(!here);
    if (m_connect)
        m_connect->setVisible(!here);
}

// Derives the actions from m_existing, m_name and m_isJoining alone, so typing, a poll's answer
// and join() may call it in whatever order they come.
void JoinStudio::refreshActions() {
    if (!m_invite || !m_joinButton)
        return;
    m_joinActions->setVisible(!m_existing);
    m_openActions->setVisible(m_existing.has_value());
    setPaintedText(m_joinButton, m_isJoining ? QStringLiteral("Joining…")
                                             : QStringLiteral("Join ") + m_invite->name);
    // Pressed, Join keeps its state while it works, saying "Joining…" with its presses void:
    // greyed, it would hand the keyboard's focus on under a reader.
    if (!m_isJoining)
        m_joinButton->setEnabled(!isBlank(m_name));
    if (m_existing) {
        m_usedNote->setText(QStringLiteral("%1 already uses this folder on this computer, so "
                                           "there is nothing to join.")
                                .arg(m_existing->name));
        setPaintedText(m_openButton, QStringLiteral("Open ") + m_existing->name);
    }
}

// The button and Return in the name field both lead here. A disabled button does not stop Return,
// so a blank name is refused here too, and the first test makes a second press during a join do
// nothing.
void JoinStudio::join() {
    if (m_isJoining || !m_invite || m_existing)
        return;
    if (isBlank(m_name))
        return;
    // Raised before the join starts, because the model drops the invitation at once and rebuild()
    // must already find the flag.
    m_isJoining = true;
    refreshActions();
    letRunOn(joinStudio(this, &m_model, *m_invite, m_name, [this] {
        // Lowered before close(): otherwise the rebuild there would put itself off again and the
        // page would go on saying "Joining…".
        m_isJoining = false;
        close();
    }));
}

void JoinStudio::openExisting() {
    if (!m_existing)
        return;
    letRunOn(openBooks(this, &m_model, *m_existing, [this] { close(); }));
}

// Leads out of the page for its buttons, Escape and a finished join or opening, and makes up for a
// rebuild that a join held back. If it is called while the join still runs, rebuild() leaves
// m_rebuildDue raised, and the close() after the join sees to it.
void JoinStudio::close() {
    // Gone first: the window must not change its face and focus under a reader as it goes.
    Q_EMIT dismissRequested();
    m_model.forgetOpenedFile();
    if (m_rebuildDue)
        rebuild();
}

} // namespace vok
