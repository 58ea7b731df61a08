#include "AppSettings.h"

#include "AdministrationRegistry.h"
#include "model/Administration.h"
#include "model/TimeEntry.h"
#include "platform/HostInfo.h"
#include "support/TextFolding.h"
#include "support/Uuid.h"

namespace vok {
// Sets a stored property, notifying only on a real change; the key is written either way.
template <typename T, typename Write, typename Notify>
void AppSettings::assign(T& field, const T& value, Write&& write, Notify&& notify) {
    const bool changed = !(field == value);
    field = value;
    write();
    if (changed)
        notify();
    QString error = m_defaults->writeError();
    if (error != m_writeError) {
        m_writeError = std::move(error);
        Q_EMIT writeErrorChanged();
    }
}

QList<AppSettings::MenuBarStyle> AppSettings::allMenuBarStyles() {
    return {MenuBarStyle::clockOnly, MenuBarStyle::time, MenuBarStyle::timeAndProject};
}

QString AppSettings::rawValue(MenuBarStyle style) {
    switch (style) {
    case MenuBarStyle::clockOnly:
        return QStringLiteral("clockOnly");
    case MenuBarStyle::time:
        return QStringLiteral("time");
    case MenuBarStyle::timeAndProject:
        return QStringLiteral("timeAndProject");
    }
    return {};
}

QString AppSettings::title(MenuBarStyle style) {
    switch (style) {
    case MenuBarStyle::clockOnly:
        return QStringLiteral("Icon only");
    case MenuBarStyle::time:
        return QStringLiteral("Icon and time");
    case MenuBarStyle::timeAndProject:
        return QStringLiteral("Icon, time and project");
    }
    return {};
}

std::optional<AppSettings::MenuBarStyle> AppSettings::menuBarStyle(const QString& raw) {
    for (const MenuBarStyle style : allMenuBarStyles()) {
        if (rawValue(style) == raw)
            return style;
    }
    return std::nullopt;
}

QList<AppSettings::TimeFormat> AppSettings::allTimeFormats() {
    return {TimeFormat::clock, TimeFormat::decimal};
}

QString AppSettings::rawValue(TimeFormat format) {
    switch (format) {
    case TimeFormat::clock:
        return QStringLiteral("clock");
    case TimeFormat::decimal:
        return QStringLiteral("decimal");
    }
    return {};
}

QString AppSettings::title(TimeFormat format) {
    switch (format) {
    case TimeFormat::clock:
        return QStringLiteral("1:45");
    case TimeFormat::decimal:
        return QStringLiteral("1,75");
    }
    return {};
}

std::optional<AppSettings::TimeFormat> AppSettings::timeFormat(const QString& raw) {
    for (const TimeFormat format : allTimeFormats()) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

QString AppSettings::scopedKey(const QString& base, const QString& administrationId) {
    if (administrationId == Administration::defaultId)
        return base;
    return QStringLiteral("admin.") + administrationId + u'.' + base;
}

QStringList AppSettings::scopedKeys(const QString& administrationId) {
    QStringList keys;
    for (const QString base : {Keys::machineName, Keys::sharedFolderPath, Keys::sharedSyncEnabled,
                               Keys::autoUploadEnabled, Keys::machineId, Keys::sharedVolumeAddress})
        keys.append(scopedKey(base, administrationId));
    return keys;
}

AppSettings::AppSettings(QString administrationId, std::shared_ptr<Defaults> defaults,
                         QObject* parent)
    : QObject(parent)
    , m_administrationId(std::move(administrationId))
    , m_defaults(std::move(defaults)) {
    const Defaults& d = *m_defaults;

    m_longRunningWarningHours = d.integer(Keys::longRunningWarningHours).value_or(10);
    m_hotKeyEnabled = d.boolean(Keys::hotKeyEnabled).value_or(true);
    if (const auto raw = d.string(Keys::menuBarStyle))
        m_menuBarStyle = menuBarStyle(*raw).value_or(MenuBarStyle::time);
    if (const auto raw = d.string(Keys::timeFormat))
        m_timeFormat = timeFormat(*raw).value_or(TimeFormat::clock);
    m_soundsEnabled = d.boolean(Keys::soundsEnabled).value_or(false);
    m_checksForUpdates = d.boolean(Keys::checksForUpdates).value_or(true);

    if (const auto name = d.string(key(Keys::machineName)))
        m_machineName = *name;
    else
        m_machineName = TimeEntry::currentMachineName();

    if (!AdministrationRegistry::isLocalOnly(m_administrationId, d)) {
        m_sharedFolderPath = d.string(key(Keys::sharedFolderPath)).value_or(QString());
        m_sharedSyncEnabled = d.boolean(key(Keys::sharedSyncEnabled)).value_or(false);
    }
    m_sharedVolumeAddress = d.string(key(Keys::sharedVolumeAddress)).value_or(QString());
    m_autoUploadEnabled = d.boolean(key(Keys::autoUploadEnabled)).value_or(true);

    if (const auto id = d.string(key(Keys::machineId))) {
        m_machineId = *id;
    } else {
        // The one write of construction: every administration keeps a lasting machine id.
        m_machineId = newUuidString();
        m_defaults->setString(key(Keys::machineId), m_machineId);
    }

    m_idleDetectionEnabled = d.boolean(Keys::idleDetectionEnabled).value_or(true);
    m_idleMinutes = d.integer(Keys::idleMinutes).value_or(10);
    m_idlePauses = d.boolean(Keys::idlePauses).value_or(true);
    m_idleStopMinutes = d.integer(Keys::idleStopMinutes).value_or(60);
    m_remindersEnabled = d.boolean(Keys::remindersEnabled).value_or(true);
    m_firstReminderMinutes = d.integer(Keys::firstReminderMinutes).value_or(60);
    m_repeatReminderMinutes = d.integer(Keys::repeatReminderMinutes).value_or(30);
    m_writeError = m_defaults->writeError();
}

void AppSettings::setLongRunningWarningHours(qint64 value) {
    assign(
        m_longRunningWarningHours, value,
        [&] { m_defaults->setInteger(Keys::longRunningWarningHours, value); },
        [&] { Q_EMIT longRunningWarningHoursChanged(); });
}

void AppSettings::setMachineName(const QString& value) {
    assign(
        m_machineName, value, [&] { m_defaults->setString(key(Keys::machineName), value); },
        [&] { Q_EMIT machineNameChanged(); });
}

void AppSettings::setSharedFolderPath(const QString& value) {
    assign(
        m_sharedFolderPath, value,
        [&] { m_defaults->setString(key(Keys::sharedFolderPath), value); },
        [&] { Q_EMIT sharedFolderPathChanged(); });
}

void AppSettings::setSharedVolumeAddress(const QString& value) {
    assign(
        m_sharedVolumeAddress, value,
        [&] { m_defaults->setString(key(Keys::sharedVolumeAddress), value); },
        [&] { Q_EMIT sharedVolumeAddressChanged(); });
}

void AppSettings::setSharedSyncEnabled(bool value) {
    assign(
        m_sharedSyncEnabled, value,
        [&] { m_defaults->setBool(key(Keys::sharedSyncEnabled), value); },
        [&] { Q_EMIT sharedSyncEnabledChanged(); });
}

void AppSettings::setAutoUploadEnabled(bool value) {
    assign(
        m_autoUploadEnabled, value,
        [&] { m_defaults->setBool(key(Keys::autoUploadEnabled), value); },
        [&] { Q_EMIT autoUploadEnabledChanged(); });
}

void AppSettings::setRemindersEnabled(bool value) {
    assign(
        m_remindersEnabled, value, [&] { m_defaults->setBool(Keys::remindersEnabled, value); },
        [&] { Q_EMIT remindersEnabledChanged(); });
}

void AppSettings::setFirstReminderMinutes(qint64 value) {
    assign(
        m_firstReminderMinutes, value,
        [&] { m_defaults->setInteger(Keys::firstReminderMinutes, value); },
        [&] { Q_EMIT firstReminderMinutesChanged(); });
}

void AppSettings::setRepeatReminderMinutes(qint64 value) {
    assign(
        m_repeatReminderMinutes, value,
        [&] { m_defaults->setInteger(Keys::repeatReminderMinutes, value); },
        [&] { Q_EMIT repeatReminderMinutesChanged(); });
}

void AppSettings::setIdleDetectionEnabled(bool value) {
    assign(
        m_idleDetectionEnabled, value,
        [&] { m_defaults->setBool(Keys::idleDetectionEnabled, value); },
        [&] { Q_EMIT idleDetectionEnabledChanged(); });
}

void AppSettings::setIdleMinutes(qint64 value) {
    assign(
        m_idleMinutes, value, [&] { m_defaults->setInteger(Keys::idleMinutes, value); },
        [&] { Q_EMIT idleMinutesChanged(); });
}

void AppSettings::setIdlePauses(bool value) {
    assign(
        m_idlePauses, value, [&] { m_defaults->setBool(Keys::idlePauses, value); },
        [&] { Q_EMIT idlePausesChanged(); });
}

void AppSettings::setIdleStopMinutes(qint64 value) {
    assign(
        m_idleStopMinutes, value, [&] { m_defaults->setInteger(Keys::idleStopMinutes, value); },
        [&] { Q_EMIT idleStopMinutesChanged(); });
}

void AppSettings::setLaunchAtLogin(bool value) {
    if (m_launchAtLogin == value)
        return;
    m_launchAtLogin = value;
    Q_EMIT launchAtLoginChanged();
}

void AppSettings::setChecksForUpdates(bool value) {
    assign(
        m_checksForUpdates, value, [&] { m_defaults->setBool(Keys::checksForUpdates, value); },
        [&] { Q_EMIT checksForUpdatesChanged(); });
}

void AppSettings::setMenuBarStyle(MenuBarStyle value) {
    assign(
        m_menuBarStyle, value, [&] { m_defaults->setString(Keys::menuBarStyle, rawValue(value)); },
        [&] { Q_EMIT menuBarStyleChanged(); });
}

void AppSettings::setTimeFormat(TimeFormat value) {
    assign(
        m_timeFormat, value, [&] { m_defaults->setString(Keys::timeFormat, rawValue(value)); },
        [&] { Q_EMIT timeFormatChanged(); });
}

void AppSettings::setSoundsEnabled(bool value) {
    assign(
        m_soundsEnabled, value, [&] { m_defaults->setBool(Keys::soundsEnabled, value); },
        [&] { Q_EMIT soundsEnabledChanged(); });
}

void AppSettings::setHotKeyEnabled(bool value) {
    assign(
        m_hotKeyEnabled, value, [&] { m_defaults->setBool(Keys::hotKeyEnabled, value); },
        [&] { Q_EMIT hotKeyEnabledChanged(); });
}

IdleRule AppSettings::idleRule() const {
    IdleRule rule;
    rule.awayAfter = static_cast<double>(m_idleMinutes) * 60.0;
    rule.pauses = m_idlePauses;
    if (m_idleStopMinutes >= 1)
        rule.stopAfter = static_cast<double>(m_idleStopMinutes) * 60.0;
    return rule;
}

std::optional<QString> AppSettings::sharedFolder() const {
    const QString path = trimmedBlanks(m_sharedFolderPath);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QStringList AppSettings::suggestedMachineNames() {
    return suggestedMachineNames(
        {HostInfo::localizedName(), HostInfo::fullUserName(), HostInfo::userName()});
}

QStringList AppSettings::suggestedMachineNames(const QStringList& candidates) {
    QStringList names;
    for (const QString& candidate : candidates) {
        const QString name = trimmedBlanks(candidate);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

} // namespace vok
