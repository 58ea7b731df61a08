// Starting, switching and ending sessions from the panel, the hot key and the history.
#include "app/model/AppModel.h"

#include "support/Calendar.h"
#include "support/TextFolding.h"

#include <QPointer>

namespace vok {

namespace {

// The id of the open session, to tell afterwards whether the tracker started a new one.
std::optional<QString> currentId(const Tracker& tracker) {
    return tracker.current() ? std::optional<QString>(tracker.current()->id) : std::nullopt;
}

bool startedNew(const Tracker& tracker, const std::optional<QString>& before) {
    return tracker.current() && currentId(tracker) != before;
}

} // namespace

QCoro::Task<bool> AppModel::waitToStart(TimeEntry session) {
    QPointer<AppModel> self(this);
    const qint64 ask = ++m_startAsks;
    setStartingSession(StartingSession{.session = std::move(session),
                                       .administrationName = booksOpenOnceSwitched().name,
                                       .ask = ask});
    const bool opened = co_await switchesEnded();
    if (!self)
        co_return false;
    // Called off meanwhile, or replaced by a later press that is shown now.
    if (!self->m_startingSession || self->m_startingSession->ask != ask)
        co_return false;
    if (!opened)
        self->setStartingSession(std::nullopt);
    co_return opened;
}

namespace {

// What the panel shows of a start that waits for other books.
TimeEntry startShown(const Project* project, const QString& description, const QString& note) {
    TimeEntry shown;
    shown.isInternal = project == nullptr;
    shown.projectSerial = project ? project->serial : QString();
    shown.projectName = project ? project->name : description;
    shown.clientName = project ? project->clientName : QString();
    shown.note = trimmed(note);
    return shown;
}

} // namespace

QCoro::Task<> AppModel::start(Project project) {
    // Asked for under a switch: started in the books being opened, once they are, never in
    // the books being left, where it would run on unseen. Shown at once meanwhile.
    bool startPaused = false;
    if (m_switching) {
        const QString note = m_pendingNote;
        if (!co_await waitToStart(startShown(&project, QString(), note)))
            co_return;
        startPaused = m_startingSession->paused;
        setStartingSession(std::nullopt);
        // Picked from the list of the books left: only a project these books know starts.
        const std::optional<Project> here = this->project(project.serial);
        if (!here && m_startupError) {
            // The books could not be opened: that is why, not a list of projects in memory.
            setStatus(StatusMessage::failure(
                QStringLiteral("%1 %2 was not started.").arg(*m_startupError, project.name)));
            co_return;
        }
        if (!here) {
            setStatus(StatusMessage::failure(
                QStringLiteral("%1 is not among the projects of %2, so nothing was started.")
                    .arg(project.name, m_administration.name)));
            co_return;
        }
        project = *here;
        setPendingNote(note);
    }
    const std::shared_ptr<Tracker> tracker = m_tracker;
    const std::optional<QString> before = currentId(*tracker);
    tracker->start(project, m_pendingNote, taskForNextSession());
    // Only a session that really began chimes: a project without a number starts nothing,
    // and with a number the store refused.
    if (startedNew(*tracker, before)) {
        storeTookWrite();
        if (m_settings->soundsEnabled())
            m_desktop.sounds->play(Sound::tink);
        if (startPaused)
            pauseSession();
    } else if (!project.serial.isEmpty()) {
        reportTrackerFailure(*tracker, QStringLiteral("start the session"));
    }
    co_await afterStart();
}

QCoro::Task<> AppModel::startInternal(QString description) {
    const QString text = trimmed(description);
    if (text.isEmpty())
        co_return;
    bool startPaused = false;
    if (m_switching) {
        const QString note = m_pendingNote;
        if (!co_await waitToStart(startShown(nullptr, text, note)))
            co_return;
        startPaused = m_startingSession->paused;
        setStartingSession(std::nullopt);
        setPendingNote(note);
    }
    const std::shared_ptr<Tracker> tracker = m_tracker;
    const std::optional<QString> before = currentId(*tracker);
    tracker->startInternal(text, m_pendingNote, taskForNextSession());
    if (startedNew(*tracker, before)) {
        storeTookWrite();
        if (startPaused)
            pauseSession();
    } else {
        reportTrackerFailure(*tracker, QStringLiteral("start the session"));
    }
    co_await afterStart();
}

QCoro::Task<> AppModel::afterStart() {
    setPendingNote(QString());
    setPendingTask(m_taskList.defaultTask());
    setProjectFilter(QString());
    setArmedProject(std::nullopt);
    setArmedInternal(std::nullopt);
    co_await refreshHistory();
}

QCoro::Task<> AppModel::startArmedProject() {
    if (m_armedInternal) {
        const QString description = *m_armedInternal;
        co_await startInternal(description);
    } else if (m_armedProject) {
        const Project project = *m_armedProject;
        co_await start(project);
    }
}

QCoro::Task<> AppModel::toggle() {
    // Acts on the books being opened, as they are once open.
    if (m_switching && !co_await switchesEnded())
        co_return;
    if (m_tracker->isRunning()) {
        co_await stop();
    } else if (const std::optional<Project> last = m_tracker->lastProject()) {
        co_await start(*last);
    } else {
        setStatus(StatusMessage::info(QStringLiteral("Pick a project first.")));
    }
}

QCoro::Task<> AppModel::cancelRecording() {
    // A start still waiting for its books is what the panel shows: that is called off.
    if (m_startingSession) {
        const QString label = m_startingSession->session.projectSerialForDisplay();
        setStartingSession(std::nullopt);
        setStatus(StatusMessage::info(QStringLiteral("Discarded the recording on %1.").arg(label)));
        co_return;
    }
    const std::shared_ptr<Tracker> tracker = m_tracker;
    if (!tracker->current())
        co_return;
    // Named now: another session may be current by the time the message is set.
    const QString label = tracker->current()->projectSerialForDisplay();
    if (!tracker->discardRunning()) {
        reportTrackerFailure(*tracker, QStringLiteral("discard the recording"));
        co_return;
    }
    storeTookWrite();
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    co_await refreshHistory();
    if (!self || books != self->m_openBooks)
        co_return;
    setStatus(StatusMessage::info(QStringLiteral("Discarded the recording on %1.").arg(label)));
}

void AppModel::pauseSession() {
    if (m_startingSession) {
        StartingSession starting = *m_startingSession;
        starting.paused = true;
        setStartingSession(starting);
        return;
    }
    const std::shared_ptr<Tracker> tracker = m_tracker;
    if (!tracker->isRunning())
        return;
    if (tracker->pause(Clock::now()))
        storeTookWrite();
    else
        reportTrackerFailure(*tracker, QStringLiteral("save the pause"));
}

void AppModel::resumeSession() {
    if (m_startingSession) {
        StartingSession starting = *m_startingSession;
        starting.paused = false;
        setStartingSession(starting);
        return;
    }
    const std::shared_ptr<Tracker> tracker = m_tracker;
    if (!tracker->isPaused())
        return;
    if (tracker->resume())
        storeTookWrite();
    else
        reportTrackerFailure(*tracker, QStringLiteral("resume the session"));
}

namespace {

// A history row starts work again only while the history shows today or a whole period.
bool historyAllowsResume(Instant historyDay, HistoryScope scope) {
    return scope != HistoryScope::day || historyDay == Calendar::current().startOfDay(Clock::now());
}

} // namespace

QCoro::Task<> AppModel::resume(Project project) {
    if (historyAllowsResume(m_historyDay, m_historyScope))
        co_await start(std::move(project));
}

QCoro::Task<> AppModel::resumeInternal(QString description) {
    if (historyAllowsResume(m_historyDay, m_historyScope))
        co_await startInternal(std::move(description));
}

std::optional<Instant> AppModel::nextDay() const {
    const Calendar calendar = Calendar::current();
    const Instant next = calendar.addingDays(m_historyDay, 1);
    if (next > calendar.startOfDay(Clock::now()))
        return std::nullopt;
    return next;
}

} // namespace vok
