/*
 * Builds the readouts of the panel: the running session with its clock and details, the day while
 * idle, and the work armed for the next start. Values come in through setters, which rewrite the
 * labels and hide those left empty. One path runs the other way: a pointer resting on
 * RunningReadout sets a flag in PanelState, and SessionDetails reads that flag again when the
 * state signals a change, then swaps its ellipsis for the card. The Clear button writes straight
 * to the model.
 */
#include "app/views/panel/SessionReadouts.h"
#include "app/views/components/Accessibility.h"

#include "app/model/AppModel.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Styles.h"
#include "app/views/panel/NumberAndTitle.h"
#include "app/views/panel/PanelParts.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/WorkStatusArt.h"
#include "model/DurationText.h"
#include "model/WorkStatus.h"

#include <QHBoxLayout>
#include <QHoverEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vok {

namespace {

// The details card: a rounded rectangle in the quaternary colour.
class DetailsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Without it the curved corners would come out stepped.
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, Palette::faded(Palette::quaternary(), 0.45));
    }
};

// Installs the column as the layout of `owner`, which then owns it. A widget takes one layout
// only, so call this once for each. The margins are set even when they are zero, as Qt would
// otherwise apply the style's own.
QVBoxLayout* readoutColumn(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// --- Session details ---

SessionDetails::SessionDetails(PanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_ellipsis(new SymbolView(QStringLiteral("ellipsis"), 14, &Palette::tertiary))
    , m_card(new DetailsCard)
    , m_project(new PanelText(uiFont(14), &Palette::secondary))
    , m_note(new PanelText(uiFont(13, QFont::Normal, true), &Palette::secondary))
    , m_taskRow(new QWidget)
    , m_task(new PanelText(uiFont(13, QFont::Medium), &Palette::secondary)) {
    setObjectName(QStringLiteral("sessionDetails"));
    m_ellipsis->setObjectName(QStringLiteral("detailsEllipsis"));
    m_card->setObjectName(QStringLiteral("detailsCard"));
    m_project->setObjectName(QStringLiteral("detailsProject"));
    m_note->setObjectName(QStringLiteral("detailsNote"));
    m_task->setObjectName(QStringLiteral("detailsTask"));
    for (PanelText* text : {m_project, m_note}) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    // The caps bound the height of the card: however long the texts, it grows by no more than two
    // lines of project and three of note.
    m_project->setMaxLines(2);
    m_note->setMaxLines(3);

    auto* taskLine = new QHBoxLayout(m_taskRow);
    taskLine->setContentsMargins(0, 0, 0, 0);
    taskLine->setSpacing(5);
    // The stretches at both ends keep the tag and the task together in the middle.
    taskLine->addStretch(1);
    taskLine->addWidget(new SymbolView(QStringLiteral("tag"), 11, &Palette::secondary), 0,
                        Qt::AlignVCenter);
    taskLine->addWidget(m_task);
    taskLine->addStretch(1);

    auto* inside = readoutColumn(m_card, 5, {14, 10, 14, 10});
    inside->addWidget(m_project);
    inside->addWidget(m_note);
    inside->addWidget(m_taskRow);

    // The card's outer margins belong to this wrapper, so they fold away with it. refresh()
    // reaches the wrapper as the card's parentWidget(): put another widget between the two and it
    // would fold the wrong one.
    auto* cardSpace = new QWidget;
    readoutColumn(cardSpace, 0, {0, 8, 0, 12})->addWidget(m_card);
    cardSpace->setObjectName(QStringLiteral("detailsCardSpace"));

    auto* layout = readoutColumn(this, 0);
    // The widgets that reveal() opens and closes here each sit in a FoldBox.
    layout->addWidget(new FoldBox(m_ellipsis), 0, Qt::AlignHCenter);
    layout->addWidget(new FoldBox(cardSpace));

    connect(&m_state, &PanelState::changed, this, &SessionDetails::refresh);
}

// Joins only the parts that have text, so no blank line appears: project "Facade", no note and
// task "Drawings" give "Facade" and "Task: Drawings" on two lines. With all three empty the result
// is empty, which refresh() and RunningReadout::setSession take as the sign to hide. The arguments
// come task first, unlike the lines, and a mix-up would still compile.
QString SessionDetails::summary(const QString& task, const QString& project, const QString& note) {
    QStringList lines;
    if (!project.isEmpty())
        lines << project;
    if (!note.isEmpty())
        lines << noteText(note);
    if (!task.isEmpty())
        lines << QStringLiteral("Task: ") + task;
    return lines.join(u'\n');
}

void SessionDetails::setDetails(const QString& task, const QString& project, const QString& note) {
    // Stored before refresh() runs, which decides by it whether the widget shows at all.
    m_summary = summary(task, project, note);
    m_ellipsis->setToolTip(m_summary);
    setSpokenName(m_ellipsis, m_summary);
    m_project->setText(project);
    m_project->setVisible(!project.isEmpty());
    m_note->setText(noteText(note));
    // The test is on the raw note, not on the quoted text made from it.
    m_note->setVisible(!note.isEmpty());
    m_task->setText(task);
    m_taskRow->setVisible(!task.isEmpty());
    refresh();
}

void SessionDetails::refresh() {
    // With nothing to sum up there is neither ellipsis nor card.
    setVisible(!m_summary.isEmpty());
    // One flag drives both calls below with opposite values, so ellipsis and card trade places and
    // never both stay open.
    const bool card = m_state.showsDetails();
    const Motion motion = Motion::easeOut(0.18);
    reveal(m_ellipsis, !card, motion, Transition::fold);
    reveal(m_card->parentWidget(), card, motion, Transition::fold);
}

// --- Running readout ---

RunningReadout::RunningReadout(PanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_clock(new PanelText(digitsFont(60, QFont::Light), &Palette::primary))
    , m_badge(new ProjectBadge({}, ProjectBadge::Size::prominent))
    , m_numberAndTitle(new NumberAndTitle)
    , m_starting(new PanelText(uiFont(12), &Palette::secondary))
    , m_details(new SessionDetails(state)) {
    setObjectName(QStringLiteral("readout"));
    // Makes Qt send the hover events that event() waits for; without it the details would never
    // unfold.
    setAttribute(Qt::WA_Hover);
    m_clock->setObjectName(QStringLiteral("elapsedTime"));
    m_clock->setAlignment(Qt::AlignCenter);
    m_clock->setCounting();
    // setElapsed() decides when the clock is announced, so the label must not do it at each change
    // of its text.
    m_clock->setAnnouncesChanges(false);
    m_numberAndTitle->setObjectName(QStringLiteral("numberAndTitle"));
    m_numberAndTitle->setBadge(m_badge);

    auto* clockSpace = new QWidget;
    readoutColumn(clockSpace, 0, {0, 10, 0, 12})->addWidget(m_clock);
    // The gap above the details belongs to this wrapper. setSession() hides the wrapper, as hiding
    // the details alone would leave the gap behind.
    auto* detailsSpace = new QWidget;
    readoutColumn(detailsSpace, 0, {0, 6, 0, 0})->addWidget(m_details);

    m_starting->setObjectName(QStringLiteral("startingLine"));
    m_starting->setAlignment(Qt::AlignHCenter);
    m_starting->setWordWrap(true);
    m_starting->hide();

    auto* layout = readoutColumn(this, 6);
    layout->addWidget(clockSpace);
    layout->addWidget(m_numberAndTitle);
    layout->addWidget(m_starting);
    layout->addWidget(detailsSpace);
}

// The line stays until it is called again with an empty text, which hides it and gives its room
// back to the column.
void RunningReadout::setStarting(const QString& text) {
    m_starting->setText(text);
    m_starting->setVisible(!text.isEmpty());
}

void RunningReadout::setSession(const TimeEntry& entry, const Project& project, bool isPaused) {
    // May be called again for the same session, say after a pause or a new note. Only another id
    // starts the announcements afresh.
    if (entry.id != m_entryId) {
        m_entryId = entry.id;
        m_announcement.reset();
    }
    m_badge->setProject(project);
    m_badge->setInternal(entry.isInternal);
    // Internal work has its own name as title and no project line in the details. Other work has
    // the client as title and the project's name in the details.
    m_numberAndTitle->setTitle(entry.isInternal ? entry.projectName : project.clientName);
    m_numberAndTitle->setPaused(isPaused);
    m_details->setDetails(entry.task, entry.isInternal ? QString() : project.name, entry.note);
    // Must be given the same three values as setDetails() above, or the wrapper and the details
    // would disagree on whether there is anything to show.
    m_details->parentWidget()->setVisible(
        !SessionDetails::summary(entry.task, entry.isInternal ? QString() : project.name,
                                 entry.note)
             .isEmpty());
}

void RunningReadout::setElapsed(double seconds, bool isPaused, bool isTooLong) {
    m_clock->setText(clockString(seconds));
    m_clock->setSpokenSuffix(isPaused ? QStringLiteral("paused") : QString());
    // Comes after the text and the suffix, so that the name announced is the new one.
    if (m_announcement.due(seconds, isPaused))
        announceNameChange(m_clock);
    // A paused session never warns: it is not counting.
    if (isPaused)
        m_clock->setInk(&Palette::secondary);
    else if (isTooLong)
        m_clock->setInk(&Palette::waiting);
    else
        m_clock->setInk(&Palette::primary);
    // Names the ink chosen above and must test in the same order: a session both paused and too
    // long is "secondary" in both places.
    m_clock->setProperty("ink", isPaused    ? QStringLiteral("secondary")
                                : isTooLong ? QStringLiteral("waiting")
                                            : QStringLiteral("primary"));
}

// Watches the hover events and still hands each one on to QWidget. Leaving ends a wait under way
// but does not fold a card that is already out.
bool RunningReadout::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Screen coordinates, so that the hand's own movement is measured even if the readout
        // shifts beneath it.
        pointerAt(static_cast<QHoverEvent*>(event)->globalPosition());
        break;
    case QEvent::HoverLeave:
        m_restingAt.reset();
        stopWaiting(this, "detailsDwell");
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void RunningReadout::pointerAt(QPointF at) {
    if (m_state.showsDetails())
        return;
    // A hand on its way to the buttons below keeps moving, however slowly: the wait counts
    // from where the pointer came to rest, and starts over wherever it goes on.
    const bool resting = m_restingAt && runningAnimation(this, "detailsDwell") &&
                         qAbs(at.x() - m_restingAt->x()) <= restRadius &&
                         qAbs(at.y() - m_restingAt->y()) <= restRadius;
    // The distance is taken from the first point of rest, not from the last event, so slow drift
    // adds up. Resting at (100, 50), a move to (103, 48) lets the wait go on, while (104, 50)
    // starts a full half second from there. A point whose wait no longer runs does not count, or
    // no new wait would begin.
    if (resting)
        return;
    m_restingAt = at;
    // The name must match the one given to runningAnimation() and stopWaiting().
    waitThen(this, "detailsDwell", dwellSeconds, [this] {
        m_restingAt.reset();
        m_state.setShowsDetails(true);
    });
}

// --- Idle readout ---

IdleReadout::IdleReadout(QWidget* parent)
    : QWidget(parent)
    , m_art(new WorkStatusArt(WorkStatus::notStarted(), 128))
    , m_total(new PanelText(digitsFont(52, QFont::Light), &Palette::primary))
    , m_statusRow(new QWidget)
    , m_phrase(new PanelText(uiFont(16, QFont::Medium), &Palette::primary))
    , m_count(new PanelText(uiFont(14), &Palette::secondary))
    , m_trackedToday(new PanelText(uiFont(15), &Palette::secondary)) {
    setObjectName(QStringLiteral("idleReadout"));
    m_total->setObjectName(QStringLiteral("todayTotal"));
    m_total->setAlignment(Qt::AlignCenter);
    m_total->setCounting();
    // The phrase under it says what the picture shows.
    hideFromReaders(m_art);
    m_phrase->setObjectName(QStringLiteral("statusPhrase"));
    m_count->setObjectName(QStringLiteral("sessionCount"));
    m_trackedToday->setObjectName(QStringLiteral("trackedToday"));
    m_trackedToday->setText(QStringLiteral("tracked today"));

    auto* row = new QHBoxLayout(m_statusRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    // setDay() shows either the phrase with the count or "tracked today"; the stretches centre
    // whichever is visible.
    row->addStretch(1);
    row->addWidget(m_phrase, 0, Qt::AlignVCenter);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    row->addWidget(m_trackedToday, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto* layout = readoutColumn(this, 10, {0, 16, 0, 14});
    layout->addWidget(new FoldBox(m_art), 0, Qt::AlignHCenter);
    layout->addWidget(m_total);
    layout->addWidget(m_statusRow);
}

// Only 1 takes the singular: 0 gives "· 0 sessions".
QString IdleReadout::sessionCount(int sessions) {
    return sessions == 1 ? QStringLiteral("· 1 session")
                         : QStringLiteral("· %1 sessions").arg(sessions);
}

// WorkStatus::forTime may give no status. The picture then falls back to the one for not started,
// and "tracked today" stands in for phrase and count. The total is shown either way, and armed
// work hides only the picture.
void IdleReadout::setDay(double todayTotal, int sessionsToday, bool hasArmedWork) {
    const std::optional<WorkStatus> status = WorkStatus::forTime(todayTotal);
    m_art->setStatus(status.value_or(WorkStatus::notStarted()));
    reveal(m_art, !hasArmedWork, Motion::easeOut(0.18), Transition::scale);
    m_total->setText(coarseString(todayTotal));
    m_phrase->setText(status ? status->phrase : QString());
    m_count->setText(sessionCount(sessionsToday));
    m_phrase->setVisible(status.has_value());
    m_count->setVisible(status.has_value());
    m_trackedToday->setVisible(!status.has_value());
}

// --- Armed readouts ---

ArmedReadout::ArmedReadout(QWidget* parent)
    : QWidget(parent)
    , m_badge(new ProjectBadge({}, ProjectBadge::Size::prominent))
    , m_numberAndTitle(new NumberAndTitle)
    , m_name(new PanelText(uiFont(14), &Palette::secondary)) {
    setObjectName(QStringLiteral("armedReadout"));
    m_numberAndTitle->setObjectName(QStringLiteral("numberAndTitle"));
    m_numberAndTitle->setBadge(m_badge);
    m_name->setObjectName(QStringLiteral("armedName"));
    m_name->setWordWrap(true);
    m_name->setMaxLines(2);
    m_name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* layout = readoutColumn(this, 6);
    layout->addWidget(m_numberAndTitle);
    layout->addWidget(m_name);
}

// Splits client and name as RunningReadout does for work that is not internal, except that the
// name stands directly under the title. A project without a name leaves no empty line.
void ArmedReadout::setProject(const Project& project) {
    m_badge->setProject(project);
    m_numberAndTitle->setTitle(project.clientName);
    m_name->setText(project.name);
    m_name->setVisible(!project.name.isEmpty());
}

ArmedInternalReadout::ArmedInternalReadout(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_badge(new ProjectBadge({}, ProjectBadge::Size::prominent, true))
    , m_numberAndTitle(new NumberAndTitle) {
    setObjectName(QStringLiteral("armedInternalReadout"));
    m_numberAndTitle->setObjectName(QStringLiteral("numberAndTitle"));
    m_numberAndTitle->setBadge(m_badge);
    auto* clear = new PlainButton(QStringLiteral("Clear"), uiFont(11), &Palette::tertiary);
    clear->setObjectName(QStringLiteral("clearSelection"));
    clear->setToolTip(QStringLiteral("Nothing selected (esc)"));
    // Clears both kinds of armed work, not just the internal one shown here. The lambda holds the
    // model by reference, so the model must outlive this widget; the connection itself ends with
    // the widget.
    connect(clear, &QAbstractButton::clicked, this, [&model] {
        model.setArmedProject(std::nullopt);
        model.setArmedInternal(std::nullopt);
    });
    auto* layout = readoutColumn(this, 3);
    layout->addWidget(m_numberAndTitle);
    layout->addWidget(clear, 0, Qt::AlignHCenter);
}

// The badge takes a Project and internal work comes as a mere description, so a temporary one is
// filled in for it. Its client stays unset, which is why the title is given the description
// directly.
void ArmedInternalReadout::setDescription(const QString& description) {
    Project work;
    work.name = description;
    work.createdAt = work.updatedAt = Clock::now();
    m_badge->setProject(work);
    m_numberAndTitle->setTitle(description);
}

} // namespace vok
