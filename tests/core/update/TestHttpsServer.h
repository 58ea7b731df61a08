#pragma once

#include "update/UpdateSession.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>

namespace vok::test {

// A self-signed certificate for 127.0.0.1, 127.0.0.2 and localhost, made once per run.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    static const TestCertificate& shared();
};

// A new Ed25519 private key in PEM form.
QByteArray newEd25519PrivateKey();

// A tiny HTTPS server on a loopback address that answers GET requests from a route table.
// It runs on the thread's event loop, so it answers while the code under test waits.
class TestHttpsServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Accept the request and never answer.
        bool hang = false;
    };

    explicit TestHttpsServer(const QString& address = QStringLiteral("127.0.0.1"));

    void route(const QString& path, Response response) { m_routes.insert(path, response); }
    // Answers with a redirect to the address.
    void redirect(const QString& path, const QUrl& to, int status = 302);
    QUrl url(const QString& path) const;
    int hits(const QString& path) const { return m_hits.value(path); }
    int totalHits() const;
    // The header block of the last request.
    QByteArray lastRequest() const { return m_lastRequest; }

    // A session that trusts only the test certificate, with short limits.
    static UpdateSession session();

private:
    void serve(QSslSocket* socket);

    QSslServer m_server;
    QString m_address;
    QHash<QString, Response> m_routes;
    QHash<QString, int> m_hits;
    QByteArray m_lastRequest;
};

} // namespace vok::test

#include "update/UpdateChecker.h"
#include "update/UpdateInstaller.h"

#include <ostream>

namespace vok {

inline void PrintTo(const UpdateChecker::CheckError& error, std::ostream* out) {
    *out << error.description().toStdString();
}

inline void PrintTo(const UpdateInstaller::InstallError& error, std::ostream* out) {
    *out << error.description().toStdString();
}

} // namespace vok
