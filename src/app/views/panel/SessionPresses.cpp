#include "app/views/panel/SessionPresses.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/panel/PanelState.h"

#include <QPointer>

namespace vok {

namespace {

// Paused as the panel shows it: a start still waiting for its books included.
bool showsPaused(const AppModel& model) {
    if (const std::optional<StartingSession>& starting = model.startingSession())
        return starting->paused;
    return model.tracker()->isPaused();
}

std::optional<QString> currentSessionId(const AppModel& model) {
    const std::optional<TimeEntry> current = model.tracker()->current();
    return current ? std::optional(current->id) : std::nullopt;
}

// Confirms what `start`, called just now, began; `before` is the session that ran before it.
QCoro::Task<> confirmStart(QPointer<AppModel> model, QPointer<PanelState> state,
                           std::optional<QString> before, QCoro::Task<> start) {
    co_await std::move(start);
    // The panel or the whole model may have gone meanwhile.
    if (!model || !state)
        co_return;
    const std::optional<TimeEntry> current = model->tracker()->current();
    // Nothing started: a refusal says so in the status line.
    if (!current || current->id == before)
        co_return;
    Q_EMIT state->pressDone(QStringLiteral("Started %1.").arg(current->projectName));
}

} // namespace

void startArmedWork(AppModel& model, PanelState& state) {
    const std::optional<QString> before = currentSessionId(model);
    letRunOn(confirmStart(&model, &state, before, model.startArmedProject()));
}

void switchSession(AppModel& model, PanelState& state, const Project& project) {
    const std::optional<QString> before = currentSessionId(model);
    letRunOn(confirmStart(&model, &state, before, model.start(project)));
}

void pauseSession(AppModel& model, PanelState& state) {
    const bool before = showsPaused(model);
    model.pauseSession();
    if (!before && showsPaused(model))
        Q_EMIT state.pressDone(QStringLiteral("Paused."));
}

void resumeSession(AppModel& model, PanelState& state) {
    const bool before = showsPaused(model);
    model.resumeSession();
    if (before && !showsPaused(model))
        Q_EMIT state.pressDone(QStringLiteral("Resumed."));
}

} // namespace vok
