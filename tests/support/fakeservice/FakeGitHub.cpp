/*
 * Plays GitHub's sign-in and contribution calendar on the given server. A device code leads to
 * polls of the token route, which issues an access token that then opens /user and /graphql.
 * Scripted replies are used up one per request before the normal answer applies. The public fields
 * are read when a request comes in, so a test may change them between requests.
 */
#include "fakeservice/FakeGitHub.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace corvantis::test {

FakeGitHub::FakeGitHub(FakeService& server) : m_server(server)
{
    server.route("POST", QStringLiteral("/login/device/code"), [this](const FakeRequest&, const FakeService::Args&) {
        // The serial is shared with the tokens, so a sign-in on a fresh object gives dev-1 and
        // then gho_2.
        const QString code = QStringLiteral("dev-%1").arg(++m_serial);
        m_deviceCodes.insert(code);
        return FakeReply::json(QJsonObject{{QStringLiteral("device_code"), code},
                                           {QStringLiteral("user_code"), userCode},
                                           {QStringLiteral("verification_uri"), verificationUri},
                                           {QStringLiteral("expires_in"), expiresIn},
                                           {QStringLiteral("interval"), interval}});
    }, false);

    server.route("POST", QStringLiteral("/login/oauth/access_token"), [this](const FakeRequest& r, const FakeService::Args&) {
        // Recorded before any check, so refused requests are listed too.
        m_tokenBodies.append(r.body);
        const QUrlQuery form(QString::fromUtf8(r.body));
        const QString grant = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
        // Any other grant type, or none, is handled as a device-code poll.
        if (grant == u"refresh_token") {
            ++m_refreshCount;
            // A scripted reply comes before the token check and does not use up the refresh token,
            // so the same token can be tried again afterwards.
            if (!m_refreshes.isEmpty())
                return m_refreshes.takeFirst();
            const QString refresh = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
            // A refresh token is good for one use.
            if (!m_refresh.remove(refresh))
                return error(QStringLiteral("bad_refresh_token"));
            // The new pair does not cancel the old access token, which works until revokeAccess.
            // If tokenLifetime is 0 by now, the reply carries no refresh token and the chain ends.
            return tokenReply();
        }
        ++m_pollCount;
        // Checked before the script, so a poll with an unknown code counts in pollCount but uses
        // up no scripted reply. A code stays valid after approval, and polling again issues
        // another token.
        if (!m_deviceCodes.contains(form.queryItemValue(QStringLiteral("device_code"), QUrl::FullyDecoded)))
            return error(QStringLiteral("incorrect_device_code"));
        if (!m_polls.isEmpty())
            return m_polls.takeFirst();
        return tokenReply();
    }, false);

    server.route("GET", QStringLiteral("/user"), [this](const FakeRequest& r, const FakeService::Args&) {
        // Only membership counts: expires_in is reported to the client, but no token runs out here
        // by itself.
        if (!m_access.contains(r.token))
            return FakeReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Bad credentials")}}, 401);
        return FakeReply::json(QJsonObject{{QStringLiteral("login"), login}, {QStringLiteral("id"), 1}});
    }, false);

    server.route("POST", QStringLiteral("/graphql"), [this](const FakeRequest& r, const FakeService::Args&) {
        if (!m_access.contains(r.token))
            return FakeReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Bad credentials")}}, 401);
        // The query in the body is not read; any request with a known token gets the calendar.
        return calendar();
    }, false);
}

FakeReply FakeGitHub::pending()
{
    return error(QStringLiteral("authorization_pending"));
}

FakeReply FakeGitHub::slowDown(std::optional<qint64> newInterval)
{
    QJsonObject o{{QStringLiteral("error"), QStringLiteral("slow_down")}};
    // Without a new interval the field is left out, so a client's handling of both forms can be
    // tested.
    if (newInterval)
        o.insert(QStringLiteral("interval"), *newInterval);
    return FakeReply::json(o);
}

FakeReply FakeGitHub::error(const QString& code)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("error"), code},
                                       {QStringLiteral("error_description"), QStringLiteral("fake: ") + code}});
}

FakeReply FakeGitHub::htmlError(int status)
{
    return FakeReply{status, "<html><body><h1>Unicorn!</h1></body></html>", "text/html", {}};
}

FakeGitHub::Issued FakeGitHub::issue(qint64 lifetimeSeconds)
{
    // Braces evaluate left to right, so the second read sees the raised serial and both tokens
    // share a number, such as gho_3 and ghr_3.
    Issued i{QStringLiteral("gho_%1").arg(++m_serial), QStringLiteral("ghr_%1").arg(m_serial)};
    m_access.insert(i.accessToken);
    // With no lifetime the refresh token is still returned to the caller but not registered, so
    // the refresh grant would reject it.
    if (lifetimeSeconds > 0)
        m_refresh.insert(i.refreshToken);
    m_lastAccess = i.accessToken;
    return i;
}

FakeReply FakeGitHub::tokenReply()
{
    const Issued i = issue(tokenLifetime);
    QJsonObject o{{QStringLiteral("access_token"), i.accessToken},
                  {QStringLiteral("token_type"), QStringLiteral("bearer")},
                  {QStringLiteral("scope"), QStringLiteral("read:user")}};
    // The same test as in issue, so a refresh token is sent only if it was registered.
    if (tokenLifetime > 0) {
        o.insert(QStringLiteral("expires_in"), tokenLifetime);
        o.insert(QStringLiteral("refresh_token"), i.refreshToken);
        o.insert(QStringLiteral("refresh_token_expires_in"), 15897600);
    }
    return FakeReply::json(o);
}

FakeReply FakeGitHub::calendar() const
{
    // Days grouped seven to a week, in date order, as GitHub lays its calendar out.
    QJsonArray weeks;
    QJsonArray week;
    int total = 0;
    // QMap runs in key order, which is date order for keys written as yyyy-MM-dd. Weeks start at
    // the first entry whatever its weekday, and missing days are not filled in.
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        week.append(QJsonObject{{QStringLiteral("date"), it.key()}, {QStringLiteral("contributionCount"), it.value()}});
        total += it.value();
        // Sixteen days give weeks of 7, 7 and 2.
        if (week.size() == 7) {
            weeks.append(QJsonObject{{QStringLiteral("contributionDays"), week}});
            week = QJsonArray();
        }
    }
    // Adds the short last week; after exactly 14 days nothing is left over and no empty week
    // appears.
    if (!week.isEmpty())
        weeks.append(QJsonObject{{QStringLiteral("contributionDays"), week}});
    const QJsonObject calendarObject{{QStringLiteral("totalContributions"), total}, {QStringLiteral("weeks"), weeks}};
    return FakeReply::json(QJsonObject{
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("viewer"),
                      QJsonObject{{QStringLiteral("contributionsCollection"),
                                   QJsonObject{{QStringLiteral("contributionCalendar"), calendarObject}}}}}}}});
}

} // namespace corvantis::test
