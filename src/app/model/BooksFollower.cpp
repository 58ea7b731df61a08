/*
 * Handles the model's two change signals separately, each with its own stored hooks and callbacks.
 * Callbacks run in the order they were added, also when the switch left nothing open. Hooks stay
 * stored in that case and connect at the next switch.
 */
#include "app/model/BooksFollower.h"

#include "app/model/AppModel.h"

#include <QPointer>

namespace vok {

BooksFollower::BooksFollower(const AppModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model) {
    connect(&model, &AppModel::trackerChanged, this, [this] {
        m_tracker.moveTo(openTracker());
        runAll(m_tracker.after);
    });
    connect(&model, &AppModel::settingsChanged, this, [this] {
        m_settings.moveTo(openSettings());
        runAll(m_settings.after);
    });
}

void BooksFollower::afterTrackerSwitch(std::function<void()> run) {
    // Only stored here: a tracker that is already open does not trigger it.
    m_tracker.after.push_back(std::move(run));
}

void BooksFollower::afterSettingsSwitch(std::function<void()> run) {
    m_settings.after.push_back(std::move(run));
}

Tracker* BooksFollower::openTracker() const {
    return m_model.tracker().get();
}

AppSettings* BooksFollower::openSettings() const {
    return m_model.settings().get();
}

void BooksFollower::runAll(const std::vector<std::function<void()>>& after) {
    // Turns null when this object is destroyed, so the loop can stop without touching a member.
    const QPointer<BooksFollower> self(this);
    // A copy: what runs may delete the listener, and this follower with it.
    const std::vector<std::function<void()>> runs = after;
    for (const auto& run : runs) {
        run();
        if (!self)
            return;
    }
}

} // namespace vok
