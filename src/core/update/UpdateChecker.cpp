/*
 * Finds out whether a newer version is on offer by fetching one manifest into memory and putting
 * the answer through tests in a fixed order: transport, final host, scheme, status, size, JSON,
 * version, package address. A test that fails ends the check with a CheckError, while a 404 or a
 * version that is not newer ends it with nothing. The session and server are set at construction
 * and check() only reads them, so one check leaves nothing behind for the next.
 */
#include "update/UpdateChecker.h"

#include "support/JsonRead.h"
#include "update/HttpsFetch.h"
#include "update/Version.h"

#include <QBuffer>

namespace vok {

// The base class gets the sentence to show and m_text only the raw part. Equality compares kind
// and m_text, so the wording of the sentence does not count.
UpdateChecker::CheckError::CheckError(Kind kind, QString text, QString description)
    : Error(std::move(description))
    , m_kind(kind)
    , m_text(std::move(text)) {}

UpdateChecker::CheckError UpdateChecker::CheckError::unreachable(const QString& detail,
                                                                 const UpdateServer& server) {
    return CheckError(Kind::unreachable, detail,
                      QStringLiteral("Could not reach ") + server.domain + QStringLiteral(". ") +
                          detail);
}

UpdateChecker::CheckError UpdateChecker::CheckError::packageElsewhere(const QString& host) {
    return CheckError(Kind::packageElsewhere, host,
                      QStringLiteral("The published download points at ") + host +
                          QStringLiteral(", which is not where Vok updates live."));
}

UpdateChecker::CheckError UpdateChecker::CheckError::unreadable(const UpdateServer& server) {
    return CheckError(Kind::unreadable, QString(),
                      server.domain +
                          QStringLiteral(" answered, but not with something Vok understands."));
}

UpdateSession UpdateChecker::defaultSession() {
    return UpdateSession{};
}

QUrl UpdateChecker::manifestURL() {
    return UpdateServer::maker().manifestURL;
}

QSet<QString> UpdateChecker::allowedHosts() {
    return UpdateServer::maker().allowedHosts;
}

UpdateChecker::UpdateChecker(std::optional<UpdateSession> session, UpdateServer server)
    : m_session(session ? std::move(*session) : defaultSession())
    , m_server(std::move(server)) {}

std::optional<UpdateChecker::Available> UpdateChecker::check(const QString& currentVersion) const {
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    const FetchResult answer = fetch(m_session, m_server.manifestURL, buffer, maxManifestBytes);
    if (answer.failure)
        throw CheckError::unreachable(*answer.failure, m_server);

    // Wherever redirects led, the answer must come from the update server over https.
    const QString finalHost = answer.finalUrl.host().toLower();
    if (!finalHost.isEmpty() && !m_server.allowedHosts.contains(finalHost))
        throw CheckError::packageElsewhere(finalHost);
    // This looks at the address after redirects, so a hop from https down to http is refused even
    // when the host is allowed.
    if (!answer.status || *answer.status == 0 || answer.finalUrl.scheme().toLower() != u"https")
        throw CheckError::unreadable(m_server);

    const int status = *answer.status;
    // Because the host test ran first, only a 404 that passed it can mean that nothing is
    // published.
    if (status == 404)
        return std::nullopt;
    if (status < 200 || status > 299)
        throw CheckError::unreachable(QStringLiteral("It answered ") + QString::number(status) +
                                          QStringLiteral("."),
                                      m_server);
    // Only a manifest has to fit the cap; a long error page is judged by its status above.
    if (answer.tooLarge)
        throw CheckError::unreadable(m_server);

    UpdateManifest manifest;
    try {
        manifest = UpdateManifest::fromJson(body);
    } catch (const DecodingError&) {
        throw CheckError::unreadable(m_server);
    }
    // An app that is up to date returns here, before the package address is looked at.
    if (!Version::isNewer(manifest.version, currentVersion))
        return std::nullopt;

    // Strict mode makes QUrl report a malformed address as invalid where the default mode would
    // try to repair it.
    const QUrl package(manifest.url, QUrl::StrictMode);
    if (!package.isValid() || package.host().isEmpty() || package.scheme().isEmpty() ||
        package.scheme().toLower() != u"https")
        throw CheckError::unreadable(m_server);
    const QString host = package.host().toLower();
    if (!m_server.allowedHosts.contains(host))
        throw CheckError::packageElsewhere(host);
    return Available{manifest, package};
}

} // namespace vok
