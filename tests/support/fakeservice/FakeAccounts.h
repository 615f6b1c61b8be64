#pragma once

#include "fakeservice/FakeService.h"

#include <QHash>
#include <QString>
#include <optional>

namespace corvantis::test {

// The service's account endpoints, with fake Apple and Google sign-in pages beside them:
//   GET  /google/authorize            Google's page: sends the browser back with a code (or an error)
//   POST /google/token                Google's token endpoint: checks the PKCE verifier, gives an ID token
//   POST /v1/auth/google              the service's exchange of that ID token for a session
//   POST /v1/auth/apple/callback      where Apple's page posts; sends the browser on to "corvantis:"
//   POST /v1/auth/signout, GET/PATCH/DELETE /v1/me
class FakeAccounts {
public:
    struct Person {
        QString userId;
        std::optional<QString> email;
        std::optional<QString> name;
    };

    explicit FakeAccounts(FakeService& service);

    // Who signs in through each provider next.
    void setGooglePerson(const Person& p) { m_googlePerson = p; }
    void setApplePerson(const Person& p) { m_applePerson = p; }
    // Google's page answers with ?error=access_denied instead of a code.
    void setGoogleDeclines(bool on) { m_googleDeclines = on; }
    // What the service's Google exchange answers instead of a session, when set.
    void setGoogleExchangeReply(std::optional<FakeReply> reply) { m_googleExchangeReply = std::move(reply); }
    // The Apple callback sends "#error=<code>&state=<state>" instead of a session.
    void setAppleError(std::optional<QString> code) { m_appleError = std::move(code); }

    QString url(const QString& path) const;
    QUrl googleAuthorizeUrl() const { return QUrl(url(QStringLiteral("/google/authorize"))); }
    QUrl googleTokenUrl() const { return QUrl(url(QStringLiteral("/google/token"))); }

    // What the fakes saw.
    QString lastGoogleState() const { return m_lastGoogleState; }
    QString lastChallenge() const { return m_lastChallenge; }
    QStringList signedOutTokens() const { return m_signedOut; }
    QString nameOf(const QString& userId) const { return m_names.value(userId); }
    bool deleted(const QString& userId) const { return m_deleted.contains(userId); }
    // The session token handed out most recently.
    QString lastToken() const { return m_lastToken; }

private:
    QString newSession(const Person& p);

    FakeService& m_service;
    Person m_googlePerson{QStringLiteral("g-ada"), QStringLiteral("ada@example.com"), QStringLiteral("Ada")};
    Person m_applePerson{QStringLiteral("a-ada"), std::nullopt, std::nullopt};
    bool m_googleDeclines = false;
    std::optional<FakeReply> m_googleExchangeReply;
    std::optional<QString> m_appleError;

    struct Grant {
        QString challenge;
        QString redirectUri;
        QString clientId;
    };
    QHash<QString, Grant> m_codes;      // authorization code -> its grant
    QHash<QString, QString> m_idTokens; // ID token -> which person ("google")
    QHash<QString, QString> m_names;
    QSet<QString> m_deleted;
    QStringList m_signedOut;
    QString m_lastGoogleState;
    QString m_lastChallenge;
    QString m_lastToken;
    int m_serial = 0;
};

} // namespace corvantis::test
