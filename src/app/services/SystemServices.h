#pragma once

#include "app/model/AppModel.h"
#include "app/model/ServiceBackends.h"
#include "app/model/ServiceControls.h"
#include "app/services/GlobalHotKey.h"
#include "app/services/IdleMonitor.h"
#include "app/services/LoginItem.h"
#include "app/services/ReminderScheduler.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace vok {

// The system services wired to the model: the hot key toggles the timer, the idle monitor
// pauses, stops or reports through the model, the reminders' Pause and Stop act on the
// session. Each service is set up again exactly when one of its inputs changes: the hot-key
// setting, the reminder key or the idle key. Lives on the main thread as long as the model.
class SystemServices : public ServiceControls {
    Q_OBJECT
public:
    // A missing notifier or autostart entry stands for none on the desktop.
    SystemServices(AppModel& model, ServiceBackends backends, QObject* parent = nullptr);
    ~SystemServices() override;

    GlobalHotKey& hotKey() { return m_hotKey; }

    bool hotKeyAvailable() const override { return m_hotKey.isAvailable(); }
    bool idleAvailable() const override { return m_idle.isAvailable(); }
    bool launchesAtLogin() const override { return m_loginItem.isEnabled(); }
    std::optional<QString> setLaunchesAtLogin(bool enabled) override {
        return m_loginItem.set(enabled);
    }

    // What each service depends on, summed up as text: the session (or "none"), its running
    // state, and the reminder settings; the session and the idle settings.
    static QString reminderKey(const Tracker& tracker, const AppSettings& settings);
    static QString idleKey(const Tracker& tracker, const AppSettings& settings);

private:
    // Follows the open books' settings and tracker; a switch sets everything up again.
    void followBooks();
    void refresh(bool force);
    void syncHotKey();
    void startIdleMonitor();

    QPointer<AppModel> m_model;
    GlobalHotKey m_hotKey;
    IdleMonitor m_idle;
    ReminderScheduler m_reminders;
    LoginItem m_loginItem;

    std::optional<bool> m_hotKeyEnabled;
    std::optional<QString> m_reminderKey;
    std::optional<QString> m_idleKey;
};

} // namespace vok
