#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

// Every setting, declared once: X(type, name, Name, stored key, default, storage). Storage is
// global (one value for all administrations), scoped (each administration its own, under
// scopedKey), studio (scoped, and read only for an administration that may share) or none
// (kept in memory only: the default at every construction). Types and defaults are AppSettings'
// own (its enumerations store their raw values); only AppSettings reads them, so they may name
// what this header does not include.
// clang-format off
#define VOK_SETTINGS(X) \
    X(qint64, longRunningWarningHours, LongRunningWarningHours, "ui.longRunningWarningHours", 10, global) \
    X(QString, machineName, MachineName, "machine.name", TimeEntry::currentMachineName(), scoped) \
    X(QString, sharedFolderPath, SharedFolderPath, "share.folder", QString(), studio) \
    X(QString, sharedVolumeAddress, SharedVolumeAddress, "share.volumeAddress", QString(), scoped) \
    X(QString, sharedFolderIdentity, SharedFolderIdentity, "share.folderIdentity", QString(), scoped) \
    X(bool, sharedSyncEnabled, SharedSyncEnabled, "share.enabled", false, studio) \
    X(bool, autoUploadEnabled, AutoUploadEnabled, "share.autoUpload", true, scoped) \
    X(bool, remindersEnabled, RemindersEnabled, "reminders.enabled", true, global) \
    X(qint64, firstReminderMinutes, FirstReminderMinutes, "reminders.firstMinutes", 60, global) \
    X(qint64, repeatReminderMinutes, RepeatReminderMinutes, "reminders.repeatMinutes", 30, global) \
    X(bool, idleDetectionEnabled, IdleDetectionEnabled, "idle.enabled", true, global) \
    X(qint64, idleMinutes, IdleMinutes, "idle.minutes", 10, global) \
    X(bool, idlePauses, IdlePauses, "idle.pauses", true, global) \
    X(qint64, idleStopMinutes, IdleStopMinutes, "idle.stopMinutes", 60, global) \
    X(bool, launchAtLogin, LaunchAtLogin, nullptr, false, none) \
    X(bool, checksForUpdates, ChecksForUpdates, "update.checkAutomatically", true, global) \
    X(MenuBarStyle, menuBarStyle, MenuBarStyle, "ui.menuBarStyle", MenuBarStyle::time, global) \
    X(TimeFormat, timeFormat, TimeFormat, "ui.timeFormat", TimeFormat::clock, global) \
    X(bool, soundsEnabled, SoundsEnabled, "ui.sounds", false, global) \
    X(bool, hotKeyEnabled, HotKeyEnabled, "ui.hotKeyEnabled", true, global)

#define VOK_SETTING_KEY(Type, name, Name, key, fallback, storage) VOK_SETTING_KEY_##storage(name, key)
#define VOK_SETTING_KEY_global(name, key) static constexpr QLatin1StringView name{key};
#define VOK_SETTING_KEY_scoped VOK_SETTING_KEY_global
#define VOK_SETTING_KEY_studio VOK_SETTING_KEY_global
#define VOK_SETTING_KEY_none(name, key)
// clang-format on

namespace vok {

// Where settings are kept in the user-defaults store: shared by AppSettings, which reads and
// writes them, and AdministrationRegistry, which finds and forgets an administration's.
struct SettingsKeys {
    // The stored keys, scoped ones without the administration's prefix.
    VOK_SETTINGS(VOK_SETTING_KEY)
    static constexpr QLatin1StringView machineId{"machine.id"};
    // The main window's place and size, as the toolkit saves them.
    static constexpr QLatin1StringView mainWindowGeometry{"ui.mainWindowGeometry"};

    // The key an administration keeps a scoped setting under: the base key for "default",
    // "admin." + id + "." + base otherwise.
    static QString scopedKey(const QString& base, const QString& administrationId);
    // The keys of the settings an administration keeps apart from the others.
    static QStringList scopedKeys(const QString& administrationId);
};

} // namespace vok

#undef VOK_SETTING_KEY
#undef VOK_SETTING_KEY_global
#undef VOK_SETTING_KEY_scoped
#undef VOK_SETTING_KEY_studio
#undef VOK_SETTING_KEY_none
