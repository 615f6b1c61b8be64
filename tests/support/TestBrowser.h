#pragma once

#include "accounts/Browser.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <optional>

namespace corvantis::test {

// Plays the person's browser: records what the app opens and, when asked, walks the page.
class TestBrowser : public Browser {
public:
    bool open(const QUrl& url) override
    {
        if (refuse)
            return false;
        opened.append(url);
        return true;
    }

    // Follows Google's page and its redirect back to the app's loopback listener, as a
    // browser does; answers the final status.
    int visit(const QUrl& url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        return fetch(request, QByteArray(), "GET").first;
    }

    // Apple's page posts its answer to the service's callback (form_post); the service answers
    // with a redirect to a "corvantis:" URL, which the desktop hands to the app. Returns that URL.
    QString postToAppleCallback(const QUrl& authorizeUrl, std::optional<QString> stateOverride = std::nullopt)
    {
        const QUrlQuery q(authorizeUrl);
        const QUrl callback(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("state"),
                          stateOverride.value_or(q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded)));
        form.addQueryItem(QStringLiteral("code"), QStringLiteral("apple-code"));
        form.addQueryItem(QStringLiteral("id_token"), QStringLiteral("apple-id-token"));
        QNetworkRequest request(callback);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        return QString::fromUtf8(fetch(request, form.toString(QUrl::FullyEncoded).toUtf8(), "POST").second);
    }

    QList<QUrl> opened;
    bool refuse = false;

private:
    // Status and Location header.
    QPair<int, QByteArray> fetch(const QNetworkRequest& request, const QByteArray& body, const QByteArray& verb)
    {
        QNetworkReply* reply = verb == "GET" ? m_network.get(request) : m_network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Location")};
    }

    QNetworkAccessManager m_network;
};

} // namespace corvantis::test
