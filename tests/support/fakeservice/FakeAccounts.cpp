/*
 * Plays the account side of the service and the two sign-in providers as handlers registered on a
 * FakeService. A Google sign-in runs through three of them: the authorize page stores a grant
 * under a code, the token endpoint trades the code for an ID token, and the exchange trades that
 * for a session. Apple's callback makes its session in one step. Both end in newSession(), which
 * registers the token with the service for the later /v1/me and sign-out calls. The handlers
 * capture this object, so it must stay alive while the service answers requests.
 */
#include "fakeservice/FakeAccounts.h"

#include <QCryptographicHash>
#include <QJsonObject>

namespace corvantis::test {

namespace {

QUrlQuery formOf(const FakeRequest& r)
{
    // The body is parsed as a URL query, the format an HTML form post uses.
    return QUrlQuery(QString::fromUtf8(r.body));
}

QString formValue(const QUrlQuery& q, const QString& name)
{
    return q.queryItemValue(name, QUrl::FullyDecoded);
}

QByteArray fragmentItem(const char* name, const QString& value)
{
    // Encoding keeps a value from breaking the fragment apart: "A & B" becomes "A%20%26%20B", so
    // its ampersand does not start a new item.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

} // namespace

FakeAccounts::FakeAccounts(FakeService& service) : m_service(service)
{
    // The routes that end in false are the sign-in steps, whose handlers use neither r.user nor
    // r.token. The handlers of the other routes depend on them.
    service.route("GET", QStringLiteral("/google/authorize"), [this](const FakeRequest& r, const FakeService::Args&) {
        const QString redirect = r.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        const QString state = r.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        // Both values are recorded before the method is checked, so a test can read them even when
        // the request is refused.
        m_lastGoogleState = state;
        m_lastChallenge = r.query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
        if (r.query.queryItemValue(QStringLiteral("code_challenge_method")) != u"S256")
            return FakeReply::text(400, "S256 only");
        QUrl back(redirect);
        QUrlQuery q;
        if (m_googleDeclines) {
            q.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        } else {
            // One counter numbers codes, ID tokens and sessions, so no two are alike. On a new
            // object a full Google sign-in gives code-1, idt-2 and svc-g-ada-3.
            const QString code = QStringLiteral("code-%1").arg(++m_serial);
            m_codes.insert(code, Grant{m_lastChallenge, redirect,
                                       r.query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded)});
            q.addQueryItem(QStringLiteral("code"), code);
        }
        // The state goes back unchanged with a code and with an error alike, so the client can
        // match either answer to its request.
        q.addQueryItem(QStringLiteral("state"), state);
        back.setQuery(q);
        return FakeReply{302, {}, {}, {{"Location", back.toEncoded()}}};
    }, false);

