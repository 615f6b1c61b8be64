#pragma once

#include "accounts/AccountSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QNetworkRequest>
#include <QString>
#include <optional>

// GitHub's OAuth device flow (RFC 8628) and the GraphQL contribution calendar: requests and
// reply parsers, no state, nothing sent. The GitHub connection sends and decides.
namespace corvantis::GitHubOAuth {

// The answer to the device-code request. All five keys are required; the last two as integers.
struct DeviceCode {
    QString userCode;
    QString deviceCode;
    QString verificationUri;
    qint64 interval = 0;
    qint64 expiresIn = 0;

    friend bool operator==(const DeviceCode&, const DeviceCode&) = default;
    static std::optional<DeviceCode> fromJson(const QByteArray& body);
};

// The access token as we keep it: our own storage form, camel-case keys, "expiresAt" as
// seconds since 2001-01-01 UTC, optional keys omitted rather than null.
struct Token {
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> expiresAt;

    friend bool operator==(const Token&, const Token&) = default;
    QByteArray toJson() const;
    static std::optional<Token> fromJson(const QByteArray& bytes);
};

// What one token reply (a poll or a refresh) means.
struct TokenOutcome {
    enum class Kind { token, slowDown, failed, pending, expired, denied };
    Kind kind = Kind::failed;
    Token token;          // token
    qint64 interval = 0;  // slowDown: the interval GitHub asks for
    QString message;      // failed: the text for the person
    // failed: GitHub itself answered with an error code, as opposed to a reply we could not
    // read. Only such a refusal ends a refresh token's life.
    bool refused = false;

    friend bool operator==(const TokenOutcome&, const TokenOutcome&) = default;
    static TokenOutcome of(Kind k) { TokenOutcome o; o.kind = k; return o; }
};

// A POST: the request and its body.
struct Post {
    QNetworkRequest request;
    QByteArray body;
};

Post deviceCodeRequest(const GitHubEndpoints& endpoints);
Post tokenRequest(const GitHubEndpoints& endpoints, const QString& deviceCode);
Post refreshRequest(const GitHubEndpoints& endpoints, const QString& refreshToken);

// Fields sorted by name, values percent-encoded as in every form body here.
QByteArray form(const QMap<QString, QString>& fields);

TokenOutcome parseToken(const QByteArray& body, const QDateTime& now);

// The calendar path's errors and their texts.
struct Failure {
    enum class Kind { api, unreadable, unauthorized };
    Kind kind = Kind::unreadable;
    QString apiMessage;

    QString description() const;
    friend bool operator==(const Failure&, const Failure&) = default;
};

// The GraphQL query, one line.
QString calendarQuery();
// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
QString isoUtc(const QDateTime& t);

// POST /graphql with the bearer token and {"query", "variables": {"from", "to"}}.
Post calendarRequest(const GitHubEndpoints& endpoints, const QString& token, const QDateTime& from,
                     const QDateTime& to);

struct CalendarResult {
    QMap<QString, int> counts;
    std::optional<Failure> failure;
};
CalendarResult parseCalendar(const QByteArray& body);

// GET /user on the API host, and its "login".
QNetworkRequest loginRequest(const GitHubEndpoints& endpoints, const QString& token);
std::optional<QString> parseLogin(const QByteArray& body);

} // namespace corvantis::GitHubOAuth
