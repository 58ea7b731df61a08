#pragma once

#include "app/views/components/Screen.h"
#include "app/views/settings/GeneralCards.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace vok {

class AppModel;
class NoteLine;
class SettingsRow;
class ServiceControls;

// What Vok does around the timer: starting at login, reminders, the long-timer flag, the top
// bar's look and the time format, sounds, being away and the hot key; then the version and
// colophon cards. Every control but the login item writes its setting at once.
class GeneralSettings : public Screen {
    Q_OBJECT
public:
    // Without services (tests) the desktop counts as offering the hot key and idle time, and
    // the login item cannot be changed.
    GeneralSettings(AppModel& model, ServiceControls* services, QWidget* parent = nullptr);
    ~GeneralSettings() override;

    using Choice = ValuePicker::Choice;
    // The choices of each picker, in order.
    static QList<Choice> firstReminderChoices();
    static QList<Choice> repeatReminderChoices();
    static QList<Choice> longTimerChoices();
    static QList<Choice> menuBarChoices();
    static QList<Choice> timeFormatChoices();
    static QList<Choice> awayAfterChoices();
    static QList<Choice> stopAfterChoices();
    // The label of one "Stop the timer after" duration.
    static QString awayLabel(qint64 minutes);
    // The explanation under "Pause the timer then" for its state.
    static QString pauseDetail(bool pauses);

    // The login item's last failure, as shown under its row.
    std::optional<QString> loginError() const { return m_loginError; }

private:
    QWidget* buildStartingUp();
    QWidget* buildWhileRunning();
    QWidget* buildLooks();
    QWidget* buildAway();
    QWidget* buildKeyboard();
    ValuePicker* picker(const char* name, const QList<Choice>& choices,
                        void (*write)(AppModel&, qint64));
    SwitchBox* toggle(const char* name, void (*write)(AppModel&, bool));

    void followSettings();
    void refresh();
    void setLaunchAtLogin(bool enabled);
    bool hotKeyAvailable() const;
    bool idleAvailable() const;

    AppModel& m_model;
    QPointer<ServiceControls> m_services;
    std::optional<QString> m_loginError;

    SwitchBox* m_launchAtLogin = nullptr;
    NoteLine* m_loginErrorNote = nullptr;
    SwitchBox* m_reminders = nullptr;
    ValuePicker* m_firstReminder = nullptr;
    ValuePicker* m_repeatReminder = nullptr;
    ValuePicker* m_longTimer = nullptr;
    ValuePicker* m_menuBarStyle = nullptr;
    ValuePicker* m_timeFormat = nullptr;
    SwitchBox* m_sounds = nullptr;
    SwitchBox* m_idle = nullptr;
    SettingsRow* m_idleRow = nullptr;
    SettingsRow* m_idleUnavailableRow = nullptr;
    ValuePicker* m_awayAfter = nullptr;
    SwitchBox* m_idlePauses = nullptr;
    SettingsRow* m_pauseRow = nullptr;
    QLabel* m_pauseDetail = nullptr;
    ValuePicker* m_stopAfter = nullptr;
    SwitchBox* m_hotKey = nullptr;
    SettingsRow* m_hotKeyRow = nullptr;
    SettingsRow* m_hotKeyUnavailableRow = nullptr;
};

} // namespace vok
