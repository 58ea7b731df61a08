#include "AppSettings.h"

#include "model/TimeEntry.h"
#include "platform/HostInfo.h"
#include "support/JsonWriter.h"
#include "support/TextFolding.h"
#include "support/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vok {
namespace {

const QString kLongRunningWarningHours = QStringLiteral("ui.longRunningWarningHours");
const QString kHotKeyEnabled = QStringLiteral("ui.hotKeyEnabled");
const QString kMenuBarStyle = QStringLiteral("ui.menuBarStyle");
const QString kTimeFormat = QStringLiteral("ui.timeFormat");
const QString kSounds = QStringLiteral("ui.sounds");
const QString kCheckForUpdates = QStringLiteral("update.checkAutomatically");
const QString kIdleEnabled = QStringLiteral("idle.enabled");
const QString kIdleMinutes = QStringLiteral("idle.minutes");
const QString kIdlePauses = QStringLiteral("idle.pauses");
const QString kIdleStopMinutes = QStringLiteral("idle.stopMinutes");
const QString kRemindersEnabled = QStringLiteral("reminders.enabled");
const QString kFirstReminder = QStringLiteral("reminders.firstMinutes");
const QString kRepeatReminder = QStringLiteral("reminders.repeatMinutes");
const QString kSetupCompleted = QStringLiteral("setup.completed");
const QString kAdminList = QStringLiteral("admin.list");
const QString kAdminCurrent = QStringLiteral("admin.current");

// Scoped to an administration.
const QString kMachineName = QStringLiteral("machine.name");
const QString kMachineId = QStringLiteral("machine.id");
const QString kShareFolder = QStringLiteral("share.folder");
const QString kShareEnabled = QStringLiteral("share.enabled");
const QString kShareVolumeAddress = QStringLiteral("share.volumeAddress");
const QString kShareAutoUpload = QStringLiteral("share.autoUpload");

// Trimmed of white space and line breaks, trailing slashes dropped (a lone "/" stays): the
// form two folders are compared in. Case stays: Linux file names are case-sensitive.
QString normalizedFolder(const QString& folder) {
    QString text = trimmed(folder);
    while (text.size() > 1 && text.endsWith(u'/'))
        text.chop(1);
    return text;
}

Administration builtInAdministration() {
    return Administration{Administration::defaultId.toString(), QStringLiteral("Local"),
                          Administration::Numbering::open(), false};
}

} // namespace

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

AppSettings::AppSettings(QString administrationId, std::shared_ptr<Defaults> defaults,
                         QObject* parent)
    : QObject(parent)
    , m_administrationId(std::move(administrationId))
    , m_defaults(std::move(defaults)) {
    const Defaults& d = *m_defaults;

    m_longRunningWarningHours = d.integer(kLongRunningWarningHours).value_or(10);
    m_hotKeyEnabled = d.boolean(kHotKeyEnabled).value_or(true);
    if (const auto raw = d.string(kMenuBarStyle))
        m_menuBarStyle = menuBarStyle(*raw).value_or(MenuBarStyle::time);
    if (const auto raw = d.string(kTimeFormat))
        m_timeFormat = timeFormat(*raw).value_or(TimeFormat::clock);
    m_soundsEnabled = d.boolean(kSounds).value_or(false);
    m_checksForUpdates = d.boolean(kCheckForUpdates).value_or(true);

    if (const auto name = d.string(key(kMachineName)))
        m_machineName = *name;
    else
        m_machineName = TimeEntry::currentMachineName();

    if (!isLocalOnly(m_administrationId, d)) {
        m_sharedFolderPath = d.string(key(kShareFolder)).value_or(QString());
        m_sharedSyncEnabled = d.boolean(key(kShareEnabled)).value_or(false);
    }
    m_sharedVolumeAddress = d.string(key(kShareVolumeAddress)).value_or(QString());
    m_autoUploadEnabled = d.boolean(key(kShareAutoUpload)).value_or(true);

    if (const auto id = d.string(key(kMachineId))) {
        m_machineId = *id;
    } else {
        // The one write of construction: every administration keeps a lasting machine id.
        m_machineId = newUuidString();
        m_defaults->setString(key(kMachineId), m_machineId);
    }

    m_idleDetectionEnabled = d.boolean(kIdleEnabled).value_or(true);
    m_idleMinutes = d.integer(kIdleMinutes).value_or(10);
    m_idlePauses = d.boolean(kIdlePauses).value_or(true);
    m_idleStopMinutes = d.integer(kIdleStopMinutes).value_or(60);
    m_remindersEnabled = d.boolean(kRemindersEnabled).value_or(true);
    m_firstReminderMinutes = d.integer(kFirstReminder).value_or(60);
    m_repeatReminderMinutes = d.integer(kRepeatReminder).value_or(30);
    m_writeError = m_defaults->writeError();
}

