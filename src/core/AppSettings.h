#pragma once

#include "model/IdleRule.h"
#include "platform/Defaults.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <type_traits>

// Every setting, declared once: X(type, name, Name, stored key, default, storage). Storage is
// global (one value for all administrations), scoped (each administration its own, under
// scopedKey), studio (scoped, and read only for an administration that may share) or none
// (kept in memory only: the default at every construction). Only AppSettings.cpp reads the
// defaults, so they may name what this header does not include. Enumerations store their raw
// values.
// clang-format off
#define VOK_SETTINGS(X) \
    X(qint64, longRunningWarningHours, LongRunningWarningHours, "ui.longRunningWarningHours", 10, global) \
    X(QString, machineName, MachineName, "machine.name", TimeEntry::currentMachineName(), scoped) \
    X(QString, sharedFolderPath, SharedFolderPath, "share.folder", QString(), studio) \
    X(QString, sharedVolumeAddress, SharedVolumeAddress, "share.volumeAddress", QString(), scoped) \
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

#define VOK_SETTING_PROPERTY(Type, name, Name, key, fallback, storage) \
    Q_PROPERTY(Type name READ name WRITE set##Name NOTIFY name##Changed)
#define VOK_SETTING_ACCESSORS(Type, name, Name, key, fallback, storage) \
    Type name() const { return m_##name; } \
    void set##Name(Argument<Type> value);
#define VOK_SETTING_SIGNAL(Type, name, Name, key, fallback, storage) void name##Changed();
#define VOK_SETTING_MEMBER(Type, name, Name, key, fallback, storage) Type m_##name{};
#define VOK_SETTING_KEY(Type, name, Name, key, fallback, storage) VOK_SETTING_KEY_##storage(name, key)
#define VOK_SETTING_KEY_global(name, key) static constexpr QLatin1StringView name{key};
#define VOK_SETTING_KEY_scoped VOK_SETTING_KEY_global
#define VOK_SETTING_KEY_studio VOK_SETTING_KEY_global
#define VOK_SETTING_KEY_none(name, key)
// clang-format on

namespace vok {

// The user's preferences for one administration over the user-defaults store. Every property
// is read once when the object is made and written back at every set; observers hear only
// real changes. Views bind to the properties. Lives on the main thread.
class AppSettings : public QObject {
    Q_OBJECT
    VOK_SETTINGS(VOK_SETTING_PROPERTY)
    Q_PROPERTY(QString machineId READ machineId CONSTANT)
    Q_PROPERTY(QString writeError READ writeError NOTIFY writeErrorChanged)

    // Small values by value, text by reference.
    template <typename T>
    using Argument = std::conditional_t<std::is_class_v<T>, const T&, T>;

public:
    enum class MenuBarStyle { clockOnly, time, timeAndProject };
    Q_ENUM(MenuBarStyle)
    enum class TimeFormat { clock, decimal };
    Q_ENUM(TimeFormat)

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

    VOK_SETTINGS(VOK_SETTING_ACCESSORS)
    // Read-only: made and stored once per administration.
    QString machineId() const { return m_machineId; }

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
        VOK_SETTINGS(VOK_SETTING_KEY)
        static constexpr QLatin1StringView machineId{"machine.id"};
    };

    // The computer's name, the user's full name and login name: trimmed of blanks, no empties,
    // no repeats.
    static QStringList suggestedMachineNames();
    // The same rule over given candidates, in order.
    static QStringList suggestedMachineNames(const QStringList& candidates);

Q_SIGNALS:
    VOK_SETTINGS(VOK_SETTING_SIGNAL)
    void writeErrorChanged();

private:
    enum class Storage { global, scoped, studio, none };

    QString storedKey(Storage storage, QLatin1StringView base) const;
    template <typename T, typename Fallback>
    void load(T& field, Storage storage, QLatin1StringView base, bool readsStudio,
              Fallback&& fallback);
    template <typename T>
    void change(T& field, const T& value, Storage storage, QLatin1StringView base,
                void (AppSettings::*changed)());

    QString m_administrationId;
    std::shared_ptr<Defaults> m_defaults;

    VOK_SETTINGS(VOK_SETTING_MEMBER)
    QString m_machineId;
    QString m_writeError;
};

} // namespace vok

#undef VOK_SETTING_PROPERTY
#undef VOK_SETTING_ACCESSORS
#undef VOK_SETTING_SIGNAL
#undef VOK_SETTING_MEMBER
#undef VOK_SETTING_KEY
#undef VOK_SETTING_KEY_global
#undef VOK_SETTING_KEY_scoped
#undef VOK_SETTING_KEY_studio
#undef VOK_SETTING_KEY_none
