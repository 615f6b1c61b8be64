/*
 * Builds the HTTP requests for GitHub's device sign-in, token refresh, login lookup and
 * contribution calendar, and turns the reply bodies into plain values. The request builders share
 * one base that fixes the redirect, cache and timeout rules, so a new request should start there
 * too. The parsers see only the body, never the HTTP status, so a caller that cares about the
 * status must check it itself. Bad input comes back as an empty optional, a failed outcome or a
 * failure value, depending on the parser. Nothing is kept between calls apart from two constant
 * values, and the current time is passed in by the caller.
 */
#include "accounts/GitHubOAuth.h"

#include "accounts/OAuthCommon.h"
#include "util/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <climits>
#include <cmath>

namespace corvantis::GitHubOAuth {

namespace {

constexpr int requestTimeoutMs = 60000;

// Seconds since 2001-01-01 00:00:00 UTC: the instant form the stored token record uses.
const QDateTime& referenceDate()
{
    static const QDateTime d(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return d;
}

// Gives a JSON number as an integer only if it has no fraction and its size is below 9.0e15. Below
// that limit a double holds every whole number exactly, so the cast loses nothing: 900.0 gives
// 900, while 1.5, the string "900" and a missing key give nothing.
std::optional<qint64> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) >= 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

// Appends a path that starts with a slash to the base address. Trailing slashes of the base go
// first, so a base path of "/base//" and "/graphql" join as "/base/graphql", and an empty base
// path also works.
QUrl endpoint(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString p = url.path();
    while (p.endsWith(u'/'))
        p.chop(1);
    url.setPath(p + path);
    return url;
}

// Requests to GitHub never follow a redirect and never come from a cache: the bodies and
// headers carry codes and tokens meant for exactly this address.
QNetworkRequest baseRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(requestTimeoutMs);
    return request;
}

Post formPost(const QUrl& url, const QMap<QString, QString>& fields)
{
    Post p{baseRequest(url), form(fields)};
    // GitHub's token endpoints answer in form encoding unless JSON is asked for, and the parsers
    // here read JSON only.
    p.request.setRawHeader("Accept", "application/json");
    p.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return p;
}

// The refused flag decides whether a refresh token survives, so pass true only when the reply
// carried an error code from GitHub.
TokenOutcome failed(const QString& message, bool refused)
{
    TokenOutcome o = TokenOutcome::of(TokenOutcome::Kind::failed);
    o.message = message;
    o.refused = refused;
    return o;
}

const QString& unreadableText()
{
    static const QString t = QStringLiteral("GitHub sent something we couldn't read.");
    return t;
}

} // namespace

std::optional<DeviceCode> DeviceCode::fromJson(const QByteArray& body)
{
    const auto o = StrictJson::object(body);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    DeviceCode c;
    c.userCode = r.text(QStringLiteral("user_code"));
    c.deviceCode = r.text(QStringLiteral("device_code"));
    c.verificationUri = r.text(QStringLiteral("verification_uri"));
    c.interval = r.integer(QStringLiteral("interval"));
    c.expiresIn = r.integer(QStringLiteral("expires_in"));
    // The reader collects failures across the reads above, so this one check covers all five keys.
    // Neither number is range-checked here; the caller has to bound them before using them as
    // times.
    if (!r.ok())
        return std::nullopt;
    return c;
}

QByteArray Token::toJson() const
{
    QJsonObject o{{QStringLiteral("accessToken"), accessToken}};
    if (refreshToken)
        o.insert(QStringLiteral("refreshToken"), *refreshToken);
    // Milliseconds divided by 1000.0 keep the fraction: an expiry 1500 ms after the reference date
    // is stored as 1.5, and fromJson turns it back into 1500.
    if (expiresAt)
        o.insert(QStringLiteral("expiresAt"), static_cast<double>(referenceDate().msecsTo(*expiresAt)) / 1000.0);
    return StrictJson::compact(o);
}

std::optional<Token> Token::fromJson(const QByteArray& bytes)
{
    const auto o = StrictJson::object(bytes);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    Token t;
    t.accessToken = r.text(QStringLiteral("accessToken"));
    t.refreshToken = r.optionalText(QStringLiteral("refreshToken"));
    const QJsonValue expires = o->value(QStringLiteral("expiresAt"));
    // Rounding rather than truncating undoes the small error a decimal fraction can pick up as a
    // double. A missing or null expiry means none is known, while any other type makes the whole
    // record invalid.
    if (expires.isDouble() && std::isfinite(expires.toDouble()))
        t.expiresAt = referenceDate().addMSecs(static_cast<qint64>(std::llround(expires.toDouble() * 1000.0)));
    else if (!expires.isNull() && !expires.isUndefined())
        r.fail();
    if (!r.ok() || !OAuthCommon::isSendableToken(t.accessToken))
        return std::nullopt;
    // A bad refresh token costs only the ability to refresh. The access token has already passed
    // the check above and is still worth keeping.
    if (t.refreshToken && !OAuthCommon::isSendableToken(*t.refreshToken))
        t.refreshToken.reset();
    return t;
}