void AppSettings::setLongRunningWarningHours(qint64 value) {
    assign(
        m_longRunningWarningHours, value,
        [&] { m_defaults->setInteger(kLongRunningWarningHours, value); },
        [&] { Q_EMIT longRunningWarningHoursChanged(); });
}

void AppSettings::setMachineName(const QString& value) {
    assign(
        m_machineName, value, [&] { m_defaults->setString(key(kMachineName), value); },
        [&] { Q_EMIT machineNameChanged(); });
}

void AppSettings::setSharedFolderPath(const QString& value) {
    assign(
        m_sharedFolderPath, value, [&] { m_defaults->setString(key(kShareFolder), value); },
        [&] { Q_EMIT sharedFolderPathChanged(); });
}

void AppSettings::setSharedVolumeAddress(const QString& value) {
    assign(
        m_sharedVolumeAddress, value,
        [&] { m_defaults->setString(key(kShareVolumeAddress), value); },
        [&] { Q_EMIT sharedVolumeAddressChanged(); });
}

void AppSettings::setSharedSyncEnabled(bool value) {
    assign(
        m_sharedSyncEnabled, value, [&] { m_defaults->setBool(key(kShareEnabled), value); },
        [&] { Q_EMIT sharedSyncEnabledChanged(); });
}

void AppSettings::setAutoUploadEnabled(bool value) {
    assign(
        m_autoUploadEnabled, value, [&] { m_defaults->setBool(key(kShareAutoUpload), value); },
        [&] { Q_EMIT autoUploadEnabledChanged(); });
}

void AppSettings::setRemindersEnabled(bool value) {
    assign(
        m_remindersEnabled, value, [&] { m_defaults->setBool(kRemindersEnabled, value); },
        [&] { Q_EMIT remindersEnabledChanged(); });
}

void AppSettings::setFirstReminderMinutes(qint64 value) {
    assign(
        m_firstReminderMinutes, value, [&] { m_defaults->setInteger(kFirstReminder, value); },
        [&] { Q_EMIT firstReminderMinutesChanged(); });
}

void AppSettings::setRepeatReminderMinutes(qint64 value) {
    assign(
        m_repeatReminderMinutes, value, [&] { m_defaults->setInteger(kRepeatReminder, value); },
        [&] { Q_EMIT repeatReminderMinutesChanged(); });
}

void AppSettings::setIdleDetectionEnabled(bool value) {
    assign(
        m_idleDetectionEnabled, value, [&] { m_defaults->setBool(kIdleEnabled, value); },
        [&] { Q_EMIT idleDetectionEnabledChanged(); });
}

void AppSettings::setIdleMinutes(qint64 value) {
    assign(
        m_idleMinutes, value, [&] { m_defaults->setInteger(kIdleMinutes, value); },
        [&] { Q_EMIT idleMinutesChanged(); });
}

void AppSettings::setIdlePauses(bool value) {
    assign(
        m_idlePauses, value, [&] { m_defaults->setBool(kIdlePauses, value); },
        [&] { Q_EMIT idlePausesChanged(); });
}

void AppSettings::setIdleStopMinutes(qint64 value) {
    assign(
        m_idleStopMinutes, value, [&] { m_defaults->setInteger(kIdleStopMinutes, value); },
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
        m_checksForUpdates, value, [&] { m_defaults->setBool(kCheckForUpdates, value); },
        [&] { Q_EMIT checksForUpdatesChanged(); });
}

