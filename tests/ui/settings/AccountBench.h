#pragma once

#include "accounts/AccountRig.h"
#include "accounts/GitHubService.h"
#include "fakeservice/FakeGitHub.h"

namespace corvantis::test {

// The service with its account endpoints and GitHub beside it on 127.0.0.1, an in-memory
// keyring and a browser that walks the sign-in pages. The account record answers which
// providers are linked (the accounts' own fake leaves them out), so it is routed first.
struct AccountBench {
    FakeService service;
    bool recordRouted = [this] {
        service.route("GET", QStringLiteral("/v1/me"), [](const FakeRequest& r, const FakeService::Args&) {
            return FakeReply::json(QJsonObject{{QStringLiteral("user_id"), r.user},
                                               {QStringLiteral("has_apple"), r.user.startsWith(u'a')},
                                               {QStringLiteral("has_google"), true}});
        });
        return true;
    }();
    FakeAccounts accounts{service};
    FakeGitHub github{service};
    MemorySecretStore keyring;
    TestBrowser browser;
    QTemporaryDir pending;

    AccountBench() { EXPECT_TRUE(service.start()); }

    // `adjust` changes the setup before the service starts (a build without client ids, say).
    std::unique_ptr<AccountService> startAccounts(const std::function<void(AccountSetup&)>& adjust = {})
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
        s.scratch = false;
        s.keyringRetryDelaysMs = {30};
        if (adjust)
            adjust(s);
        auto a = std::make_unique<AccountService>(s);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !a->restoring(); }, 2000));
        return a;
    }

    std::unique_ptr<GitHubService> startGitHub()
    {
        GitHubSetup s;
        s.endpoints = {service.baseUrl(), service.baseUrl(), QStringLiteral("Iv1.test")};
        s.keyring = &keyring;
        s.browser = &browser;
        s.pendingFolder = pending.path();
        s.scratch = false;
        s.keyringRetryDelaysMs = {30};
        auto g = std::make_unique<GitHubService>(s);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !g->restoring(); }, 2000));
        return g;
    }

    // A GitHub connection made in an earlier run.
    void plantGitHub()
    {
        const FakeGitHub::Issued i = github.issue(0);
        keyring.plant(GitHubService::tokenItem, GitHubOAuth::Token{i.accessToken, std::nullopt, std::nullopt}.toJson());
        keyring.plant(GitHubService::loginItem, "octocat");
    }

    void signInWithGoogle(AccountService& a)
    {
        browser.opened.clear();
        a.signInWithGoogle();
        ASSERT_EQ(browser.opened.size(), 1);
        EXPECT_EQ(browser.visit(browser.opened.first()), 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !a.busy(); }, 5000));
    }
};

} // namespace corvantis::test
