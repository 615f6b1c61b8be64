/*
 * Checks how GitHub OAuth requests are built and how replies are parsed, with no network involved.
 * Builders are compared with exact bodies, URLs and headers; parsers are fed literal JSON and
 * compared with whole outcome values. The current time is passed to the token parser, so expiry
 * times can be compared exactly. Small helpers build the expected outcomes and the deeply nested
 * calendar reply, which keeps the case tables to one reply and one result each.
 */
#include "accounts/GitHubOAuth.h"

#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include "AccountPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;
using Outcome = GitHubOAuth::TokenOutcome;

namespace {

// The two hosts differ, so a request built for the wrong one shows up in its URL.
GitHubEndpoints githubHosts()
{
    return {QUrl(QStringLiteral("https://github.example")), QUrl(QStringLiteral("https://api.github.example")),
            QStringLiteral("Iv1.abc")};
}

// In the cases below, refused is true where GitHub named an error, and false where the reply was
// unreadable or had no usable token.
Outcome failedWith(const char* message, bool refused)
{
    Outcome o = Outcome::of(Outcome::Kind::failed);
    o.message = QString::fromUtf8(message);
    o.refused = refused;
    return o;
}

Outcome slowDownTo(qint64 seconds)
{
    Outcome o = Outcome::of(Outcome::Kind::slowDown);
    o.interval = seconds;
    return o;
}

TEST(GitHubOAuth, FormBodiesAreSortedByNameAndFullyEscaped)
{
    // A space must become %20 and not a plus sign, and colons and slashes in values are escaped
    // too.
    EXPECT_EQ(GitHubOAuth::tokenRequest(githubHosts(), QStringLiteral("dc 1")).body,
              QByteArray("client_id=Iv1.abc&device_code=dc%201&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code"));
    EXPECT_EQ(GitHubOAuth::deviceCodeRequest(githubHosts()).body, QByteArray("client_id=Iv1.abc&scope=read%3Auser"));
    const GitHubOAuth::Post refresh = GitHubOAuth::refreshRequest(githubHosts(), QStringLiteral("r/1"));
    EXPECT_EQ(refresh.body, QByteArray("client_id=Iv1.abc&grant_type=refresh_token&refresh_token=r%2F1"));
    EXPECT_EQ(refresh.request.url().toString(), QStringLiteral("https://github.example/login/oauth/access_token"));
    EXPECT_EQ(refresh.request.rawHeader("Accept"), QByteArray("application/json"));
    // With the manual policy Qt hands back a redirect reply instead of following it, so the
    // refresh token isn't sent on to another address.
    EXPECT_EQ(refresh.request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::ManualRedirectPolicy));
}

TEST(GitHubOAuth, EveryTokenReplyMapsToOneOutcome)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    Outcome token = Outcome::of(Outcome::Kind::token);
    token.token.accessToken = QStringLiteral("gho_1");
    // Copied before the optional fields are set, so token stays the expected value for replies
    // without a usable expiry. 28800 seconds after noon gives 20:00 UTC.
    Outcome expiring = token;
    expiring.token.refreshToken = QStringLiteral("ghr_1");
    expiring.token.expiresAt = now.addSecs(28800);
    struct Case {
        const char* body;
        Outcome outcome;
    };
    // An error string wins over an access_token beside it, but a non-string error such as 7 is
    // ignored. A slow_down without a numeric interval falls back to 10 seconds. A fractional
    // expires_in loses only the expiry, not the token. For an error without special handling, the
    // message is its description if there is one, otherwise the code itself.
    const Case cases[] = {
        {R"({"error":"authorization_pending"})", Outcome::of(Outcome::Kind::pending)},
        {R"({"error":"slow_down","interval":15})", slowDownTo(15)},
        {R"({"error":"slow_down"})", slowDownTo(10)},
        {R"({"error":"slow_down","interval":"15"})", slowDownTo(10)},
        {R"({"error":"expired_token"})", Outcome::of(Outcome::Kind::expired)},
        {R"({"error":"access_denied"})", Outcome::of(Outcome::Kind::denied)},
        {R"({"error":"device_flow_disabled"})", failedWith("Device Flow isn't enabled on the GitHub OAuth app.", true)},
        {R"({"error":"bad_refresh_token","error_description":"The refresh token passed is incorrect or expired."})",
         failedWith("The refresh token passed is incorrect or expired.", true)},
        {R"({"error":"incorrect_client_credentials"})", failedWith("incorrect_client_credentials", true)},
        {R"({"error":"access_denied","access_token":"gho_1"})", Outcome::of(Outcome::Kind::denied)},
        {R"({"error":7,"access_token":"gho_1"})", token},
        {R"({"access_token":"gho_1","refresh_token":"ghr_1","expires_in":28800})", expiring},
        {R"({"access_token":"gho_1","expires_in":28800.5})", token},
        {R"({"access_token":"gho_1"})", token},
        {"", failedWith("GitHub sent something we couldn't read.", false)},
        {"[]", failedWith("GitHub sent something we couldn't read.", false)},
        {"ok", failedWith("GitHub sent something we couldn't read.", false)},
        {"<html>502 Bad Gateway</html>", failedWith("GitHub sent something we couldn't read.", false)},
        {"{}", failedWith("GitHub didn't return a token.", false)},
        {R"({"access_token":null})", failedWith("GitHub didn't return a token.", false)},
        // A token that would break the Authorization header line is no token.
        {R"({"access_token":"gho_1\r\nX-Evil: 1"})", failedWith("GitHub didn't return a token.", false)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GitHubOAuth::parseToken(c.body, now), c.outcome) << c.body;
}

