/*
 * Checks how the update checker turns a server's answer into an update, no update or an error. The
 * fixture runs a loopback HTTPS server, and a test publishes a manifest or route on it, runs a
 * check against it and compares the result. Errors are compared by value or by kind and
 * description, so the wording shown to the user is part of what is tested. The last test looks at
 * the rules for server addresses without any network traffic.
 */
#include "update/UpdateChecker.h"
#include "TestHttpsServer.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <gmock/gmock.h>
#include <memory>

using namespace vok;
using namespace vok::test;
using CheckKind = UpdateChecker::CheckError::Kind;

namespace {

// The same path that UpdateServer::forDomain puts into its manifest address.
const QString kManifestPath = QStringLiteral("/apps/vok/update/latest.json");

class UpdateCheckerTest : public testing::Test {
protected:
    UpdateServer loopbackServer() const {
        // The maker's host stands in as a second allowed host that is never contacted.
        return UpdateServer{QStringLiteral("127.0.0.1"),
                            server.url(kManifestPath),
                            {QStringLiteral("127.0.0.1"), QStringLiteral("tamwick.nl")}};
    }

    // Each call builds a new checker, so tests that need state carried over between checks must
    // keep one themselves.
    UpdateChecker checker() const {
        return UpdateChecker(TestHttpsServer::session(), loopbackServer());
    }

    // Replaces the earlier answer for the manifest path, so a loop can publish one case after
    // another.
    void publish(const QByteArray& json, int status = 200) {
        server.route(kManifestPath, {status, json, {}, false});
    }

    // The three values go in unescaped, so they must hold no quotes or backslashes. Passing them
    // to arg together replaces the markers in one pass, so a percent sign inside a value is left
    // alone.
    QByteArray manifest(const QString& version, const QString& url,
                        const QString& publishedAt = QStringLiteral("2024-03-05T10:00:00Z")) {
        return QStringLiteral(R"({"version":"%1","url":"%2","publishedAt":"%3"})")
            .arg(version, url, publishedAt)
            .toUtf8();
    }

    // The check's error, or a failure when it returned.
    UpdateChecker::CheckError failure(const QString& currentVersion = QStringLiteral("1.0")) {
        try {
            checker().check(currentVersion);
        } catch (const UpdateChecker::CheckError& error) {
            return error;
        }
        ADD_FAILURE() << "the check did not fail";
        // Only satisfies the return type; the test has already been marked as failed.
        return UpdateChecker::CheckError::unreadable();
    }

    // Made anew for each test, so hit counts start at zero.
    TestHttpsServer server;
};

// No route is set, so the server answers 404, which the checker reads as nothing published rather
// than as an error.
TEST_F(UpdateCheckerTest, NothingIsPublishedWhenTheManifestIsMissing) {
    EXPECT_EQ(checker().check(QStringLiteral("1.0")), std::nullopt);
    EXPECT_EQ(server.hits(kManifestPath), 1);
}

TEST_F(UpdateCheckerTest, ANewerVersionComesWithItsPackageAddress) {
    const QString package = server.url(QStringLiteral("/Vok-2.0.tar.xz")).toString();
    // In the raw string, \n is a JSON escape, so the notes are two lines and their leading dashes
    // are dropped. The unknown key "x" must not disturb the reading.
    publish(R"({"version":"2.0","url":")" + package.toUtf8() +
            R"(","publishedAt":"2024-03-05T10:00:00Z","notes":"- Faster\n- Safer","x":1})");
    const auto available = checker().check(QStringLiteral("1.9.9"));
    ASSERT_TRUE(available);
    EXPECT_EQ(available->package, QUrl(package));
    EXPECT_EQ(available->manifest.version, "2.0");
    // Seconds since 1970: 1709596800 for the start of 5 March 2024 plus 36000 for ten hours.
    EXPECT_EQ(available->manifest.publishedAt, 1709632800.0);
    EXPECT_EQ(available->manifest.noteItems(), QStringList({"Faster", "Safer"}));
    EXPECT_EQ(available->manifest.publishedBy, std::nullopt);
}

TEST_F(UpdateCheckerTest, AnEqualOrOlderVersionIsNoUpdateWhateverItsAddress) {
    // Missing parts count as zero, so 1.2.0 equals 1.2. The address is unusable on purpose: it may
    // only be judged once the version is known to be newer, or these cases would end in an error.
    for (const char* version : {"1.2", "1.2.0", "1.1.9"}) {
        publish(manifest(QString::fromLatin1(version), QStringLiteral("not an address")));
        EXPECT_EQ(checker().check(QStringLiteral("1.2")), std::nullopt) << version;
    }
}

TEST_F(UpdateCheckerTest, PackageHostsAreComparedInLowerCase) {
    // Nothing is fetched from this host, because a check returns the package address without
    // downloading it.
    publish(manifest(QStringLiteral("2.0"), QStringLiteral("https://TAMWICK.NL/Vok.tar.xz")));
    const auto available = checker().check(QStringLiteral("1.0"));
    ASSERT_TRUE(available);
    EXPECT_EQ(available->package.host(), "tamwick.nl");
}

