#pragma once

#include "model/IdleRule.h"
#include "platform/Defaults.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vok {

// The user's preferences for one administration over the user-defaults store. Every property
// is read once when the object is made and written back at every set; observers hear only
// real changes. Lives on the main thread.
class AppSettings : public QObject {
    Q_OBJECT

public:
    enum class MenuBarStyle { clockOnly, time, timeAndProject };
    enum class TimeFormat { clock, decimal };

    static QList<MenuBarStyle> allMenuBarStyles();
    static QString rawValue(MenuBarStyle style);
    static QString title(MenuBarStyle style);
    // Exact match of a raw value, case included; absent otherwise.
    static std::optional<MenuBarStyle> menuBarStyle(const QString& rawValue);

    static QList<TimeFormat> allTimeFormats();
    static QString rawValue(TimeFormat format);
    static QString title(TimeFormat format);
    static std::optional<TimeFormat> timeFormat(const QString& rawValue);

    AppSettings(QString administrationId, std::shared_ptr<Defaults> defaults,
                QObject* parent = nullptr);

    qint64 longRunningWarningHours() const { return m_longRunningWarningHours; }
    void setLongRunningWarningHours(qint64 value);
    QString machineName() const { return m_machineName; }
    void setMachineName(const QString& value);
    QString sharedFolderPath() const { return m_sharedFolderPath; }
    void setSharedFolderPath(const QString& value);
    QString sharedVolumeAddress() const { return m_sharedVolumeAddress; }
    void setSharedVolumeAddress(const QString& value);
    bool sharedSyncEnabled() const { return m_sharedSyncEnabled; }
    void setSharedSyncEnabled(bool value);
    bool autoUploadEnabled() const { return m_autoUploadEnabled; }
    void setAutoUploadEnabled(bool value);
    QString machineId() const { return m_machineId; }
    bool remindersEnabled() const { return m_remindersEnabled; }
    void setRemindersEnabled(bool value);
    qint64 firstReminderMinutes() const { return m_firstReminderMinutes; }
    void setFirstReminderMinutes(qint64 value);
    qint64 repeatReminderMinutes() const { return m_repeatReminderMinutes; }
    void setRepeatReminderMinutes(qint64 value);
    bool idleDetectionEnabled() const { return m_idleDetectionEnabled; }
    void setIdleDetectionEnabled(bool value);
    qint64 idleMinutes() const { return m_idleMinutes; }
    void setIdleMinutes(qint64 value);
    bool idlePauses() const { return m_idlePauses; }
    void setIdlePauses(bool value);
    qint64 idleStopMinutes() const { return m_idleStopMinutes; }
    void setIdleStopMinutes(qint64 value);
    // Not stored: false at every construction.
    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool value);
    bool checksForUpdates() const { return m_checksForUpdates; }
    void setChecksForUpdates(bool value);
    MenuBarStyle menuBarStyle() const { return m_menuBarStyle; }
    void setMenuBarStyle(MenuBarStyle value);
    TimeFormat timeFormat() const { return m_timeFormat; }
    void setTimeFormat(TimeFormat value);
    bool soundsEnabled() const { return m_soundsEnabled; }
    void setSoundsEnabled(bool value);
    bool hotKeyEnabled() const { return m_hotKeyEnabled; }
    void setHotKeyEnabled(bool value);

    // Why the last change did not reach the settings file, as a sentence; empty when it did.
    QString writeError() const { return m_writeError; }

    QString administrationId() const { return m_administrationId; }
    const std::shared_ptr<Defaults>& defaults() const { return m_defaults; }

    IdleRule idleRule() const;
    // The studio folder: the path trimmed of blanks (line breaks stay); absent when nothing is
    // left.
    std::optional<QString> sharedFolder() const;

    // The key an administration keeps a scoped setting under: the base key for "default",
    // "admin." + id + "." + base otherwise.
    static QString scopedKey(const QString& base, const QString& administrationId);
    // The keys of the settings an administration keeps apart from the others.
    static QStringList scopedKeys(const QString& administrationId);

    // The stored keys, scoped ones without the administration's prefix.
    struct Keys {
        static constexpr QLatin1StringView longRunningWarningHours{"ui.longRunningWarningHours"};
        static constexpr QLatin1StringView hotKeyEnabled{"ui.hotKeyEnabled"};
        static constexpr QLatin1StringView menuBarStyle{"ui.menuBarStyle"};
        static constexpr QLatin1StringView timeFormat{"ui.timeFormat"};
        static constexpr QLatin1StringView soundsEnabled{"ui.sounds"};
        static constexpr QLatin1StringView checksForUpdates{"update.checkAutomatically"};
        static constexpr QLatin1StringView idleDetectionEnabled{"idle.enabled"};
        static constexpr QLatin1StringView idleMinutes{"idle.minutes"};
        static constexpr QLatin1StringView idlePauses{"idle.pauses"};
        static constexpr QLatin1StringView idleStopMinutes{"idle.stopMinutes"};
        static constexpr QLatin1StringView remindersEnabled{"reminders.enabled"};
        static constexpr QLatin1StringView firstReminderMinutes{"reminders.firstMinutes"};
        static constexpr QLatin1StringView repeatReminderMinutes{"reminders.repeatMinutes"};
        // Scoped to an administration.
        static constexpr QLatin1StringView machineName{"machine.name"};
        static constexpr QLatin1StringView machineId{"machine.id"};
        static constexpr QLatin1StringView sharedFolderPath{"share.folder"};
        static constexpr QLatin1StringView sharedSyncEnabled{"share.enabled"};
        static constexpr QLatin1StringView sharedVolumeAddress{"share.volumeAddress"};
        static constexpr QLatin1StringView autoUploadEnabled{"share.autoUpload"};
    };

    // The computer's name, the user's full name and login name: trimmed of blanks, no empties,
    // no repeats.
    static QStringList suggestedMachineNames();
    // The same rule over given candidates, in order.
    static QStringList suggestedMachineNames(const QStringList& candidates);