QByteArray form(const QMap<QString, QString>& fields)
{
    // QMap iterates in key order, which for these lower-case names is byte order.
    QList<QPair<QString, QString>> pairs;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        pairs.append({it.key(), it.value()});
    return OAuthCommon::formEncode(pairs);
}

Post deviceCodeRequest(const GitHubEndpoints& e)
{
    return formPost(endpoint(e.web, QStringLiteral("/login/device/code")),
                    {{QStringLiteral("client_id"), e.clientId}, {QStringLiteral("scope"), QStringLiteral("read:user")}});
}

Post tokenRequest(const GitHubEndpoints& e, const QString& deviceCode)
{
    // The polled request: the same device code is sent each round until parseToken reports
    // something other than pending or slowDown.
    return formPost(endpoint(e.web, QStringLiteral("/login/oauth/access_token")),
                    {{QStringLiteral("grant_type"), QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")},
                     {QStringLiteral("device_code"), deviceCode},
                     {QStringLiteral("client_id"), e.clientId}});
}

Post refreshRequest(const GitHubEndpoints& e, const QString& refreshToken)
{
    return formPost(endpoint(e.web, QStringLiteral("/login/oauth/access_token")),
                    {{QStringLiteral("refresh_token"), refreshToken},
                     {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                     {QStringLiteral("client_id"), e.clientId}});
}

// Reads the reply to a poll or a refresh. An error string is looked at first and settles the
// outcome, so a token in the same body is ignored. Only when "error" is missing or not a string is
// the access token read.
TokenOutcome parseToken(const QByteArray& body, const QDateTime& now)
{
    const auto parsed = StrictJson::object(body);
    if (!parsed)
        return failed(unreadableText(), false);
    const QJsonObject& o = *parsed;
    const QJsonValue error = o.value(QStringLiteral("error"));
    if (error.isString()) {
        const QString code = error.toString();
        if (code == u"authorization_pending")
            return TokenOutcome::of(TokenOutcome::Kind::pending);
        if (code == u"slow_down") {
            TokenOutcome s = TokenOutcome::of(TokenOutcome::Kind::slowDown);
            // Without a usable interval in the reply, 10 seconds is assumed.
            s.interval = wholeNumber(o.value(QStringLiteral("interval"))).value_or(10);
            return s;
        }
        if (code == u"expired_token")
            return TokenOutcome::of(TokenOutcome::Kind::expired);
        if (code == u"access_denied")
            return TokenOutcome::of(TokenOutcome::Kind::denied);
        if (code == u"device_flow_disabled")
            return failed(QStringLiteral("Device Flow isn't enabled on the GitHub OAuth app."), true);
        // Any other code counts as a refusal, including ones not known here. The person sees
        // GitHub's description if there is one, otherwise the bare code.
        const QJsonValue description = o.value(QStringLiteral("error_description"));
        return failed(description.isString() ? description.toString() : code, true);
    }
    const QJsonValue access = o.value(QStringLiteral("access_token"));
    // A token that could break a header line is no token we can use.
    if (!access.isString() || !OAuthCommon::isSendableToken(access.toString()))
        return failed(QStringLiteral("GitHub didn't return a token."), false);
    TokenOutcome t = TokenOutcome::of(TokenOutcome::Kind::token);
    t.token.accessToken = access.toString();
    const QJsonValue refresh = o.value(QStringLiteral("refresh_token"));
    // An unusable refresh token is dropped without failing the sign-in, the same rule as in
    // Token::fromJson.
    if (refresh.isString() && OAuthCommon::isSendableToken(refresh.toString()))
        t.token.refreshToken = refresh.toString();
    // The reply gives a lifetime, not an instant, so it is counted from the caller's time: 28800
    // seconds received at 09:00 expires at 17:00. Without the field the token has no known expiry.
    if (const auto seconds = wholeNumber(o.value(QStringLiteral("expires_in"))))
        t.token.expiresAt = now.addSecs(*seconds);
    return t;
}

QString Failure::description() const
{
    switch (kind) {
    case Kind::api: return apiMessage;
    case Kind::unreadable: return unreadableText();
    case Kind::unauthorized: return QStringLiteral("GitHub access expired \u2014 connect again.");
    }
    // Reached only if kind holds a value outside the enum; it also gives every path a return
    // value.
    return unreadableText();
}

QString calendarQuery()
{
    return QStringLiteral(
        "query($from:DateTime!,$to:DateTime!){viewer{contributionsCollection(from:$from,to:$to)"
        "{contributionCalendar{totalContributions weeks{contributionDays{date contributionCount}}}}}}");
}

QString isoUtc(const QDateTime& t)
{
    return StrictJson::utcSecondsText(t);
}

Post calendarRequest(const GitHubEndpoints& e, const QString& token, const QDateTime& from, const QDateTime& to)
{
    Post p{baseRequest(endpoint(e.api, QStringLiteral("/graphql"))), {}};
    p.request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    p.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The dates travel as GraphQL variables, so the query text stays constant and needs no
    // escaping.
    p.body = StrictJson::compact(QJsonObject{
        {QStringLiteral("query"), calendarQuery()},
        {QStringLiteral("variables"), QJsonObject{{QStringLiteral("from"), isoUtc(from)}, {QStringLiteral("to"), isoUtc(to)}}}});
    return p;
}

// Returns either a failure or the counts by date. Damage down to the list of weeks fails the whole
// reply, while damage inside a week loses only that week or day. An empty list of weeks is a
// success with no counts.
CalendarResult parseCalendar(const QByteArray& body)
{
    CalendarResult out;
    const auto parsed = StrictJson::object(body);
    if (!parsed) {
        out.failure = Failure{};
        return out;
    }
    const QJsonValue errors = parsed->value(QStringLiteral("errors"));
    // GraphQL reports errors in the body. A non-empty list becomes an api failure only if every
    // entry is an object and the first has a text message; otherwise the data below decides.
    if (errors.isArray() && !errors.toArray().isEmpty()) {
        const QJsonArray list = errors.toArray();
        bool allObjects = true;
        for (const QJsonValue& e : list)
            allObjects = allObjects && e.isObject();
        const QJsonValue message = list.first().toObject().value(QStringLiteral("message"));
        if (allObjects && message.isString()) {
            out.failure = Failure{Failure::Kind::api, message.toString()};
            return out;
        }
    }
    QJsonObject node = *parsed;
    // Steps down one object per key. A missing, null or wrongly typed level ends the walk as
    // unreadable, for example when "viewer" is null.
    for (const char* step : {"data", "viewer", "contributionsCollection", "contributionCalendar"}) {
        const QJsonValue next = node.value(QLatin1String(step));
        if (!next.isObject()) {
            out.failure = Failure{};
            return out;
        }
        node = next.toObject();
    }
    const QJsonValue weeks = node.value(QStringLiteral("weeks"));
    bool weeksOk = weeks.isArray();
    for (const QJsonValue& w : weeks.toArray())
        weeksOk = weeksOk && w.isObject();
    // All weeks are checked before the first count is stored, so a failure never comes with
    // half-filled counts.
    if (!weeksOk) {
        out.failure = Failure{};
        return out;
    }
    for (const QJsonValue& w : weeks.toArray()) {
        const QJsonValue days = w.toObject().value(QStringLiteral("contributionDays"));
        if (!days.isArray())
            continue;
        const QJsonArray list = days.toArray();
        bool daysOk = true;
        for (const QJsonValue& d : list)
            daysOk = daysOk && d.isObject();
        if (!daysOk)
            continue;
        for (const QJsonValue& d : list) {
            const QJsonObject day = d.toObject();
            const QJsonValue date = day.value(QStringLiteral("date"));
            const auto count = wholeNumber(day.value(QStringLiteral("contributionCount")));
            // The range check must come before the cast, since wholeNumber allows values far
            // beyond an int. If a date appears twice, the later count replaces the earlier one.
            if (date.isString() && count && *count >= INT_MIN && *count <= INT_MAX)
                out.counts.insert(date.toString(), static_cast<int>(*count));
        }
    }
    return out;
}

QNetworkRequest loginRequest(const GitHubEndpoints& e, const QString& token)
{
    QNetworkRequest request = baseRequest(endpoint(e.api, QStringLiteral("/user")));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

std::optional<QString> parseLogin(const QByteArray& body)
{
    const auto o = StrictJson::object(body);
    if (!o)
        return std::nullopt;
    const QJsonValue login = o->value(QStringLiteral("login"));
    if (!login.isString())
        return std::nullopt;
    return login.toString();
}

} // namespace corvantis::GitHubOAuth