TEST_F(UpdateCheckerTest, FailingStatusesMeanTheServerWasNotReached) {
    // The last value is 301. It is sent without a Location header, so there is nowhere to go and
    // it counts as a failing status.
    for (int status : {500, 403, 204 + 97}) {
        publish("{}", status);
        const auto error = failure();
        EXPECT_EQ(error, UpdateChecker::CheckError::unreachable(
                             QStringLiteral("It answered %1.").arg(status), loopbackServer()));
        EXPECT_EQ(error.description(),
                  QStringLiteral("Could not reach 127.0.0.1. It answered %1.").arg(status));
    }
}

TEST_F(UpdateCheckerTest, ALongErrorPageStillCountsByItsStatus) {
    // One byte over the limit. The status has to be judged before the size, or a 404 with a long
    // page would be an error instead of no update.
    const QByteArray page(UpdateChecker::maxManifestBytes + 1, 'x');
    publish(page, 404);
    EXPECT_EQ(checker().check(QStringLiteral("1.0")), std::nullopt);
    publish(page, 500);
    EXPECT_EQ(failure(), UpdateChecker::CheckError::unreachable(QStringLiteral("It answered 500."),
                                                                loopbackServer()));
}

TEST_F(UpdateCheckerTest, ARedirectToPlainHttpIsNotFollowed) {
    // The error carries the 301 itself, not a failed connection to port 9, which shows that the
    // step down from HTTPS was not tried.
    server.redirect(kManifestPath, QUrl(QStringLiteral("http://127.0.0.1:9/latest.json")), 301);
    EXPECT_EQ(failure(), UpdateChecker::CheckError::unreachable(QStringLiteral("It answered 301."),
                                                                loopbackServer()));
}

TEST_F(UpdateCheckerTest, ARedirectWithinTheServerIsFollowed) {
    server.redirect(kManifestPath, server.url(QStringLiteral("/moved.json")));
    server.route(
        QStringLiteral("/moved.json"),
        {200, manifest(QStringLiteral("2.0"), QStringLiteral("https://127.0.0.1/p")), {}, false});
    EXPECT_TRUE(checker().check(QStringLiteral("1.0")));
}

TEST_F(UpdateCheckerTest, ARedirectToAForeignHostNamesThatHost) {
    TestHttpsServer foreign(QStringLiteral("127.0.0.2"));
    // Whatever the foreign host answers, a 404 included.
    server.redirect(kManifestPath, foreign.url(QStringLiteral("/missing.json")));
    const auto error = failure();
    EXPECT_EQ(error, UpdateChecker::CheckError::packageElsewhere(QStringLiteral("127.0.0.2")));
    EXPECT_EQ(error.description(), QStringLiteral("The published download points at 127.0.0.2, "
                                                  "which is not where Vok updates live."));
    // The redirect is followed, and the host is judged on the answer that comes back.
    EXPECT_EQ(foreign.hits(QStringLiteral("/missing.json")), 1);
}

TEST_F(UpdateCheckerTest, APackageOnAForeignHostNamesThatHost) {
    publish(manifest(QStringLiteral("2.0"),
                     QStringLiteral("https://Downloads.Example.com/Vok.tar.xz")));
    EXPECT_EQ(failure(),
              UpdateChecker::CheckError::packageElsewhere(QStringLiteral("downloads.example.com")));
}

TEST_F(UpdateCheckerTest, AnswersThatAreNoUsableManifestAreUnreadable) {
    const QString https = server.url(QStringLiteral("/p")).toString();
    // In order: no JSON, no version, a date without time, fractional seconds, an address without
    // TLS, a relative address, an address without a host, and a body over the size limit. The
    // versions are newer than the installed 1.0, so a bad address cannot hide behind the rule for
    // old versions.
    const QList<QByteArray> bodies = {
        "<html>not json</html>",
        R"({"url":"https://127.0.0.1/p","publishedAt":"2024-03-05T10:00:00Z"})",
        manifest(QStringLiteral("2.0"), https, QStringLiteral("2024-03-05")),
        manifest(QStringLiteral("2.0"), https, QStringLiteral("2024-03-05T10:00:00.250Z")),
        manifest(QStringLiteral("2.0"), QStringLiteral("http://127.0.0.1/Vok.tar.xz")),
        manifest(QStringLiteral("2.0"), QStringLiteral("Vok.tar.xz")),
        manifest(QStringLiteral("2.0"), QStringLiteral("https:///Vok.tar.xz")),
        // Larger than a manifest may be.
        R"({"version":"2.0","notes":")" + QByteArray(UpdateChecker::maxManifestBytes, 'x') +
            R"("})",
    };
    for (const QByteArray& body : bodies) {
        publish(body);
        const auto error = failure();
        EXPECT_EQ(error.kind(), CheckKind::unreadable) << body.left(120).toStdString();
        EXPECT_EQ(error.description(),
                  QStringLiteral("127.0.0.1 answered, but not with something Vok understands."));
    }
}

