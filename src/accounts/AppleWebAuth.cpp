#include "accounts/AppleWebAuth.h"

#include "accounts/OAuthCommon.h"
#include "service/ServiceBase.h"
#include "util/Text.h"

namespace corvantis::AppleWebAuth {

namespace {

QByteArray queryItem(const char* name, const QString& value)
{
    // ":" and "/" stay readable in the redirect address; a space becomes %20.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value, ":/");
}

std::optional<QString> firstItem(const QList<QPair<QString, std::optional<QString>>>& items, const QString& name)
{
    for (const auto& [key, value] : items) {
        if (key == name)
            return value && !value->isEmpty() ? value : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QUrl authorizeUrl(const QUrl& endpoint, const QString& clientId, const QUrl& serviceBase, const QString& state)
{
    const QUrl redirect = ServiceBase::join(serviceBase, {QStringLiteral("v1"), QStringLiteral("auth"),
                                                          QStringLiteral("apple"), QStringLiteral("callback")});
    const QByteArray query = queryItem("client_id", clientId) + '&'
        + queryItem("redirect_uri", redirect.toString(QUrl::FullyEncoded)) + '&'
        + queryItem("response_type", QStringLiteral("code id_token")) + '&'
        + queryItem("scope", QStringLiteral("name email")) + '&'
        + queryItem("response_mode", QStringLiteral("form_post")) + '&'
        + queryItem("state", state);
    QUrl url = endpoint;
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

std::optional<QString> randomState()
{
    const auto bytes = OAuthCommon::secureRandomBytes(32);
    if (!bytes)
        return std::nullopt;
    return OAuthCommon::base64Url(*bytes);
}

Result result(const QUrl& callback)
{
    if (!callback.isValid() || !callback.hasFragment())
        return {};
    // The fragment is split while still encoded and each name and value decoded once, so an
    // escaped "&" or "=" stays inside its value and "+" stays a plus sign.
    // Decoded strictly: bytes that are no UTF-8 would otherwise come through as U+FFFD, a token
    // or a name nobody sent. Such a value counts as absent, and such a name as no item.
    const QString fragment = callback.fragment(QUrl::FullyEncoded);
    QList<QPair<QString, std::optional<QString>>> items;
    for (const QString& item : fragment.split(u'&')) {
        const qsizetype eq = item.indexOf(u'=');
        const std::optional<QString> name =
            Text::strictUtf8(QByteArray::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8()));
        if (!name)
            continue;
        std::optional<QString> value;
        if (eq >= 0)
            value = Text::strictUtf8(QByteArray::fromPercentEncoding(item.mid(eq + 1).toUtf8()));
        items.append({*name, value});
    }
    Result r;
    r.token = firstItem(items, QStringLiteral("token"));
    r.userId = firstItem(items, QStringLiteral("user_id"));
    r.email = firstItem(items, QStringLiteral("email"));
    r.name = firstItem(items, QStringLiteral("name"));
    r.state = firstItem(items, QStringLiteral("state"));
    r.error = firstItem(items, QStringLiteral("error"));
    return r;
}

} // namespace corvantis::AppleWebAuth
