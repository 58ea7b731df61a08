#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

namespace vok {

// Where updates come from: the domain name that the messages name, the manifest's address
// and the hosts a manifest or package may be served from.
struct UpdateServer {
    QString domain;
    QUrl manifestURL;
    // Lower-case host names.
    QSet<QString> allowedHosts;

    // https://www.<domain>/apps/vok/update/latest.json, served from <domain> or www.<domain>.
    static UpdateServer forDomain(const QString& domain);
    // The build setting (VOK_UPDATE_DOMAIN).
    static const UpdateServer& maker();

    // Whether the address is https on one of the allowed hosts.
    bool isAllowed(const QUrl& url) const;
};

} // namespace vok
