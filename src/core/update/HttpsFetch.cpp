#include "update/HttpsFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace vok {

namespace {

QString fetchSentence(QString text) {
    text = text.trimmed();
    if (text.isEmpty())
        return QStringLiteral("The connection failed.");
    if (!text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text += u'.';
    return text;
}

} // namespace

FetchResult fetch(const UpdateSession& session, const QUrl& url, QIODevice& sink, qint64 maxBytes) {
    // A manager of our own: no cache, and cookies neither sent nor stored (below).
    QNetworkAccessManager manager;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(static_cast<int>(session.requestTimeout.count()));
    request.setSslConfiguration(session.tls);

    FetchResult result;
    bool timedOut = false;
    std::optional<QString> writeFailure;
    qint64 received = 0;

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    auto consume = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        received += chunk.size();
        if (received > maxBytes) {
            result.tooLarge = true;
            reply->abort();
            return;
        }
        if (!writeFailure && sink.write(chunk) != chunk.size()) {
            writeFailure = fetchSentence(sink.errorString());
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, consume);
    // Qt moves the reply's address to a redirect it refuses; remember the followed ones.
    result.finalUrl = url;
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [&](const QUrl& to) { result.finalUrl = result.finalUrl.resolved(to); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(session.resourceTimeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    limit.stop();
    if (!timedOut && !result.tooLarge && !writeFailure)
        consume();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    const bool answered = status.isValid();
    const bool complete = error == QNetworkReply::NoError;
    if (writeFailure) {
        result.failure = writeFailure;
    } else if (result.tooLarge) {
        // The caller says what is too large; the status still tells what the answer was.
        if (answered)
            result.status = status.toInt();
    } else if (timedOut || error == QNetworkReply::TimeoutError ||
               error == QNetworkReply::OperationCanceledError) {
        // We abort only on our limits; Qt aborts on its transfer time-out.
        result.failure = QStringLiteral("The request timed out.");
    } else if (answered && (complete || status.toInt() < 200 || status.toInt() > 299)) {
        // An error status, or a redirect that was not followed, is still an answer.
        result.status = status.toInt();
    } else if (!complete) {
        // No answer, or a successful answer cut short.
        result.failure = fetchSentence(reply->errorString());
    } else {
        result.status = 0;
    }
    return result;
}

} // namespace vok
