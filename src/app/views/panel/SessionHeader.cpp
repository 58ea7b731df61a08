/*
 * Shows one of two faces: the idle one, with the day so far and what Start would begin, or the
 * running one, with the clock and the session's buttons. refresh chooses the face, fills it and
 * ends in tick, which writes only the figures and the discard question; each signal is connected
 * to whichever of the two covers what it can change. Both read the model, its tracker and the
 * panel state anew each time and keep no copy. The buttons act on those objects, and the display
 * follows from their signals. A start that is still waiting counts as a session in both.
 */
#include "app/views/panel/SessionHeader.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Symbols.h"
#include "app/views/panel/IdlePrompt.h"
#include "app/views/panel/PanelParts.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/RoundButton.h"
#include "app/views/panel/SessionPresses.h"
#include "app/views/panel/SessionReadouts.h"
#include "app/views/panel/TaskPicker.h"
#include "model/DurationText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vok {

namespace {

// Installs the layout on its owner, which thereby becomes the parent of the widgets added later;
// the constructor relies on this for the many it creates without one. The margins are always set,
// so the style's default ones never show.
QVBoxLayout* column(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

// A row that keeps its widgets at their own size in the middle.
QWidget* centred(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Equal stretches on both sides keep the row centred when a button in it hides, as Pause or
    // Resume does.
    layout->addStretch(1);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return row;
}

} // namespace

// Start and Resume share Return. They lie on different faces, and Qt leaves a shortcut silent
// while the widget it belongs to is hidden, so only one of them answers.
SessionHeader::SessionHeader(AppModel& model, PanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_idlePrompt(new IdlePrompt(model))
    , m_idleFace(new QWidget)
    , m_idleReadout(new IdleReadout)
    , m_armedInternal(new ArmedInternalReadout(model))
    , m_armed(new ArmedReadout)
    , m_taskPicker(new TaskPicker(model))
    , m_note(new QLineEdit)
    , m_start(new RoundButton(QStringLiteral("Start"), QStringLiteral("play.fill"),
                              &Palette::action, RoundButton::Weight::filled,
                              QKeySequence(Qt::Key_Return)))
    , m_runningFace(new QWidget)
    , m_readout(new RunningReadout(state))
    , m_pause(new RoundButton(QStringLiteral("Pause"), QStringLiteral("pause.fill"),
                              &Palette::waiting, RoundButton::Weight::filled,
                              QKeySequence(Qt::Key_Space)))
    , m_resume(new RoundButton(QStringLiteral("Resume"), QStringLiteral("play.fill"),
                               &Palette::action, RoundButton::Weight::filled,
                               QKeySequence(Qt::Key_Return)))
    , m_stop(new RoundButton(QStringLiteral("Stop"), QStringLiteral("stop.fill"), &Palette::wrong,
                             RoundButton::Weight::outlined,
                             QKeySequence(Qt::CTRL | Qt::Key_Return)))
    , m_switch(new GlassButton)
    , m_cancelRecording(
          new PlainButton(QStringLiteral("Cancel recording"), uiFont(12), &Palette::secondary))
    , m_confirmation(new QWidget)
    , m_question(new PanelText(uiFont(12), &Palette::secondary))
    , m_keepTracking(new PillButton(QStringLiteral("Keep tracking"))) {
    setObjectName(QStringLiteral("header"));
    m_idleFace->setObjectName(QStringLiteral("idleFace"));
    m_runningFace->setObjectName(QStringLiteral("runningFace"));
    m_start->setObjectName(QStringLiteral("startButton"));
    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_resume->setObjectName(QStringLiteral("resumeButton"));
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_switch->setObjectName(QStringLiteral("switchButton"));
    m_cancelRecording->setObjectName(QStringLiteral("cancelRecordingButton"));
    m_confirmation->setObjectName(QStringLiteral("cancelConfirmation"));
    m_question->setObjectName(QStringLiteral("discardQuestion"));
    // It holds the running clock: never announced every second, but spoken as it appears,
    // as a question put to the person.
    m_question->setAnnouncesChanges(false);
    readAsMessage(m_question);
    auto* note = new ReaderNote(this);
    connect(&m_state, &PanelState::pressDone, note,
            [note](const QString& sentence) { note->say(sentence); });

    // --- Idle face ---
    auto* noteField = new RoundedField(36, false, m_note);
    // The box is kept as well as the field, because refresh hides the frame together with what it
    // holds.
    m_noteBox = noteField;
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setPlaceholderText(QStringLiteral("Add a note (optional)"));
    m_note->setAccessibleName(m_note->placeholderText());
    // Typing goes to the model and a change in the model comes back below. The comparison there
    // spares the cursor: setText would send it to the end after each letter typed in the middle.
    connect(m_note, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setPendingNote(text); });
    connect(&m_model, &AppModel::pendingNoteChanged, this, [this] {
        if (m_note->text() != m_model.pendingNote())
            m_note->setText(m_model.pendingNote());
    });
    // The note may already hold text when the header is built, and no signal tells of that.
    m_note->setText(m_model.pendingNote());

    auto* startGroup = new GlassGroup(0);
    startGroup->column()->addWidget(m_start, 0, Qt::AlignHCenter);
    m_startGroup = startGroup;
    // The same call that Return makes in the search field, so both ways of starting behave alike.
    connect(m_start, &QAbstractButton::clicked, this, [this] { startArmedWork(m_model, m_state); });

    auto* idle = column(m_idleFace, 14);
    idle->addWidget(m_idleReadout);
    idle->addWidget(m_armedInternal);
    idle->addWidget(m_armed);
    idle->addWidget(m_taskPicker, 0, Qt::AlignHCenter);
    idle->addWidget(noteField);
    idle->addWidget(m_startGroup);

    // --- Running face ---
    auto* sessionButtons = new GlassGroup(22);
    sessionButtons->setObjectName(QStringLiteral("sessionButtons"));
    sessionButtons->column()->addWidget(centred({m_resume, m_pause, m_stop}, 22));
    connect(m_pause, &QAbstractButton::clicked, this, &SessionHeader::pause);
    connect(m_resume, &QAbstractButton::clicked, this, &SessionHeader::resume);
    connect(m_stop, &QAbstractButton::clicked, this, [this] { letRunOn(m_model.stop()); });

    m_switch->setCornerRadius(12);
    m_switch->setFixedHeight(36);
    m_switch->setFont(uiFont(14, QFont::Medium));
    m_switch->setIcon(Symbols::icon(QStringLiteral("arrow.triangle.swap"), Palette::primary()));
    m_switch->setIconSize(QSize(15, 15));
    // Its room is kept while a session runs: arming a row by a click would otherwise move the
    // list down under the pointer, and a second click would arm another row.
    QSizePolicy switchPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    switchPolicy.setRetainSizeWhenHidden(true);
    m_switch->setSizePolicy(switchPolicy);
    connect(m_switch, &QAbstractButton::clicked, this, &SessionHeader::switchToArmed);

    m_cancelRecording->setToolTip(
        QStringLiteral("Throw this recording away without keeping any of it"));
    // Only opens the question: the recording goes when Discard is clicked, and until then the
    // session is left as it is.
    connect(m_cancelRecording, &QAbstractButton::clicked, this,
            [this] { m_state.setConfirmingCancel(true); });

    m_question->setWordWrap(true);
    m_question->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QAbstractButton* keep = m_keepTracking;
    keep->setObjectName(QStringLiteral("keepTrackingButton"));
    auto* discard = new PillButton(QStringLiteral("Discard"), true);
    discard->setObjectName(QStringLiteral("discardButton"));
    connect(keep, &QAbstractButton::clicked, this, [this] { m_state.setConfirmingCancel(false); });
    connect(discard, &QAbstractButton::clicked, this, &SessionHeader::discard);
    auto* answers = new QHBoxLayout;
    answers->setSpacing(8);
    answers->addWidget(keep);
    answers->addWidget(discard);
    auto* confirmation = column(m_confirmation, 8);
    confirmation->addWidget(m_question);
    confirmation->addLayout(answers);
    // Hidden from the start: shown with the running face, the empty question would be spoken.
    m_confirmation->hide();

    // The cancel button and the question share this place, and showConfirmation shows one of them
    // at a time. The margins run left, top, right, bottom: 6 above and 10 below.
    auto* discardArea = new QWidget;
    auto* discardColumn = column(discardArea, 0, {0, 6, 0, 10});
    discardColumn->addWidget(m_cancelRecording, 0, Qt::AlignHCenter);
    discardColumn->addWidget(m_confirmation);

    auto* running = column(m_runningFace, 14);
    running->addWidget(m_readout);
    running->addWidget(sessionButtons);
    running->addWidget(m_switch);
    running->addWidget(discardArea);

    auto* layout = column(this, 14);
    layout->addWidget(m_idlePrompt);
    layout->addWidget(m_idleFace);
    layout->addWidget(m_runningFace);

    // These can change which face shows or what is on it, so they take the full refresh. The
    // signals in such a list must have the same parameters, or the list has no single type and
    // does not compile.
    for (auto signal : {&AppModel::armedProjectChanged, &AppModel::armedInternalChanged,
                        &AppModel::taskListChanged, &AppModel::startingSessionChanged})
        connect(&m_model, signal, this, &SessionHeader::refresh);
    connect(&m_state, &PanelState::changed, this, &SessionHeader::refresh);
    auto* books = new BooksFollower(m_model, this);
    for (auto signal : {&Tracker::currentChanged, &Tracker::projectsChanged})
        books->onTracker(signal, [this] { refresh(); });
    // These change figures alone, so tick is enough and nothing is shown, hidden or filled again.
    for (auto signal : {&Tracker::recentChanged, &Tracker::nowChanged})
        books->onTracker(signal, [this] { tick(); });
    // After a switch the tracker is another object with its own session and projects, so
    // everything is read again.
    books->afterTrackerSwitch([this] { refresh(); });
    books->afterSettingsSwitch([this] { refresh(); });
    refresh();
}

QString SessionHeader::discardQuestion(double elapsed) {
    return QStringLiteral("Discard %1? It will not be recorded.").arg(clockString(elapsed));
}

// Safe to call at any time and as often as signals arrive, since it works out the whole display
// from the present state and not from what showed before.
void SessionHeader::refresh() {
    const Tracker& tracker = *m_model.tracker();
    // A start waiting for other books to open shows at once, as the session it becomes.
    const std::optional<StartingSession>& starting = m_model.startingSession();
    // The session and its paused flag come from the same source. With a start waiting, what the
    // tracker still reports is passed over, so a session of one is never shown with the pause of
    // the other.
    const std::optional<TimeEntry> current = starting ? starting->session : tracker.current();
    const bool paused = starting ? starting->paused : tracker.isPaused();
    m_idleFace->setVisible(!current);
    m_runningFace->setVisible(current.has_value());
    // Passed on even when empty, which takes away the words of a start that is over.
    m_readout->setStarting(starting ? starting->text() : QString());

    if (!current) {
        const auto& internal = m_model.armedInternal();
        const auto& armed = m_model.armedProject();
        // Armed internal work goes before an armed project, as Start does.
        m_armedInternal->setVisible(internal.has_value());
        m_armed->setVisible(!internal && armed);
        if (internal)
            m_armedInternal->setDescription(*internal);
        else if (armed)
            m_armed->setProject(*armed);
        // With nothing armed, only the day's readout is left on this face. Start goes too, and
        // Return with it.
        const bool hasArmed = internal || armed;
        m_taskPicker->setVisible(hasArmed && m_model.taskList().isEnabled());
        m_noteBox->setVisible(hasArmed);
        m_startGroup->setVisible(hasArmed);
    } else {
        const TimeEntry& entry = *current;
        // A serial the model does not know still gets a project, made from the name and client
        // that the entry itself carries, so the session keeps its label. The two dates only fill
        // their fields.
        const Project project = m_model.project(entry.projectSerial)
                                    .value_or(Project{.serial = entry.projectSerial,
                                                      .name = entry.projectName,
                                                      .clientName = entry.clientName,
                                                      .updatedAt = tracker.now(),
                                                      .createdAt = tracker.now()});
        m_readout->setSession(entry, project, paused);
        // One of the two shows at any time, which also settles the keys: Space pauses a running
        // session, Return resumes a paused one.
        m_resume->setVisible(paused);
        m_pause->setVisible(!paused);
        const auto& armed = m_model.armedProject();
        // Offered only for another project than the one running: with project 12 running, arming
        // 12 offers nothing and arming 15 does. While a start waits there is no switch at all.
        const bool offersSwitch = !starting && armed && armed->serial != entry.projectSerial;
        m_switch->setVisible(offersSwitch);
        if (offersSwitch)
            m_switch->setText(QStringLiteral("Switch to ") +
                              (armed->isLinked() ? armed->serial : armed->name));
        showConfirmation(m_state.isConfirmingCancel());
    }
    // Comes last so that a face just shown has its figures at once, without waiting for the next
    // signal from the tracker.
    tick();
}

// Runs at every refresh with a session, not only when the answer changes, so a repeated call must
// do nothing new: the question is announced and the focus moved only on a real change.
void SessionHeader::showConfirmation(bool confirming) {
    // isHidden tells whether this widget itself was hidden. isVisible would also be false in a
    // closed panel, and each refresh there would look like a fresh opening.
    const bool opens = confirming && m_confirmation->isHidden();
    QWidget* shown = confirming ? m_confirmation : static_cast<QWidget*>(m_cancelRecording);
    QWidget* gone = confirming ? static_cast<QWidget*>(m_cancelRecording) : m_confirmation;
    // Asked from the keyboard, the answer is a key away: the focus moves before what had it
    // goes, so no other control is said between.
    QWidget* focus = QApplication::focusWidget();
    // Only a focus inside the part that goes is moved. After Cancel recording is pressed from the
    // keyboard it lands on Keep tracking, so pressing again keeps the session.
    const bool hadFocus =
        !gone->isHidden() && focus && (focus == gone || gone->isAncestorOf(focus));
    // The question is spoken as it shows: in its words of now, not of when it last showed.
    if (opens)
        tick();
    // Shown before the focus moves, as a hidden widget cannot take it at once.
    shown->setVisible(true);
    // In a closed panel the question is set up without being spoken.
    if (opens && shown->isVisible())
        announceMessage(m_question, true);
    if (hadFocus)
        (confirming ? m_keepTracking : static_cast<QWidget*>(m_cancelRecording))
            ->setFocus(Qt::OtherFocusReason);
    // Hidden last: Qt passes the focus of a hidden widget on to another one, and by now it has
    // been moved on purpose.
    gone->setVisible(false);
}

// Asks in the same order as refresh, a waiting start before the tracker's session, so the figures
// belong to the face that shows. It changes no visibility, which keeps it light enough for every
// step of the clock.
void SessionHeader::tick() {
    const Tracker& tracker = *m_model.tracker();
    if (const std::optional<StartingSession>& starting = m_model.startingSession()) {
        // Nothing is counted until it starts.
        m_readout->setElapsed(0, starting->paused, false);
        m_question->setText(discardQuestion(0));
    } else if (tracker.current()) {
        // The question gets its new time even while hidden, so it matches the clock whenever it is
        // opened.
        m_readout->setElapsed(tracker.elapsed(), tracker.isPaused(), m_model.runningTooLong());
        m_question->setText(discardQuestion(tracker.elapsed()));
    } else {
        // Reached only without a session, when the running face and its old figures are out of
        // sight.
        m_idleReadout->setDay(tracker.todayTotal(), m_model.sessionsToday(),
                              m_model.hasArmedWork());
    }
}

// Pause and resume go through the same functions as Space and Return in the search field.
void SessionHeader::pause() {
    pauseSession(m_model, m_state);
}

void SessionHeader::resume() {
    resumeSession(m_model, m_state);
}

// Looks at the armed project again at the click: if none is armed by then, nothing happens.
void SessionHeader::switchToArmed() {
    if (const auto& armed = m_model.armedProject())
        switchSession(m_model, m_state, *armed);
}

// Clearing the flag makes the state report a change, and refresh puts the cancel button back while
// there is still a session. Were the flag left set, the next session to show would open with the
// question already up.
void SessionHeader::discard() {
    // The confirmation closes before the session goes.
    m_state.setConfirmingCancel(false);
    letRunOn(m_model.cancelRecording());
}

} // namespace vok