TEST_F(UpdateCheckerTest, ServersOutOfReachGiveTheReason) {
    // A port that nobody listens on.
    QTcpServer closed;
    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it should be refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QUrl refused = server.url(kManifestPath);
    refused.setPort(port);
    try {
        UpdateChecker(TestHttpsServer::session(),
                      UpdateServer{QStringLiteral("127.0.0.1"), refused, {"127.0.0.1"}})
            .check(QStringLiteral("1.0"));
        ADD_FAILURE() << "a closed port answered";
    } catch (const UpdateChecker::CheckError& error) {
        EXPECT_EQ(error.kind(), CheckKind::unreachable);
        EXPECT_EQ(error.description(),
                  QStringLiteral("Could not reach 127.0.0.1. ") + error.text());
        EXPECT_TRUE(error.text().contains(QStringLiteral("refused"))) << error.text().toStdString();
    }
}

TEST_F(UpdateCheckerTest, ASilentServerTimesOut) {
    // The last field makes the server take the request and never answer.
    server.route(kManifestPath, {200, {}, {}, true});
    UpdateSession session = TestHttpsServer::session();
    // Much shorter than the session's usual 5 and 10 seconds, to keep the test quick.
    session.requestTimeout = std::chrono::milliseconds(300);
    session.resourceTimeout = std::chrono::milliseconds(500);
    try {
        UpdateChecker(session, loopbackServer()).check(QStringLiteral("1.0"));
        ADD_FAILURE() << "no time-out";
    } catch (const UpdateChecker::CheckError& error) {
        EXPECT_EQ(error, UpdateChecker::CheckError::unreachable(
                             QStringLiteral("The request timed out."), loopbackServer()));
    }
}

TEST_F(UpdateCheckerTest, AServerWithAnUntrustedCertificateIsNotReached) {
    UpdateSession session = TestHttpsServer::session();
    // With no authorities left, the server's self-signed certificate cannot be verified and the
    // handshake fails.
    session.tls.setCaCertificates({});
    try {
        UpdateChecker(session, loopbackServer()).check(QStringLiteral("1.0"));
        ADD_FAILURE() << "an untrusted server was accepted";
    } catch (const UpdateChecker::CheckError& error) {
        EXPECT_EQ(error.kind(), CheckKind::unreachable);
        EXPECT_FALSE(error.text().isEmpty());
    }
    // The handshake fails before any request is sent, so the server counts nothing.
    EXPECT_EQ(server.totalHits(), 0);
}

TEST_F(UpdateCheckerTest, CookiesAreNeitherStoredNorSent) {
    server.route(kManifestPath, {404, {}, {{"Set-Cookie", "id=secret; Path=/"}}, false});
    // One checker is used twice, since a stored cookie could only show up in the second request.
    // That is the one lastRequest returns.
    const UpdateChecker reused = checker();
    reused.check(QStringLiteral("1.0"));
    reused.check(QStringLiteral("1.0"));
    EXPECT_EQ(server.hits(kManifestPath), 2);
    // Header names ignore case, so the request is lowered before searching.
    EXPECT_FALSE(server.lastRequest().toLower().contains("cookie"));
}

TEST_F(UpdateCheckerTest, ChecksFromAWorkerThreadWithoutBlockingTheCaller) {
    publish(manifest(QStringLiteral("2.0"), server.url(QStringLiteral("/p")).toString()));
    std::optional<UpdateChecker::Available> result;
    const UpdateChecker background = checker();
    // The lambda holds references to locals, so the worker has to end before this function does.
    std::unique_ptr<QThread> worker(
        QThread::create([&] { result = background.check(QStringLiteral("1.0")); }));
    QEventLoop loop;
    // Connected before the start, so a quick finish cannot be missed and leave the loop running.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The server answers on this thread's event loop while the worker waits.
    loop.exec();
    // After the wait the worker no longer runs, so result can be read and the thread object
    // destroyed.
    worker->wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->manifest.version, "2.0");
}

TEST(UpdateServer, TheManifestLivesOnTheWwwHostOfTheDomain) {
    // The domain keeps its spelling for messages, while the hosts are lowered for comparing.
    const auto server = UpdateServer::forDomain(QStringLiteral("Example.org"));
    EXPECT_EQ(server.domain, "Example.org");
    EXPECT_EQ(server.manifestURL.toString(), "https://www.example.org/apps/vok/update/latest.json");
    EXPECT_EQ(server.allowedHosts, QSet<QString>({"example.org", "www.example.org"}));
    EXPECT_TRUE(server.isAllowed(QUrl(QStringLiteral("HTTPS://WWW.Example.org/x"))));
    EXPECT_FALSE(server.isAllowed(QUrl(QStringLiteral("http://example.org/x"))));
    // Hosts must match as a whole; an allowed name at the front of a longer one is not enough.
    EXPECT_FALSE(server.isAllowed(QUrl(QStringLiteral("https://example.org.evil.net/x"))));
    EXPECT_EQ(UpdateChecker::manifestURL(), UpdateServer::maker().manifestURL);
    EXPECT_EQ(UpdateChecker::allowedHosts().size(), 2);
}

} // namespace
