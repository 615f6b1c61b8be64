/*
 * Builds the requests that carry the session token to the service. makeJson() starts from make(),
 * so a rule set there on redirects, caching or time-outs holds for JSON requests too.
 */
#include "service/ServiceRequest.h"

namespace corvantis::ServiceRequest {

QNetworkRequest make(const QUrl& url, const QString& token, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Answers come from the network, not from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(timeoutMs);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

QNetworkRequest makeJson(const QUrl& url, const QString& token, int timeoutMs)
{
    QNetworkRequest request = make(url, token, timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return request;
}

} // namespace corvantis::ServiceRequest
