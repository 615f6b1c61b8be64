/*
 * Decides whether an account can be used and turns it into JSON and back, with the same usability
 * test guarding what is read in.
 */
#include "accounts/Account.h"

#include "accounts/OAuthCommon.h"
#include "util/StrictJson.h"

namespace corvantis {

bool Account::isUsable() const
{
    return OAuthCommon::isSendableToken(token) && OAuthCommon::isUsableUserId(userId);
}

QByteArray Account::toJson() const
{
    QJsonObject o{{QStringLiteral("token"), token}, {QStringLiteral("userID"), userId}};
    if (email)
        o.insert(QStringLiteral("email"), *email);
    if (name)
        o.insert(QStringLiteral("name"), *name);
    return StrictJson::compact(o);
}

std::optional<Account> Account::fromJson(const QByteArray& bytes)
{
    const auto o = StrictJson::object(bytes);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    Account a;
    a.token = r.text(QStringLiteral("token"));
    a.userId = r.text(QStringLiteral("userID"));
    a.email = r.optionalText(QStringLiteral("email"));
    a.name = r.optionalText(QStringLiteral("name"));
    // Asked once after the four reads, so a wrongly typed optional field also rejects the whole
    // account instead of yielding a partly filled one.
    if (!r.ok() || !a.isUsable())
        return std::nullopt;
    return a;
}

} // namespace corvantis
