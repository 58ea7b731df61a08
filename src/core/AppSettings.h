#pragma once

#include "SettingsKeys.h"
#include "model/IdleRule.h"
#include "platform/Defaults.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <type_traits>

// clang-format off
#define VOK_SETTING_PROPERTY(Type, name, Name, key, fallback, storage) \
    Q_PROPERTY(Type name READ name WRITE set##Name NOTIFY name##Changed)
#define VOK_SETTING_ACCESSORS(Type, name, Name, key, fallback, storage) \
    Type name() const { return m_##name; } \
    void set##Name(Argument<Type> value);
#define VOK_SETTING_SIGNAL(Type, name, Name, key, fallback, storage) void name##Changed();
#define VOK_SETTING_MEMBER(Type, name, Name, key, fallback, storage) Type m_##name{};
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
    // The same rule over a path not stored yet.
    static std::optional<QString> sharedFolder(const QString& path);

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