    service.route("POST", QStringLiteral("/google/token"), [this](const FakeRequest& r, const FakeService::Args&) {
        const QUrlQuery form = formOf(r);
        const QString code = formValue(form, QStringLiteral("code"));
        const auto grant = m_codes.constFind(code);
        const QString verifier = formValue(form, QStringLiteral("code_verifier"));
        // This is the S256 rule of PKCE: the challenge is the SHA-256 of the verifier in base64url
        // without padding, 43 characters for the 32 bytes. A client that pads or uses plain base64
        // will not match.
        const QString challenge = QString::fromLatin1(
            QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // The test for an unknown code must come first, since the others read through the
        // iterator. The redirect address and client must equal those the code was issued for.
        if (grant == m_codes.constEnd() || grant->challenge != challenge
            || grant->redirectUri != formValue(form, QStringLiteral("redirect_uri"))
            || grant->clientId != formValue(form, QStringLiteral("client_id"))
            || formValue(form, QStringLiteral("grant_type")) != u"authorization_code")
            return FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_grant")}}, 400);
        // A code works once. A refused attempt returns before this line and leaves the code
        // usable.
        m_codes.erase(grant);
        const QString idToken = QStringLiteral("idt-%1").arg(++m_serial);
        m_idTokens.insert(idToken, QStringLiteral("google"));
        return FakeReply::json(QJsonObject{{QStringLiteral("id_token"), idToken},
                                           {QStringLiteral("access_token"), QStringLiteral("ya29-unused")},
                                           {QStringLiteral("expires_in"), 3599}});
    }, false);

    service.route("POST", QStringLiteral("/v1/auth/google"), [this](const FakeRequest& r, const FakeService::Args&) {
        const QString idToken = r.json().object().value(QStringLiteral("id_token")).toString();
        if (!m_idTokens.contains(idToken))
            return FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("bad id token")}}, 401);
        // The prepared reply comes after the token check, so an unknown ID token still gets 401,
        // and no session is created when it is used.
        if (m_googleExchangeReply)
            return *m_googleExchangeReply;
        const QString token = newSession(m_googlePerson);
        QJsonObject o{{QStringLiteral("token"), token}, {QStringLiteral("user_id"), m_googlePerson.userId}};
        // A missing email is sent as null while a missing name is left out altogether, so a client
        // meets both forms of absence.
        o.insert(QStringLiteral("email"), m_googlePerson.email ? QJsonValue(*m_googlePerson.email) : QJsonValue());
        if (m_googlePerson.name)
            o.insert(QStringLiteral("name"), *m_googlePerson.name);
        return FakeReply::json(o);
    }, false);

    service.route("POST", QStringLiteral("/v1/auth/apple/callback"), [this](const FakeRequest& r, const FakeService::Args&) {
        const QUrlQuery form = formOf(r);
        const QString state = formValue(form, QStringLiteral("state"));
        QByteArray fragment;
        // An error creates no session, and lastToken() keeps its earlier value.
        if (m_appleError) {
            fragment = fragmentItem("error", *m_appleError) + '&' + fragmentItem("state", state);
        } else {
            const QString token = newSession(m_applePerson);
            fragment = fragmentItem("token", token) + '&' + fragmentItem("user_id", m_applePerson.userId);
            if (m_applePerson.email)
                fragment += '&' + fragmentItem("email", *m_applePerson.email);
            if (m_applePerson.name)
                fragment += '&' + fragmentItem("name", *m_applePerson.name);
            fragment += '&' + fragmentItem("state", state);
        }
        // The result travels in the fragment, not the query. For the default person on a new
        // object and a state of "xyz" it is "#token=svc-a-ada-1&user_id=a-ada&state=xyz".
        return FakeReply{302, {}, {}, {{"Location", "corvantis://auth/apple#" + fragment}}};
    }, false);

    service.route("POST", QStringLiteral("/v1/auth/signout"), [this](const FakeRequest& r, const FakeService::Args&) {
        // The token is recorded as well as revoked, so a test can tell which session was signed
        // out.
        m_signedOut.append(r.token);
        m_service.revokeToken(r.token);
        return FakeReply::empty(204);
    });

    service.route("GET", QStringLiteral("/v1/me"), [this](const FakeRequest& r, const FakeService::Args&) {
        return FakeReply::json(QJsonObject{{QStringLiteral("user_id"), r.user}, {QStringLiteral("name"), m_names.value(r.user)}});
    });

    service.route("PATCH", QStringLiteral("/v1/me"), [this](const FakeRequest& r, const FakeService::Args&) {
        const QJsonValue name = r.json().object().value(QStringLiteral("name"));
        // A missing, null or numeric name is refused and the stored one stays; an empty string is
        // accepted.
        if (!name.isString())
            return FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("name")}}, 400);
        m_names.insert(r.user, name.toString());
        return FakeReply::json(QJsonObject{{QStringLiteral("user_id"), r.user}, {QStringLiteral("name"), name}});
    });

    service.route("DELETE", QStringLiteral("/v1/me"), [this](const FakeRequest& r, const FakeService::Args&) {
        // The user's entry in m_names is kept, so nameOf() still answers after the deletion.
        m_deleted.insert(r.user);
        m_service.revokeToken(r.token);
        return FakeReply::empty(204);
    });
}

QString FakeAccounts::url(const QString& path) const
{
    return m_service.baseUrl().toString() + path;
}

QString FakeAccounts::newSession(const Person& p)
{
    const QString token = QStringLiteral("svc-%1-%2").arg(p.userId).arg(++m_serial);
    m_service.addUser(p.userId, token);
    m_lastToken = token;
    // A person without a name leaves the stored one alone, so a name set through PATCH outlives
    // another such sign-in. A person with a name overwrites it.
    if (p.name)
        m_names.insert(p.userId, *p.name);
    return token;
}

} // namespace corvantis::test
