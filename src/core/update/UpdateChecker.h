#pragma once

#include "support/Error.h"
#include "update/UpdateManifest.h"
#include "update/UpdateServer.h"
#include "update/UpdateSession.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

namespace vok {

// Asks the update server whether a version newer than the running one has been published.
// Keeps no state between checks.
class UpdateChecker {
public:
    // A newer version: the manifest as read and its package address, already found to be
    // https on an allowed host.
    struct Available {
        UpdateManifest manifest;
        QUrl package;
        bool operator==(const Available&) const = default;
    };

    class CheckError : public Error {
    public:
        enum class Kind { unreachable, packageElsewhere, unreadable };

        // The server was out of reach or answered with a failing status.
        static CheckError unreachable(const QString& detail,
                                      const UpdateServer& server = UpdateServer::maker());
        // An address points at a host that is not the update server's.
        static CheckError packageElsewhere(const QString& host);
        // The answer was not a usable manifest.
        static CheckError unreadable(const UpdateServer& server = UpdateServer::maker());

        Kind kind() const { return m_kind; }
        // The detail of unreachable, the host of packageElsewhere.
        const QString& text() const { return m_text; }
        bool operator==(const CheckError& other) const {
            return m_kind == other.m_kind && m_text == other.m_text;
        }

    private:
        CheckError(Kind kind, QString text, QString description);
        Kind m_kind;
        QString m_text;
    };

    // A 15 s wait for data, 20 s for the whole transfer, the system's certificates.
    static UpdateSession defaultSession();
    // The maker's manifest address and allowed hosts.
    static QUrl manifestURL();
    static QSet<QString> allowedHosts();

    explicit UpdateChecker(std::optional<UpdateSession> session = std::nullopt,
                           UpdateServer server = UpdateServer::maker());

    // The newer version the server offers, or nothing when it offers none (a 404 included).
    // Throws CheckError. Blocks while it waits for the network: run it off the main thread.
    std::optional<Available> check(const QString& currentVersion) const;

    // The manifest is read up to this size.
    static constexpr qint64 maxManifestBytes = 1024 * 1024;

private:
    UpdateSession m_session;
    UpdateServer m_server;
};

} // namespace vok
