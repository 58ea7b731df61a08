#pragma once

// What the application's tests share: the studio's projects. One definition each, so that
// tests compiled in one batch never meet two of them.

#include "model/Project.h"

namespace vok::testing {

// Two clients' projects and one without a client.
inline const Project kFacade{.serial = QStringLiteral("P26014"),
                             .name = QStringLiteral("Facade"),
                             .clientName = QStringLiteral("Harbour Lofts")};
inline const Project kLibrary{.serial = QStringLiteral("P26021"),
                              .name = QStringLiteral("Reading room"),
                              .clientName = QStringLiteral("City Library")};
inline const Project kKiosk{.serial = QStringLiteral("P26030"), .name = QStringLiteral("Kiosk")};

} // namespace vok::testing
