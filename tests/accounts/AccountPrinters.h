/*
 * Turns account, GitHub and Apple sign-in values into text for GoogleTest, which finds a PrintTo
 * by argument-dependent lookup when an assertion fails. That is why the overloads sit in the
 * namespace of the type they print. Optional fields go through one shared helper.
 */
#pragma once

#include "accounts/Account.h"
#include "accounts/AppleWebAuth.h"
#include "accounts/GitHubOAuth.h"
#include "accounts/GitHubService.h"
#include "support/AgentsPrinters.h"

#include <ostream>

// Readable failure messages for the account values.
namespace corvantis {

// Quotes a present value, so an empty string prints as "" and can be told from none.
inline void printOptional(const std::optional<QString>& v, std::ostream* os)
{
    if (v)
        *os << '"' << v->toStdString() << '"';
    else
        *os << "none";
}

inline void PrintTo(const Account& a, std::ostream* os)
{
    *os << "Account{token " << a.token.toStdString() << ", user " << a.userId.toStdString() << ", email ";
    printOptional(a.email, os);
    *os << ", name ";
    printOptional(a.name, os);
    *os << '}';
}

inline void PrintTo(const GitHubState& s, std::ostream* os)
{
    // Indexed by the enum's numeric value, so the order here must match its declaration. An
    // enumerator without an entry would read past the end.
    static const char* kinds[] = {"disconnected", "awaitingCode", "connected", "failed"};
    *os << kinds[static_cast<int>(s.kind)];
    if (s.kind == GitHubState::Kind::awaitingCode)
        *os << '(' << s.code.userCode.toStdString() << " at " << s.code.verificationUri.toStdString() << ')';
    if (s.kind == GitHubState::Kind::connected) {
        *os << '(';
        printOptional(s.login, os);
        *os << ')';
    }
    if (s.kind == GitHubState::Kind::failed)
        *os << "(\"" << s.message.toStdString() << "\")";
}

namespace GitHubOAuth {
inline void PrintTo(const TokenOutcome& o, std::ostream* os)
{
    // Positional like the table above: reordering the enum would print wrong names without a
    // compile error.
    static const char* kinds[] = {"token", "slowDown", "failed", "pending", "expired", "denied"};
    *os << kinds[static_cast<int>(o.kind)] << "{access " << o.token.accessToken.toStdString() << ", interval "
        << o.interval << ", message \"" << o.message.toStdString() << "\", refused " << o.refused << '}';
}
// Qt::ISODate drops milliseconds, so two expiry times that differ only there print alike.
inline void PrintTo(const Token& t, std::ostream* os)
{
    *os << "Token{" << t.accessToken.toStdString() << ", refresh ";
    printOptional(t.refreshToken, os);
    *os << ", expires " << (t.expiresAt ? t.expiresAt->toString(Qt::ISODate).toStdString() : "none") << '}';
}
inline void PrintTo(const Failure& f, std::ostream* os)
{
    *os << "Failure(" << f.description().toStdString() << ')';
}
} // namespace GitHubOAuth

namespace AppleWebAuth {
inline void PrintTo(const Result& r, std::ostream* os)
{
    // The braced list needs every pair to have the same type, so only optional strings fit in it.
    for (const auto& [name, value] : {std::pair{"token", r.token}, std::pair{"user", r.userId}, std::pair{"email", r.email},
                                      std::pair{"name", r.name}, std::pair{"state", r.state}, std::pair{"error", r.error}}) {
        *os << name << '=';
        printOptional(value, os);
        *os << ' ';
    }
}
} // namespace AppleWebAuth

} // namespace corvantis
