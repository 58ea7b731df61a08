/*
 * Builds the store keys that keep administrations apart, and lists one administration's keys from
 * the same table AppSettings loads, so a new scoped or studio row is picked up without a change
 * here.
 */
#include "SettingsKeys.h"

#include "model/Administration.h"

namespace vok {

QString SettingsKeys::scopedKey(const QString& base, const QString& administrationId) {
    if (administrationId == Administration::defaultId)
        return base;
    return QStringLiteral("admin.") + administrationId + u'.' + base;
}

QStringList SettingsKeys::scopedKeys(const QString& administrationId) {
    QStringList keys;
    // clang-format off
#define VOK_SCOPED_KEY(Type, name, Name, key, fallback, storage) VOK_SCOPED_KEY_##storage(key)
#define VOK_SCOPED_KEY_global(key)
#define VOK_SCOPED_KEY_scoped(key) keys.append(scopedKey(QLatin1StringView(key), administrationId));
// The studio rule limits reading only; the value still sits under a scoped key.
#define VOK_SCOPED_KEY_studio VOK_SCOPED_KEY_scoped
#define VOK_SCOPED_KEY_none(key)
    // clang-format on
    VOK_SETTINGS(VOK_SCOPED_KEY)
#undef VOK_SCOPED_KEY
#undef VOK_SCOPED_KEY_global
#undef VOK_SCOPED_KEY_scoped
#undef VOK_SCOPED_KEY_studio
#undef VOK_SCOPED_KEY_none
    keys.append(scopedKey(machineId, administrationId));
    return keys;
}

} // namespace vok
