/*
 * Puts one account service behind the app's account port, passing calls on to it and relaying its
 * change signal as the port's own. Either constructor leaves a keyring and a browser pointer set,
 * whether the port owns those objects or the caller does. A GitHub service made later is built
 * from the same pair.
 */
#include "app/AccountServicePort.h"

#include "accounts/AccountService.h"
#include "accounts/Browser.h"
#include "accounts/GitHubService.h"
#include "accounts/SecretServiceStore.h"

namespace corvantis {

namespace {

AccountSetup desktopSetup(SecretStore* keyring, Browser* browser)
{
    AccountSetup setup;
    setup.keyring = keyring;
    setup.browser = browser;
    return setup;
}

} // namespace

AccountServicePort::AccountServicePort(QObject* parent) : AccountsPort(parent)
{
    m_ownKeyring = std::make_unique<SecretServiceStore>();
    m_ownBrowser = std::make_unique<DesktopBrowser>();
    m_keyring = m_ownKeyring.get();
    m_browser = m_ownBrowser.get();
    m_service = std::make_unique<AccountService>(desktopSetup(m_keyring, m_browser));
    connect(m_service.get(), &AccountService::accountChanged, this, &AccountsPort::accountChanged);
}

// The owning pointers stay empty here, so destroying the port leaves the caller's keyring and
// browser alone.
AccountServicePort::AccountServicePort(const AccountSetup& setup, QObject* parent)
    : AccountsPort(parent), m_keyring(setup.keyring), m_browser(setup.browser)
{
    m_service = std::make_unique<AccountService>(setup);
    connect(m_service.get(), &AccountService::accountChanged, this, &AccountsPort::accountChanged);
}

AccountServicePort::~AccountServicePort()
{
    // The services go before the keyring and browser they were built on.
    m_github.reset();
    m_service.reset();
}

std::optional<AccountProfile> AccountServicePort::account() const
{
    // Signed out comes back as nullopt, not as a profile with blank fields.
    const auto& account = m_service->account();
    if (!account)
        return std::nullopt;
    return AccountProfile{account->name, account->email};
}

void AccountServicePort::signOut()
{
    m_service->signOut();
}

SessionSource& AccountServicePort::sessions()
{
    return *m_service;
}

// The link is passed on fully encoded: a %26 inside a query value stays %26 and cannot be taken
// for a separator.
void AccountServicePort::openSignInLink(const QUrl& link)
{
    // The service checks the link against the sign-in under way and never logs it.
    m_service->handleCallback(link.toString(QUrl::FullyEncoded));
}

GitHubService& AccountServicePort::github()
{
    // Later calls return this same object, so the reference holds until the port is destroyed.
    if (!m_github) {
        GitHubSetup setup;
        setup.keyring = m_keyring;
        setup.browser = m_browser;
        m_github = std::make_unique<GitHubService>(setup);
    }
    return *m_github;
}

} // namespace corvantis
