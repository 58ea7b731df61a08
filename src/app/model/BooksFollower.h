#pragma once

#include "AppSettings.h"
#include "Tracker.h"

#include <QList>
#include <QObject>

#include <functional>
#include <vector>

namespace vok {

class AppModel;

// Listens to the open books' Tracker and AppSettings across switches of books. A switch moves
// every connection to the new object, so the old books are no longer heard, then runs what was
// asked to run after it. Make it a child of the listener: the connections end with it.
class BooksFollower : public QObject {
    Q_OBJECT
public:
    BooksFollower(const AppModel& model, QObject* parent);

    // `slot` hears `signal` of the open tracker, now and after every switch.
    template <typename Signal, typename Slot>
    void onTracker(Signal signal, Slot slot) {
        m_tracker.add(
            [this, signal, slot](Tracker* tracker) { return connect(tracker, signal, this, slot); },
            openTracker());
    }
    // `slot` hears `signal` of the open settings, now and after every switch.
    template <typename Signal, typename Slot>
    void onSettings(Signal signal, Slot slot) {
        m_settings.add([this, signal, slot](
                           AppSettings* settings) { return connect(settings, signal, this, slot); },
                       openSettings());
    }
    // Runs once the books' new tracker (settings) came in and the connections moved to it.
    void afterTrackerSwitch(std::function<void()> run);
    void afterSettingsSwitch(std::function<void()> run);

private:
    template <typename T>
    struct Follow {
        std::vector<std::function<QMetaObject::Connection(T*)>> hooks;
        QList<QMetaObject::Connection> connections;
        std::vector<std::function<void()>> after;

        void add(std::function<QMetaObject::Connection(T*)> hook, T* open) {
            if (open)
                connections.append(hook(open));
            hooks.push_back(std::move(hook));
        }
        void moveTo(T* open) {
            for (const QMetaObject::Connection& connection : std::as_const(connections))
                QObject::disconnect(connection);
            connections.clear();
            if (open)
                for (const auto& hook : hooks)
                    connections.append(hook(open));
        }
    };

    Tracker* openTracker() const;
    AppSettings* openSettings() const;
    // Runs `after` unless one of them deleted this follower.
    void runAll(const std::vector<std::function<void()>>& after);

    const AppModel& m_model;
    Follow<Tracker> m_tracker;
    Follow<AppSettings> m_settings;
};

} // namespace vok
