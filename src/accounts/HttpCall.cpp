/*
 * Sends one request and turns the finished reply into a plain HttpResult, with a wording for
 * failures that holds no address. The size limit is enforced while the body arrives, and the
 * finished handler then decides whether the outcome counts as an answer. The reply deletes itself
 * after finishing, whether or not the caller still exists.
 */
#include "accounts/HttpCall.h"

#include <QPointer>
#include <memory>

namespace corvantis::HttpCall {

QNetworkReply* send(QNetworkAccessManager& network, const QByteArray& verb, const QNetworkRequest& request,
                    const QByteArray& body, QObject* context, std::function<void(const HttpResult&)> done,
                    qint64 maxBytes)
{
    // POST, PATCH and PUT pass their body even when it is empty; other verbs with an empty body
    // are sent without one.
    QNetworkReply* reply = body.isEmpty() && verb != "POST" && verb != "PATCH" && verb != "PUT"
        ? network.sendCustomRequest(request, verb)
        : network.sendCustomRequest(request, verb, body);
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes, tooLarge](qint64 received, qint64) {
        // The flag is set before abort(), because abort() can emit finished at once and that
        // handler reads it.
        if (received > maxBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QPointer<QObject> guard(context);
    // The reply itself is the connection's context, not the caller's object, so deleteLater runs
    // even when the caller is gone.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        if (!guard)
            return;
        HttpResult r;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        r.error = reply->error();
        // A status alone is not enough: the headers may have arrived before the transfer was
        // aborted. An error status such as 404 does count as answered, although Qt sets an error
        // for it too.
        r.answered = status.isValid() && !*tooLarge && r.error != QNetworkReply::OperationCanceledError;
        if (r.answered) {
            r.status = status.toInt();
            r.body = reply->readAll();
        }
        done(r);
    });
    return reply;
}

QString describe(const HttpResult& r)
{
    if (r.answered)
        return QStringLiteral("status %1").arg(r.status);
    switch (r.error) {
    case QNetworkReply::NoError: return QStringLiteral("no answer");
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection closed");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return QStringLiteral("timed out or cancelled");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("secure connection failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("network unavailable");
    default: return QStringLiteral("network error %1").arg(static_cast<int>(r.error));
    }
}

} // namespace corvantis::HttpCall