Q_SIGNALS:
    void longRunningWarningHoursChanged();
    void machineNameChanged();
    void sharedFolderPathChanged();
    void sharedVolumeAddressChanged();
    void sharedSyncEnabledChanged();
    void autoUploadEnabledChanged();
    void remindersEnabledChanged();
    void firstReminderMinutesChanged();
    void repeatReminderMinutesChanged();
    void idleDetectionEnabledChanged();
    void idleMinutesChanged();
    void idlePausesChanged();
    void idleStopMinutesChanged();
    void launchAtLoginChanged();
    void checksForUpdatesChanged();
    void menuBarStyleChanged();
    void timeFormatChanged();
    void soundsEnabledChanged();
    void hotKeyEnabledChanged();
    void writeErrorChanged();

private:
    QString key(const QString& base) const { return scopedKey(base, m_administrationId); }
    template <typename T, typename Write, typename Notify>
    void assign(T& field, const T& value, Write&& write, Notify&& notify);

    QString m_administrationId;
    std::shared_ptr<Defaults> m_defaults;

    qint64 m_longRunningWarningHours = 10;
    QString m_machineName;
    QString m_sharedFolderPath;
    QString m_sharedVolumeAddress;
    bool m_sharedSyncEnabled = false;
    bool m_autoUploadEnabled = true;
    QString m_machineId;
    bool m_remindersEnabled = true;
    qint64 m_firstReminderMinutes = 60;
    qint64 m_repeatReminderMinutes = 30;
    bool m_idleDetectionEnabled = true;
    qint64 m_idleMinutes = 10;
    bool m_idlePauses = true;
    qint64 m_idleStopMinutes = 60;
    bool m_launchAtLogin = false;
    bool m_checksForUpdates = true;
    MenuBarStyle m_menuBarStyle = MenuBarStyle::time;
    TimeFormat m_timeFormat = TimeFormat::clock;
    bool m_soundsEnabled = false;
    bool m_hotKeyEnabled = true;
    QString m_writeError;
};

} // namespace vok
