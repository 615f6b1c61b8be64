#pragma once

#include "accounts/AccountService.h"
#include "accounts/Browser.h"
#include "accounts/MemorySecretStore.h"
#include "fakeservice/FakeAccounts.h"
#include "fakeservice/FakeService.h"
#include "AccountPrinters.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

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

// The fake service with its account endpoints, an in-memory keyring and the test browser.
struct AccountRig {
    FakeService service;
    FakeAccounts accounts{service};
    MemorySecretStore keyring;
    TestBrowser browser;
    QTemporaryDir pending;
    int signInTimeLimitMs = 20000;
    bool scratch = false;

    AccountRig() { EXPECT_TRUE(service.start()); }

    AccountSetup setup()
    {
        AccountSetup s;
        s.endpoints.service = service.baseUrl();
        s.endpoints.appleAuthorize = QUrl(accounts.url(QStringLiteral("/apple/authorize")));
        s.endpoints.googleAuthorize = accounts.googleAuthorizeUrl();
        s.endpoints.googleToken = accounts.googleTokenUrl();
        s.endpoints.appleClientId = QStringLiteral("app.corvantis.test");
        s.endpoints.googleClientId = QStringLiteral("1234-test.apps.example.com");
        s.keyring = &keyring;
        s.browser = &browser;
        s.pendingFolder = pending.path();
        s.scratch = scratch;
        s.signInTimeLimitMs = signInTimeLimitMs;
        s.keyringRetryDelaysMs = {30};
        return s;
    }

    // A service as the app makes it at start, once it has read the keyring.
    std::unique_ptr<AccountService> start()
    {
        auto s = std::make_unique<AccountService>(setup());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s->restoring(); }, 2000));
        return s;
    }

    void signInWithGoogle(AccountService& s)
    {
        browser.opened.clear();
        s.signInWithGoogle();
        ASSERT_EQ(browser.opened.size(), 1);
        EXPECT_EQ(browser.visit(browser.opened.first()), 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.busy(); }, 5000));
    }

    void signInWithApple(AccountService& s)
    {
        browser.opened.clear();
        s.signInWithApple();
        ASSERT_EQ(browser.opened.size(), 1);
        const QString callback = browser.postToAppleCallback(browser.opened.first());
        ASSERT_TRUE(callback.startsWith(QStringLiteral("corvantis:")));
        EXPECT_TRUE(s.handleCallback(callback));
    }

    QList<SecretItem> stored(const QString& item = AccountService::sessionItem) const { return keyring.items(item); }
};

// Waits for an asynchronous account call's answer.
inline bool awaitCall(const std::function<void(std::function<void(bool)>)>& call)
{
    std::optional<bool> result;
    call([&](bool ok) { result = ok; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    return result.value_or(false);
}

} // namespace corvantis::test
