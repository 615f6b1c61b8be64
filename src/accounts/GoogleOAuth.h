#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// Google sign-in for an installed app: the authorization code flow with PKCE (S256) and a
// loopback redirect, the code exchanged at Google's token endpoint for an ID token. Pure
// operations only; the account service sends and decides.
namespace corvantis::GoogleOAuth {

struct PKCE {
    QString verifier;  // 86 base64url characters from 64 secure random bytes
    QString challenge; // base64url of SHA-256 of the verifier: 43 characters
};

// Nothing when the secure generator failed.
std::optional<PKCE> makePKCE();
QString challenge(const QString& verifier);

// Google's page with client_id, redirect_uri, response_type "code", scope
// "openid email profile", code_challenge, code_challenge_method "S256" and state, in order.
QUrl authorizeUrl(const QUrl& endpoint, const QString& clientId, const QString& redirectUri,
                  const QString& challenge, const QString& state);

// The first "code" query item's value (empty stays empty); nothing without one, and nothing
// when its decoded bytes are not UTF-8.
std::optional<QString> code(const QUrl& callback);

// The part of the token endpoint's reply we read.
struct TokenResponse {
    std::optional<QString> idToken;
};
// Nothing when the body is not a JSON object or "id_token" is neither a string nor null.
std::optional<TokenResponse> parseTokenResponse(const QByteArray& body);

} // namespace corvantis::GoogleOAuth
