/*
 * Keeps the list of administrations, the id of the current one and the set-up mark in a Defaults
 * store. It holds no state of its own: each question about administrations reads the list again
 * through administrations(), so an edited list counts once saveAdministrations() has stored it.
 * Settings that belong to one administration lie under keys made from its id and are handled apart
 * from the list.
 */
#include "AdministrationRegistry.h"

#include "SettingsKeys.h"
#include "support/JsonWriter.h"
#include "support/TextFolding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vok {
namespace {

// Stored values are found by these names; under a changed name the earlier ones would no longer be
// read.
const QString kSetupCompleted = QStringLiteral("setup.completed");
const QString kAdminList = QStringLiteral("admin.list");
const QString kAdminCurrent = QStringLiteral("admin.current");

// Trimmed of white space and line breaks, trailing slashes dropped (a lone "/" stays): the
// form two folders are compared in. Case stays: Linux file names are case-sensitive.
QString normalizedFolder(const QString& folder) {
    QString text = trimmed(folder);
    // "/studio//" becomes "/studio", while "//" stops at "/" because of the size test.
    while (text.size() > 1 && text.endsWith(u'/'))
        text.chop(1);
    return text;
}

Administration builtInAdministration() {
    return Administration{Administration::defaultId.toString(), QStringLiteral("Local"),
                          Administration::Numbering::open(), false};
}

} // namespace

QList<Administration> AdministrationRegistry::administrations(const Defaults& defaults) {
    QList<Administration> list;
    if (const auto data = defaults.data(kAdminList)) {
        // Data that does not parse gives an empty array, which ends at the built-in administration
        // below.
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
    // The result has at least one entry; currentAdministration() relies on that when it takes the
    // first.
    if (list.isEmpty())
        return {builtInAdministration()};
    for (Administration& administration : list) {
        if (!administration.isDefault())
            continue;
        // Applied to the list being returned, whatever was stored. The store changes only when a
        // caller saves that list.
        administration.keepsLocal = true;
        if (administration.name == u"My hours")
            administration.name = QStringLiteral("Local");
    }
    return list;
}

void AdministrationRegistry::saveAdministrations(const QList<Administration>& list,
                                                 Defaults& defaults) {
    JsonValue array = JsonValue::array();
    QByteArray bytes;
    try {
        for (const Administration& administration : list)
            array.append(administration.toJson());
        // The format is fixed, so an unchanged list gives the same bytes and the comparison below
        // can recognise it.
        bytes =
            toJson(array, JsonFormat{.pretty = false, .sortedKeys = false, .escapeSlashes = true});
    } catch (const std::exception&) {
        return; // a list that cannot be encoded is not saved
    }
    // Every start-up and switch saves the list: the same list again is not written, since a
    // write waits for the disk.
    if (defaults.data(kAdminList) == bytes)
        return;
    defaults.setData(kAdminList, bytes);
}

// Falls back to the first administration when no id is stored or the stored one is not in the
// list. The stored id is left as it is.
Administration AdministrationRegistry::currentAdministration(const Defaults& defaults) {
    const QList<Administration> list = administrations(defaults);
    if (const auto id = defaults.string(kAdminCurrent)) {
        for (const Administration& administration : list) {
            if (administration.id == *id)
                return administration;
        }
    }
    return list.first();
}

// The id is not checked against the list; an unknown one makes currentAdministration() fall back
// to the first.
void AdministrationRegistry::setCurrentAdministration(const QString& id, Defaults& defaults) {
    defaults.setString(kAdminCurrent, id);
}

// The default administration is local without a look at the list. An id that is not in the list
// counts as not local.
bool AdministrationRegistry::isLocalOnly(const QString& administrationId,
                                         const Defaults& defaults) {
    if (administrationId == Administration::defaultId)
        return true;
    for (const Administration& administration : administrations(defaults)) {
        if (administration.id == administrationId)
            return administration.keepsLocal;
    }
    return false;
}

bool AdministrationRegistry::hasCompletedSetup(const Defaults& defaults) {
    return defaults.boolean(kSetupCompleted).value_or(false);
}

void AdministrationRegistry::completeSetup(Defaults& defaults) {
    defaults.setBool(kSetupCompleted, true);
}

void AdministrationRegistry::forgetSettings(const QString& administrationId, Defaults& defaults) {
    // The default administration keeps its settings. For others the scoped keys go, while the
    // entry in the list and the current id stay.
    if (administrationId == Administration::defaultId)
        return;
    for (const QString& key : SettingsKeys::scopedKeys(administrationId))
        defaults.remove(key);
}

// Gives the first administration in list order that uses the folder. The excluded id lets a caller
// leave out the administration it is asking for, which would otherwise match its own folder.
std::optional<Administration>
AdministrationRegistry::administrationUsing(const QString& folder, const QString& excluding,
                                            const Defaults& defaults) {
    const QString wanted = normalizedFolder(folder);
    // An administration without a stored path reads as an empty text below, so an empty question
    // would match it.
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Administration& administration : administrations(defaults)) {
        if (administration.id == excluding || administration.isDefault() ||
            administration.keepsLocal)
            continue;
        const QString stored =
            defaults
                .string(SettingsKeys::scopedKey(SettingsKeys::sharedFolderPath, administration.id))
                .value_or(QString());
        // A stored "/studio/" matches "/studio", but "/Studio" does not.
        if (normalizedFolder(stored) == wanted)
            return administration;
    }
    return std::nullopt;
}

} // namespace vok
