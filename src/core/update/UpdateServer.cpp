/*
 * Derives the manifest address and the allowed hosts from one domain name, and checks addresses
 * against them.
 */
#include "update/UpdateServer.h"

#include "update/UpdateBuildSettings.h"

namespace vok {

UpdateServer UpdateServer::forDomain(const QString& domain) {
    const QString name = domain.toLower();
    const QString www = QStringLiteral("www.") + name;
    UpdateServer server;
    server.domain = domain;
    server.manifestURL.setScheme(QStringLiteral("https"));
    server.manifestURL.setHost(www);
    server.manifestURL.setPath(QStringLiteral("/apps/vok/update/latest.json"));
    // The set lookup is exact, so the names stored here are lower-cased just as isAllowed
    // lower-cases the host it looks up.
    server.allowedHosts = {name, www};
    return server;
}

const UpdateServer& UpdateServer::maker() {
    // Built on the first call and shared from then on.
    static const UpdateServer server = forDomain(QStringLiteral(VOK_UPDATE_DOMAIN_SETTING));
    return server;
}

bool UpdateServer::isAllowed(const QUrl& url) const {
    return url.scheme().toLower() == u"https" && !url.host().isEmpty() &&
           allowedHosts.contains(url.host().toLower());
}

} // namespace vok
