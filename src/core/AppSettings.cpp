/*
 * Keeps one administration's preferences in members, filled from the user-defaults store at
 * construction and written through on later sets. The settings table is expanded twice: in the
 * constructor into a load() per row, and at file scope into a setter per row that goes through
 * change(). Both paths take their key from storedKey() and convert through the Stored
 * specialization for the member's type. Getters answer from the members, so a value written to the
 * store by other code is not seen until a new object is made.
 */
#include "AppSettings.h"

#include "AdministrationRegistry.h"
#include "model/TimeEntry.h"
#include "platform/HostInfo.h"
#include "support/TextFolding.h"
#include "support/Uuid.h"

#include <functional>

namespace vok {

namespace {

// How a setting of each type is kept in the user-defaults store.
template <typename T>
struct Stored;

// The primary template has no definition, so a setting of a type without a specialization fails to
// compile.
template <>
struct Stored<bool> {
    static std::optional<bool> read(const Defaults& d, const QString& key) {
        return d.boolean(key);
    }
    static void write(Defaults& d, const QString& key, bool value) { d.setBool(key, value); }
};

template <>
struct Stored<qint64> {
    static std::optional<qint64> read(const Defaults& d, const QString& key) {
        return d.integer(key);
    }
    static void write(Defaults& d, const QString& key, qint64 value) { d.setInteger(key, value); }
};

template <>
struct Stored<QString> {
    static std::optional<QString> read(const Defaults& d, const QString& key) {
        return d.string(key);
    }
    static void write(Defaults& d, const QString& key, const QString& value) {
        d.setString(key, value);
    }
};

// Enumerations keep their raw values; one that names no case reads as absent.
template <>
struct Stored<AppSettings::MenuBarStyle> {
    static std::optional<AppSettings::MenuBarStyle> read(const Defaults& d, const QString& key) {
        const std::optional<QString> raw = d.string(key);
        // An unknown text makes load() take the fallback, yet it stays in the store until the
        // setting is next set.
        return raw ? AppSettings::menuBarStyle(*raw) : std::nullopt;
    }
    static void write(Defaults& d, const QString& key, AppSettings::MenuBarStyle value) {
        d.setString(key, AppSettings::rawValue(value));
    }
};

template <>
struct Stored<AppSettings::TimeFormat> {
    static std::optional<AppSettings::TimeFormat> read(const Defaults& d, const QString& key) {
        const std::optional<QString> raw = d.string(key);
        return raw ? AppSettings::timeFormat(*raw) : std::nullopt;
    }
    static void write(Defaults& d, const QString& key, AppSettings::TimeFormat value) {
        d.setString(key, AppSettings::rawValue(value));
    }
};

} // namespace

// menuBarStyle() searches this list: a case left out could still be written but would not read
// back.
QList<AppSettings::MenuBarStyle> AppSettings::allMenuBarStyles() {
    return {MenuBarStyle::clockOnly, MenuBarStyle::time, MenuBarStyle::timeAndProject};
}

// These texts are the stored form; changing one makes preferences saved under the old text fall
// back to the default.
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

// Searches through rawValue() itself, so reading and writing cannot drift apart.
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

// Both titles show the same length, an hour and 45 minutes: 45 / 60 = 0.75, written with a decimal
// comma.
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

// For administration "a1", "machine.name" becomes "admin.a1.machine.name", while a global key
// stays bare. Callers rule out Storage::none first, since such a row has no key.
QString AppSettings::storedKey(Storage storage, QLatin1StringView base) const {
    return storage == Storage::global ? QString(base)
                                      : SettingsKeys::scopedKey(base, m_administrationId);
}

// Reads a setting; the fallback is made only when nothing usable is stored.
template <typename T, typename Fallback>
void AppSettings::load(T& field, Storage storage, QLatin1StringView base, bool readsStudio,
                       Fallback&& fallback) {
    std::optional<T> stored;
    // Without readsStudio the folder path and the sync switch take their fallbacks, an empty path
    // and false; what is stored is left alone.
    if (storage != Storage::none && (storage != Storage::studio || readsStudio))
        stored = Stored<T>::read(*m_defaults, storedKey(storage, base));
    // The cast turns a plain default such as the int 10 into the field's own type, here qint64.
    field = stored ? *std::move(stored) : T(fallback());
}

// Sets a setting, notifying only on a real change; a stored one is written either way.
template <typename T>
void AppSettings::change(T& field, const T& value, Storage storage, QLatin1StringView base,
                         void (AppSettings::*changed)()) {
    // Compared before the assignment below, which would make the two equal. The write comes before
    // the signal, so a slot that reads the store finds the new value.
    const bool isChange = !(field == value);
    field = value;
    if (storage != Storage::none)
        Stored<T>::write(*m_defaults, storedKey(storage, base), value);
    if (isChange)
        Q_EMIT std::invoke(changed, this);
    if (storage == Storage::none)
        return;
    // A failed write does not roll the field back; it shows only here. Comparing with the last
    // error means a failure that repeats with the same text notifies once.
    QString error = m_defaults->writeError();
    if (error != m_writeError) {
        m_writeError = std::move(error);
        Q_EMIT writeErrorChanged();
    }
}

// The defaults must not be null: they are dereferenced at once. Loading assigns the members
// directly, so construction emits no change signals.
AppSettings::AppSettings(QString administrationId, std::shared_ptr<Defaults> defaults,
                         QObject* parent)
    : QObject(parent)
    , m_administrationId(std::move(administrationId))
    , m_defaults(std::move(defaults)) {
    const QString machineIdKey =
        SettingsKeys::scopedKey(SettingsKeys::machineId, m_administrationId);
    if (const auto id = m_defaults->string(machineIdKey)) {
        m_machineId = *id;
    } else {
        // The one write of construction: every administration keeps a lasting machine id.
        m_machineId = newUuidString();
        m_defaults->setString(machineIdKey, m_machineId);
    }

    // A local-only administration never has a studio folder, whatever is stored.
    const bool readsStudio = !AdministrationRegistry::isLocalOnly(m_administrationId, *m_defaults);
// The row for idleMinutes becomes load(m_idleMinutes, Storage::global, "idle.minutes", ...) with a
// lambda returning 10.
#define VOK_LOAD_SETTING(Type, name, Name, key, fallback, storage)                                 \
    load(m_##name, Storage::storage, QLatin1StringView(key), readsStudio, [&] { return fallback; });
    VOK_SETTINGS(VOK_LOAD_SETTING)
#undef VOK_LOAD_SETTING
    m_writeError = m_defaults->writeError();
}

// change() is a template defined only in this file, so the setters that instantiate it have to be
// defined here too.
#define VOK_DEFINE_SETTER(Type, name, Name, key, fallback, storage)                                \
    void AppSettings::set##Name(Argument<Type> value) {                                            \
        change(m_##name, value, Storage::storage, QLatin1StringView(key),                          \
               &AppSettings::name##Changed);                                                       \
    }
VOK_SETTINGS(VOK_DEFINE_SETTER)
#undef VOK_DEFINE_SETTER

IdleRule AppSettings::idleRule() const {
    // Minutes become seconds: 10 gives 600.0. Whether idle detection is enabled is not part of the
    // rule.
    IdleRule rule;
    rule.awayAfter = static_cast<double>(m_idleMinutes) * 60.0;
    rule.pauses = m_idlePauses;
    // Zero or a negative number leaves stopAfter as IdleRule initializes it.
    if (m_idleStopMinutes >= 1)
        rule.stopAfter = static_cast<double>(m_idleStopMinutes) * 60.0;
    return rule;
}

std::optional<QString> AppSettings::sharedFolder() const {
    return sharedFolder(m_sharedFolderPath);
}

// "  /Studio " gives "/Studio". The stored path itself keeps its blanks.
std::optional<QString> AppSettings::sharedFolder(const QString& path) {
    const QString trimmed = trimmedBlanks(path);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QStringList AppSettings::suggestedMachineNames() {
    return suggestedMachineNames(
        {HostInfo::localizedName(), HostInfo::fullUserName(), HostInfo::userName()});
}

// Trimming comes before the comparison, which respects case: "iMac ", "", "iMac", "imac" gives
// "iMac", "imac". The list is empty when every candidate is blank.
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
