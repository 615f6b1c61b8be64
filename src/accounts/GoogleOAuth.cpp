/*
 * Builds and reads the pieces of Google's sign-in exchange without sending anything. The verifier
 * from makePKCE stays with the caller while its hash goes into authorizeUrl. The address the
 * browser comes back to is passed to code, and the token endpoint's reply to parseTokenResponse.
 * No state is kept between the calls, so the caller has to hold on to the verifier and the state
 * text itself.
 */
#include "accounts/GoogleOAuth.h"

#include "accounts/OAuthCommon.h"
#include "util/StrictJson.h"
#include "util/Text.h"

#include <QCryptographicHash>
#include <QUrlQuery>

namespace corvantis::GoogleOAuth {

std::optional<PKCE> makePKCE()
{
    // A failed generator ends the attempt here, so no verifier is ever made from weaker
    // randomness.
    const auto bytes = OAuthCommon::secureRandomBytes(64);
    if (!bytes)
        return std::nullopt;
    PKCE p;
    p.verifier = OAuthCommon::base64Url(*bytes);
    p.challenge = challenge(p.verifier);
    return p;
}

QString challenge(const QString& verifier)
{
    return OAuthCommon::base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QUrl authorizeUrl(const QUrl& endpoint, const QString& clientId, const QString& redirectUri,
                  const QString& challengeText, const QString& state)
{
    // Everything reserved except ":" and "/" is escaped, so a "&" or "=" inside a value cannot
    // start another item: "a&b" becomes "a%26b".
    const auto item = [](const char* name, const QString& value) {
        return QByteArray(name) + '=' + QUrl::toPercentEncoding(value, ":/");
    };
    const QByteArray query = item("client_id", clientId) + '&' + item("redirect_uri", redirectUri) + '&'
        + item("response_type", QStringLiteral("code")) + '&'
        + item("scope", QStringLiteral("openid email profile")) + '&'
        + item("code_challenge", challengeText) + '&'
        + item("code_challenge_method", QStringLiteral("S256")) + '&' + item("state", state);
    QUrl url = endpoint;
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

std::optional<QString> code(const QUrl& callback)
{
    if (!callback.isValid() || !callback.hasQuery())
        return std::nullopt;
    // Split while still encoded, since a "%26" inside a value would otherwise decode to "&" and
    // cut the value short.
    for (const QString& item : callback.query(QUrl::FullyEncoded).split(u'&')) {
        const qsizetype eq = item.indexOf(u'=');
        const QString name = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        if (name != u"code")
            continue;
        // A bare "code" without "=" ends the search; a later "code=x" is not considered.
        if (eq < 0)
            return std::nullopt;
        // Decoded strictly: bytes that are no UTF-8 would otherwise reach the token endpoint as
        // U+FFFD, a code nobody issued. Such a value is no code at all.
        return Text::strictUtf8(QByteArray::fromPercentEncoding(item.mid(eq + 1).toUtf8()));
    }
    return std::nullopt;
}

std::optional<TokenResponse> parseTokenResponse(const QByteArray& body)
{
    const auto o = StrictJson::object(body);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    TokenResponse t;
    t.idToken = r.optionalText(QStringLiteral("id_token"));
    // A missing id_token still gives a response, with idToken unset; the caller must check for
    // that.
    if (!r.ok())
        return std::nullopt;
    return t;
}

} // namespace corvantis::GoogleOAuth
