/*
 * Makes random values, encodes them and form bodies, and checks tokens and user ids character by
 * character. The functions share no state; the one that can fail for outside reasons,
 * secureRandomBytes, returns an empty optional instead of a partly filled array.
 */
#include "accounts/OAuthCommon.h"

#include <QUrl>

#include <cerrno>
#include <sys/random.h>

namespace corvantis::OAuthCommon {

std::optional<QByteArray> secureRandomBytes(int count)
{
    QByteArray out(count, '\0');
    qsizetype filled = 0;
    while (filled < out.size()) {
        // getrandom may give fewer bytes than asked, so each round requests only the rest, behind
        // those already filled.
        const ssize_t got = ::getrandom(out.data() + filled, static_cast<size_t>(out.size() - filled), 0);
        if (got < 0) {
            // A signal interrupted the call before it gave bytes; that is no failure.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += got;
    }
    return out;
}

QString base64Url(const QByteArray& bytes)
{
    // The bytes FB FF are "+/8=" in standard base64 and "-_8" here.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray formEncode(const QList<QPair<QString, QString>>& pairs)
{
    QByteArray out;
    for (const auto& [name, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        // toPercentEncoding leaves exactly the unreserved characters of RFC 3986 alone.
        out += name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

bool isSendableToken(const QString& token)
{
    if (token.isEmpty())
        return false;
    for (const QChar c : token) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

bool isUsableUserId(const QString& userId)
{
    if (userId.isEmpty())
        return false;
    for (const QChar c : userId) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'|')
            return false;
    }
    return true;
}

} // namespace corvantis::OAuthCommon
