#pragma once

#include "accounts/AccountService.h"
#include "accounts/GitHubService.h"
#include "accounts/MemorySecretStore.h"
#include "fakeservice/FakeAccounts.h"
#include "fakeservice/FakeGitHub.h"
#include "fakeservice/FakeService.h"
#include "support/TestBrowser.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace corvantis::test {

// The service the app talks to, played on 127.0.0.1 with its account endpoints and GitHub's
// beside it, an in-memory keyring and a browser that walks the sign-in pages. It hands out the
// set-ups that point the app's account and GitHub services at itself.
class ServiceRig {
public:
    // What the account record (GET /v1/me) answers about linked providers: the accounts' own
    // fake leaves them out; screens that show them get a record routed ahead of it.
    enum class Record { plain, withProviders };

    explicit ServiceRig(Record record = Record::plain);
    ServiceRig(const ServiceRig&) = delete;
    ServiceRig& operator=(const ServiceRig&) = delete;

    // `adjust` changes a set-up before the service is made from it (a build without client ids).
    AccountSetup accountSetup();
    std::unique_ptr<AccountService> startAccounts(const std::function<void(AccountSetup&)>& adjust = {});
    GitHubSetup gitHubSetup();
    std::unique_ptr<GitHubService> startGitHub(const std::function<void(GitHubSetup&)>& adjust = {});

    // A GitHub connection made in an earlier run.
    void plantGitHub(const GitHubOAuth::Token& token, const QByteArray& login = "octocat");
    void plantGitHub();

    void signInWithGoogle(AccountService& s);
    void signInWithApple(AccountService& s);

    QList<SecretItem> stored(const QString& item = AccountService::sessionItem) const { return keyring.items(item); }

    FakeService service;
    // Routed before the accounts' fake adds its own routes, so that it is the one matched.
    const Record record;
    FakeAccounts accounts{service};
    FakeGitHub github{service};
    MemorySecretStore keyring;
    TestBrowser browser;
    QTemporaryDir pending;
    bool scratch = false;
    int signInTimeLimitMs = 20000;        // a sign-in nobody finishes gives up within a test's time
    Pacer* gitHubPacer = nullptr;         // GitHub's poll waits; unset: the system's
};

} // namespace corvantis::test
