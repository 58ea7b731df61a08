#pragma once

#include <QString>

namespace vok {

// The maker's domain name: the one setting that the update check, the installer's allowed
// hosts and every text naming the update server take their host from.
inline QString updateServerDomain() {
    return QStringLiteral("tamwick.nl");
}

// The host that serves the update manifest: the domain with the label www in front.
inline QString updateServerHost() {
    return QStringLiteral("www.") + updateServerDomain();
}

} // namespace vok
