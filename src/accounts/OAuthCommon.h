#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// What the three sign-in protocols share: random values, base64url, form bodies and the
// checks every credential passes before it is kept or put into a header.
namespace corvantis::OAuthCommon {

// `count` bytes from the kernel's cryptographically secure generator; nothing when it could
// not fill them all, so no state or verifier is ever made of bytes it did not give.
std::optional<QByteArray> secureRandomBytes(int count);

// Standard base64 with "+" as "-", "/" as "_" and no "=" padding.
QString base64Url(const QByteArray& bytes);

// An application/x-www-form-urlencoded body in the order given: names as they are, values
// with everything but ASCII letters, digits, "-", ".", "_" and "~" written as %XX of their
// UTF-8 bytes (a space is %20, never "+").
QByteArray formEncode(const QList<QPair<QString, QString>>& pairs);

// A bearer credential we are willing to keep and send: not empty, and only visible ASCII,
// so a value from outside can never break a header line or smuggle in another one.
bool isSendableToken(const QString& token);

// A user id fit to key per-user state: not empty, visible ASCII or beyond, and without "|",
// which separates the user id from the rest of a sync key.
bool isUsableUserId(const QString& userId);

} // namespace corvantis::OAuthCommon
