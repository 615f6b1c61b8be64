#pragma once

#include "ports/AccountsPort.h"

#include <memory>

namespace corvantis {

class AccountService;
class Browser;
class DesktopBrowser;
class GitHubService;
class SecretStore;
struct AccountSetup;

// The account service behind the app's account port: the desktop keyring, the system browser,
// the service's sign-in and account calls. It is the session source every client of the
// service reads. The GitHub connection the Log screen offers shares its keyring and browser
// and is made on first use.
class AccountServicePort final : public AccountsPort {
    Q_OBJECT
public:
    // The app's own: the Secret Service keyring and the desktop's browser.
    explicit AccountServicePort(QObject* parent = nullptr);
    // Tests: their keyring and browser in `setup`, which must outlive the port.
    AccountServicePort(const AccountSetup& setup, QObject* parent = nullptr);
    ~AccountServicePort() override;

    std::optional<AccountProfile> account() const override;
    void signOut() override;
    SessionSource& sessions() override;
    void openSignInLink(const QUrl& link) override;

    AccountService& service() { return *m_service; }
    GitHubService& github();

private:
    std::unique_ptr<SecretStore> m_ownKeyring;
    std::unique_ptr<DesktopBrowser> m_ownBrowser;
    SecretStore* m_keyring = nullptr;
    Browser* m_browser = nullptr;
    std::unique_ptr<AccountService> m_service;
    std::unique_ptr<GitHubService> m_github;
};

} // namespace corvantis