void AppSettings::setMenuBarStyle(MenuBarStyle value) {
    assign(
        m_menuBarStyle, value, [&] { m_defaults->setString(kMenuBarStyle, rawValue(value)); },
        [&] { Q_EMIT menuBarStyleChanged(); });
}

void AppSettings::setTimeFormat(TimeFormat value) {
    assign(
        m_timeFormat, value, [&] { m_defaults->setString(kTimeFormat, rawValue(value)); },
        [&] { Q_EMIT timeFormatChanged(); });
}

void AppSettings::setSoundsEnabled(bool value) {
    assign(
        m_soundsEnabled, value, [&] { m_defaults->setBool(kSounds, value); },
        [&] { Q_EMIT soundsEnabledChanged(); });
}

void AppSettings::setHotKeyEnabled(bool value) {
    assign(
        m_hotKeyEnabled, value, [&] { m_defaults->setBool(kHotKeyEnabled, value); },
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

QList<Administration> AppSettings::administrations(const Defaults& defaults) {
    QList<Administration> list;
    if (const auto data = defaults.data(kAdminList)) {
        const QJsonDocument doc = QJsonDocument::fromJson(*data);
        // Element by element: one damaged administration does not cost the others.
        for (const QJsonValue element : doc.array()) {
            if (!element.isObject())
                continue;
            try {
                list.append(Administration::fromJson(element.toObject()));
            } catch (const std::exception&) {
            }
        }
    }
    if (list.isEmpty())
        return {builtInAdministration()};
    for (Administration& administration : list) {
        if (!administration.isDefault())
            continue;
        administration.keepsLocal = true;
        if (administration.name == u"My hours")
            administration.name = QStringLiteral("Local");
    }
    return list;
}

void AppSettings::saveAdministrations(const QList<Administration>& list, Defaults& defaults) {
    JsonValue array = JsonValue::array();
    QByteArray bytes;
    try {
        for (const Administration& administration : list)
            array.append(administration.toJson());
        bytes =
            toJson(array, JsonFormat{.pretty = false, .sortedKeys = false, .escapeSlashes = true});
    } catch (const std::exception&) {
        return; // a list that cannot be encoded is not saved
    }
    defaults.setData(kAdminList, bytes);
}

Administration AppSettings::currentAdministration(const Defaults& defaults) {
    const QList<Administration> list = administrations(defaults);
    if (const auto id = defaults.string(kAdminCurrent)) {
        for (const Administration& administration : list) {
            if (administration.id == *id)
                return administration;
        }
    }
    return list.first();
}

void AppSettings::setCurrentAdministration(const QString& id, Defaults& defaults) {
    defaults.setString(kAdminCurrent, id);
}

bool AppSettings::isLocalOnly(const QString& administrationId, const Defaults& defaults) {
    if (administrationId == Administration::defaultId)
        return true;
    for (const Administration& administration : administrations(defaults)) {
        if (administration.id == administrationId)
            return administration.keepsLocal;
    }
    return false;
}

bool AppSettings::hasCompletedSetup(const Defaults& defaults) {
    return defaults.boolean(kSetupCompleted).value_or(false);
}

void AppSettings::completeSetup(Defaults& defaults) {
    defaults.setBool(kSetupCompleted, true);
}

void AppSettings::forgetSettings(const QString& administrationId, Defaults& defaults) {
    if (administrationId == Administration::defaultId)
        return;
    for (const QString& base : {kMachineName, kShareFolder, kShareEnabled, kShareAutoUpload,
                                kMachineId, kShareVolumeAddress})
        defaults.remove(scopedKey(base, administrationId));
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

std::optional<Administration> AppSettings::administrationUsing(const QString& folder,
                                                               const QString& excluding,
                                                               const Defaults& defaults) {
    const QString wanted = normalizedFolder(folder);
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Administration& administration : administrations(defaults)) {
        if (administration.id == excluding || administration.isDefault() ||
            administration.keepsLocal)
            continue;
        const QString stored =
            defaults.string(scopedKey(kShareFolder, administration.id)).value_or(QString());
        if (normalizedFolder(stored) == wanted)
            return administration;
    }
    return std::nullopt;
}

} // namespace vok
