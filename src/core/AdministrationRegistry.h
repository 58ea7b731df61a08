#pragma once

#include "model/Administration.h"
#include "platform/Defaults.h"

#include <QList>
#include <QString>

#include <optional>

namespace vok {

// The administrations known on this computer, which one is current and whether first-run
// setup is done: process-wide state kept in the user-defaults store, shared by every
// administration's AppSettings.
class AdministrationRegistry {
public:
    AdministrationRegistry() = delete;

    // The stored administrations; never empty (the built-in one when nothing usable is stored).
    static QList<Administration> administrations(const Defaults& defaults);
    static void saveAdministrations(const QList<Administration>& list, Defaults& defaults);
    static Administration currentAdministration(const Defaults& defaults);
    static void setCurrentAdministration(const QString& id, Defaults& defaults);
    static bool isLocalOnly(const QString& administrationId, const Defaults& defaults);
    static bool hasCompletedSetup(const Defaults& defaults);
    static void completeSetup(Defaults& defaults);
    // Removes a (non-default) administration's scoped keys.
    static void forgetSettings(const QString& administrationId, Defaults& defaults);
    // Another shareable administration whose stored studio folder is the same folder.
    static std::optional<Administration>
    administrationUsing(const QString& folder, const QString& excluding, const Defaults& defaults);
};

} // namespace vok