TEST(GitHubOAuth, DeviceCodeNeedsAllFiveKeys)
{
    // The extra key x must be ignored, so additions to GitHub's reply don't break the parser.
    const auto code = GitHubOAuth::DeviceCode::fromJson(
        R"({"device_code":"d","user_code":"U-1","verification_uri":"https://github.com/login/device","interval":5,"expires_in":900,"x":1})");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->userCode, QStringLiteral("U-1"));
    EXPECT_EQ(code->interval, 5);
    EXPECT_EQ(code->expiresIn, 900);
    // A missing expires_in, or an interval sent as a string, rejects the whole reply instead of
    // being replaced by a default.
    EXPECT_FALSE(GitHubOAuth::DeviceCode::fromJson(
        R"({"device_code":"d","user_code":"U","verification_uri":"https://x","interval":5})"));
    EXPECT_FALSE(GitHubOAuth::DeviceCode::fromJson(
        R"({"device_code":"d","user_code":"U","verification_uri":"https://x","interval":"5","expires_in":900})"));
}

TEST(GitHubOAuth, StoredTokenKeepsItsOwnKeys)
{
    GitHubOAuth::Token bare{QStringLiteral("gho_1"), std::nullopt, std::nullopt};
    // Absent optionals are left out of the stored record, not written as null.
    EXPECT_EQ(bare.toJson(), QByteArray(R"({"accessToken":"gho_1"})"));
    EXPECT_EQ(GitHubOAuth::Token::fromJson(bare.toJson()), bare);

    // The half second is there to show that the stored instant keeps fractions; rounding to whole
    // seconds would fail the round trip.
    GitHubOAuth::Token full{QStringLiteral("gho_1"), QStringLiteral("ghr_1"),
                            QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0, 500), QTimeZone::utc())};
    EXPECT_EQ(GitHubOAuth::Token::fromJson(full.toJson()), full);
    // 2001-01-01 is the zero of the stored instant.
    EXPECT_EQ(GitHubOAuth::Token::fromJson(R"({"accessToken":"a","expiresAt":86400})")->expiresAt,
              QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc()));

    // A null is read like a missing key, whereas a value of the wrong type, such as "soon" below,
    // rejects the record.
    const auto nulls = GitHubOAuth::Token::fromJson(R"({"accessToken":"a","refreshToken":null})");
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->refreshToken);
    EXPECT_FALSE(nulls->expiresAt);
    // The key spelling of GitHub's own reply is not accepted for a stored token.
    EXPECT_FALSE(GitHubOAuth::Token::fromJson(R"({"access_token":"a"})"));
    EXPECT_FALSE(GitHubOAuth::Token::fromJson(R"({"accessToken":"a","expiresAt":"soon"})"));
}

TEST(GitHubOAuth, CalendarRequestAsksForTheWindowInUtc)
{
    // Berlin is one hour ahead of UTC on both dates, so 07:20:08 there must be sent as 06:20:08Z.
    // Sending local time unconverted would shift the window by an hour.
    test::ScopedTimeZone zone("Europe/Berlin");
    const QDateTime from(QDate(2025, 12, 16), QTime(7, 20, 8), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    const QDateTime to(QDate(2026, 12, 15), QTime(7, 20, 8), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    const GitHubOAuth::Post post = GitHubOAuth::calendarRequest(githubHosts(), QStringLiteral("gho_1"), from, to);
    EXPECT_EQ(post.request.url().toString(), QStringLiteral("https://api.github.example/graphql"));
    EXPECT_EQ(post.request.rawHeader("Authorization"), QByteArray("Bearer gho_1"));
    EXPECT_TRUE(post.request.rawHeader("Accept").isEmpty());
    const QJsonObject body = QJsonDocument::fromJson(post.body).object();
    EXPECT_EQ(body.keys(), (QStringList{"query", "variables"}));
    EXPECT_EQ(body.value(QStringLiteral("query")).toString(), GitHubOAuth::calendarQuery());
    const QJsonObject vars = body.value(QStringLiteral("variables")).toObject();
    EXPECT_EQ(vars.keys(), (QStringList{"from", "to"}));
    EXPECT_EQ(vars.value(QStringLiteral("from")).toString(), QStringLiteral("2025-12-16T06:20:08Z"));
    EXPECT_EQ(vars.value(QStringLiteral("to")).toString(), QStringLiteral("2026-12-15T06:20:08Z"));
}

// Wraps the given weeks in the nesting GitHub uses, so a case can vary the weeks or errors alone.
// Both are inserted as raw JSON, which allows values of the wrong type.
QByteArray calendarWith(const char* weeks, const char* errors = nullptr)
{
    QByteArray body = "{";
    if (errors)
        body += QByteArray("\"errors\":") + errors + ",";
    body += R"("data":{"viewer":{"contributionsCollection":{"contributionCalendar":{"totalContributions":9,"weeks":)";
    body += weeks;
    // Closes the five objects opened above, the outermost included.
    body += "}}}}}";
    return body;
}

TEST(GitHubOAuth, CalendarParsesDaysAndSkipsMalformedOnes)
{
    // 2026-01-01 appears twice and the later count replaces the earlier: 5, not 8. A week without
    // contributionDays, a day without a date, and the counts "3" and 1.5 are skipped without
    // failing the rest, while a count of 0 is kept.
    const auto r = GitHubOAuth::parseCalendar(calendarWith(
        R"([{"contributionDays":[{"date":"2026-01-01","contributionCount":3},{"date":"2026-01-02","contributionCount":0}]},
            {"nodays":true},
            {"contributionDays":[{"date":"2026-01-03","contributionCount":"3"},{"date":"2026-01-01","contributionCount":5},
                                 {"contributionCount":1},{"date":"2026-01-04","contributionCount":1.5}]}])"));
    EXPECT_FALSE(r.failure);
    EXPECT_EQ(r.counts, (QMap<QString, int>{{"2026-01-01", 5}, {"2026-01-02", 0}}));

    const auto empty = GitHubOAuth::parseCalendar(calendarWith("[]"));
    EXPECT_FALSE(empty.failure);
    EXPECT_TRUE(empty.counts.isEmpty());
}

TEST(GitHubOAuth, CalendarErrors)
{
    using F = GitHubOAuth::Failure;
    // A default-constructed Failure is the unreadable kind, as its description at the end
    // confirms.
    const F unreadable{};
    struct Case {
        QByteArray body;
        std::optional<F> failure;
    };
    // A message in a non-empty errors array wins even when data is present; an empty array or an
    // object under errors is ignored. Weeks that are no array, or a week that is no object, make
    // the whole reply unreadable, unlike the malformed days above.
    const Case cases[] = {
        {calendarWith("[]", R"([{"message":"Bad credentials"}])"), F{F::Kind::api, QStringLiteral("Bad credentials")}},
        {calendarWith("[]", "[]"), std::nullopt},
        {calendarWith("[]", R"({"message":"x"})"), std::nullopt},
        {R"({"errors":[{"type":"x"}],"data":null})", unreadable},
        {R"({"data":{"viewer":null}})", unreadable},
        {calendarWith(R"({"a":1})"), unreadable},
        {calendarWith("[1]"), unreadable},
        {"<html>", unreadable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GitHubOAuth::parseCalendar(c.body).failure, c.failure) << c.body.constData();
    // The unauthorized text is fixed and needs no message from GitHub.
    EXPECT_EQ((F{F::Kind::unauthorized, {}}.description()), QStringLiteral("GitHub access expired \u2014 connect again."));
    EXPECT_EQ(unreadable.description(), QStringLiteral("GitHub sent something we couldn't read."));
}

} // namespace
