/*
 * Wires the app's account and GitHub services to fakes on one local server, with a shared
 * in-memory keyring and a recording browser. The set-ups hold pointers into the rig, so it must
 * outlive the services made from them. A start call builds a set-up, lets the test adjust it,
 * makes the service and waits for its restore to end; whatever that restore should find is planted
 * in the keyring first.
 */
#include "ServiceRig.h"

#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace corvantis::test {

namespace {

ServiceRig::Record routeRecord(FakeService& service, ServiceRig::Record record)
{
    if (record == ServiceRig::Record::plain)
        return record;
    // A user id starting with "a" counts as linked to Apple: "a1" gets has_apple true, "g1" false,
    // and has_google is true for both.
    service.route("GET", QStringLiteral("/v1/me"), [](const FakeRequest& r, const FakeService::Args&) {
        return FakeReply::json(QJsonObject{{QStringLiteral("user_id"), r.user},
                                           {QStringLiteral("has_apple"), r.user.startsWith(u'a')},
                                           {QStringLiteral("has_google"), true}});
    });
    return record;
}

} // namespace

ServiceRig::ServiceRig(Record r) : record(routeRecord(service, r))
{
    // The members are built by now, so both fakes were given the service before it starts.
    EXPECT_TRUE(service.start());
}

AccountSetup ServiceRig::accountSetup()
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

std::unique_ptr<AccountService> ServiceRig::startAccounts(const std::function<void(AccountSetup&)>& adjust)
{
    AccountSetup s = accountSetup();
    if (adjust)
        adjust(s);
    auto a = std::make_unique<AccountService>(s);
    // Runs the event loop for up to 2 seconds; on a timeout the test fails but the service is
    // still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !a->restoring(); }, 2000));
    return a;
}

GitHubSetup ServiceRig::gitHubSetup()
{
    GitHubSetup s;
    s.endpoints = {service.baseUrl(), service.baseUrl(), QStringLiteral("Iv1.test")};
    s.keyring = &keyring;
    s.browser = &browser;
    s.pacer = gitHubPacer;
    s.pendingFolder = pending.path();
    s.scratch = scratch;
    s.keyringRetryDelaysMs = {30};
    return s;
}

std::unique_ptr<GitHubService> ServiceRig::startGitHub(const std::function<void(GitHubSetup&)>& adjust)
{
    GitHubSetup s = gitHubSetup();
    if (adjust)
        adjust(s);
    auto g = std::make_unique<GitHubService>(s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !g->restoring(); }, 2000));
    return g;
}

void ServiceRig::plantGitHub(const GitHubOAuth::Token& token, const QByteArray& login)
{
    keyring.plant(GitHubService::tokenItem, token.toJson());
    keyring.plant(GitHubService::loginItem, login);
}

void ServiceRig::plantGitHub()
{
    const FakeGitHub::Issued i = github.issue(0);
    plantGitHub(GitHubOAuth::Token{i.accessToken, std::nullopt, std::nullopt});
}

void ServiceRig::signInWithGoogle(AccountService& s)
{
    // Drops pages from earlier sign-ins, so the count of one below belongs to this one.
    browser.opened.clear();
    s.signInWithGoogle();
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.visit(browser.opened.first()), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.busy(); }, 5000));
}

void ServiceRig::signInWithApple(AccountService& s)
{
    browser.opened.clear();
    s.signInWithApple();
    ASSERT_EQ(browser.opened.size(), 1);
    const QString callback = browser.postToAppleCallback(browser.opened.first());
    ASSERT_TRUE(callback.startsWith(QStringLiteral("corvantis:")));
    // Returns once the callback is accepted, without waiting for busy() to clear as the Google
    // path does.
    EXPECT_TRUE(s.handleCallback(callback));
}

} // namespace corvantis::test
