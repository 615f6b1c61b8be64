#pragma once

#include "service/SessionSource.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace corvantis {

// The signed-in person as the rail's footer and menu show them.
struct AccountProfile {
    std::optional<QString> name;
    std::optional<QString> email;
    friend bool operator==(const AccountProfile&, const AccountProfile&) = default;
};

// What the app needs of the account service: who is signed in, signing out, the session the
// service's clients use, and the sign-in link the browser hands back. The account code plugs in
// behind this; until it does, the app runs signed out.
class AccountsPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Nothing while signed out.
    virtual std::optional<AccountProfile> account() const = 0;
    bool signedIn() const { return account().has_value(); }
    // Forgets the account at once (telling the service in the background); never asks first.
    virtual void signOut() = 0;
    // The session source the calls and reminders desks, sync and co-workers read.
    virtual SessionSource& sessions() = 0;
    // A "corvantis:" link that came back from a browser sign-in. Its contents are secrets in
    // transit: never logged.
    virtual void openSignInLink(const QUrl& link) = 0;

signals:
    // The account appeared, changed or went (sign-in, sign-out, a session the service refused).
    void accountChanged();
};

// The app before any account code is wired: nobody signed in, nothing to sign out, links
// answered with a note that sign-in isn't available yet.
class SignedOutAccounts final : public AccountsPort {
    Q_OBJECT
public:
    using AccountsPort::AccountsPort;
    std::optional<AccountProfile> account() const override { return std::nullopt; }
    void signOut() override {}
    SessionSource& sessions() override { return m_sessions; }
    void openSignInLink(const QUrl& link) override;

private:
    FixedSessionSource m_sessions;
};

} // namespace corvantis
