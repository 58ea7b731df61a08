/*
 * Provides a loopback HTTPS server and the throwaway keys the update tests need. One self-signed
 * certificate is shared by the server, which presents it, and by the session, which accepts it as
 * its only authority, so the TLS handshake between them succeeds without touching the system's
 * certificates. An accepted connection goes to serve, which collects the request header, counts
 * the hit, looks up the route and writes one answer before closing. Routes have to be set before
 * the request arrives, and the event loop of the server's thread must run for an answer to go out.
 */
#include "TestHttpsServer.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace vok::test {

namespace {

QByteArray pemOfKey(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes are copied into the QByteArray
    // before the BIO is freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

TestCertificate makeCertificate() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    if (!key || !cert)
        throw std::runtime_error("no test key");
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting an hour in the past tolerates small clock differences; the end is 86400 seconds,
    // one day, from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate its own root.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // The authority flag lets the certificate serve as the session's root. Clients match the host
    // against the alternative names, so both loopback addresses must be listed for the tests with
    // a second server. The key identifier is hashed from the public key, which therefore has to be
    // set already.
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_subject_key_identifier, "hash"},
        {NID_subject_alt_name, "IP:127.0.0.1,IP:127.0.0.2,DNS:localhost"},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert.get(), extension, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers the fields and extensions set above.
    X509_sign(cert.get(), key.get(), EVP_sha256());

    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), cert.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return TestCertificate{QSslCertificate(QByteArray(data, size)),
                           QSslKey(pemOfKey(key.get()), QSsl::Ec)};
}

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

const TestCertificate& TestCertificate::shared() {
    // Server and session must see the same certificate, so it is built on first use and then kept.
    static const TestCertificate certificate = makeCertificate();
    return certificate;
}

QByteArray newEd25519PrivateKey() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    return pemOfKey(key.get());
}

TestHttpsServer::TestHttpsServer(const QString& address)
    : m_address(address) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(TestCertificate::shared().certificate);
    tls.setPrivateKey(TestCertificate::shared().key);
    // The server asks its clients for no certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (m_server.hasPendingConnections())
            serve(static_cast<QSslSocket*>(m_server.nextPendingConnection()));
    });
    // No port is given, so the system picks a free one, which url() reads back.
    if (!m_server.listen(QHostAddress(address)))
        throw std::runtime_error("the test server cannot listen");
}

void TestHttpsServer::redirect(const QString& path, const QUrl& to, int status) {
    route(path, Response{status, {}, {{"Location", to.toEncoded()}}, false});
}

QUrl TestHttpsServer::url(const QString& path) const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_address);
    url.setPort(m_server.serverPort());
    url.setPath(path);
    return url;
}

int TestHttpsServer::totalHits() const {
    // Requests for paths without a route count too, so zero means that no request arrived at all.
    int total = 0;
    for (int hits : m_hits)
        total += hits;
    return total;
}

UpdateSession TestHttpsServer::session() {
    UpdateSession session;
    session.requestTimeout = std::chrono::seconds(5);
    session.resourceTimeout = std::chrono::seconds(10);
    session.tls = QSslConfiguration::defaultConfiguration();
    session.tls.setCaCertificates({TestCertificate::shared().certificate});
    return session;
}

void TestHttpsServer::serve(QSslSocket* socket) {
    socket->setParent(this);
    // The handler is copied into the connection below and also called directly, so both copies
    // must share one buffer.
    auto buffer = std::make_shared<QByteArray>();
    auto onData = [this, socket, buffer] {
        buffer->append(socket->readAll());
        // A request may arrive in pieces; nothing is answered until the blank line that ends its
        // header.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_lastRequest = buffer->left(end);
        const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const QString path = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
        buffer->clear();
        // Counted before the route is looked at, so a request that is left hanging is still a hit.
        ++m_hits[path];
        // A path without a route gives 404 with the nine-byte body "Not found", and several tests
        // rely on that.
        const Response response = m_routes.value(path, Response{404, "Not found", {}, false});
        if (response.hang)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reason(response.status) +
                          "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                          "\r\nConnection: close\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        socket->write(head + "\r\n" + response.body);
        // The socket closes only after the pending bytes are written.
        socket->disconnectFromHost();
    };
    QObject::connect(socket, &QSslSocket::readyRead, this, onData);
    // Data that came in before the connection above was made may raise no further signal, so it is
    // handled here.
    if (socket->bytesAvailable() > 0)
        onData();
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace vok::test
