/*
 * Fills the provider and GitHub endpoints from build-time macros and picks the service address the
 * account calls go to. Each macro must expand to a plain string literal, because QStringLiteral
 * builds its UTF-16 data at compile time.
 */
#include "accounts/AccountSettings.h"

#include "service/ServiceBase.h"

namespace corvantis {

AccountEndpoints AccountEndpoints::fromBuild()
{
    // `service` stays empty here, which is what makes serviceBase() fall back to
    // ServiceBase::url().
    AccountEndpoints e;
    e.appleAuthorize = QUrl(QStringLiteral(CORVANTIS_APPLE_AUTHORIZE_URL));
    e.googleAuthorize = QUrl(QStringLiteral(CORVANTIS_GOOGLE_AUTHORIZE_URL));
    e.googleToken = QUrl(QStringLiteral(CORVANTIS_GOOGLE_TOKEN_URL));
    e.appleClientId = QStringLiteral(CORVANTIS_APPLE_CLIENT_ID);
    e.googleClientId = QStringLiteral(CORVANTIS_GOOGLE_CLIENT_ID);
    e.googleClientSecret = QStringLiteral(CORVANTIS_GOOGLE_CLIENT_SECRET);
    return e;
}

QUrl AccountEndpoints::serviceBase() const
{
    return service.isEmpty() ? ServiceBase::url() : service;
}

GitHubEndpoints GitHubEndpoints::fromBuild()
{
    GitHubEndpoints e;
    e.web = QUrl(QStringLiteral(CORVANTIS_GITHUB_WEB_URL));
    e.api = QUrl(QStringLiteral(CORVANTIS_GITHUB_API_URL));
    e.clientId = QStringLiteral(CORVANTIS_GITHUB_CLIENT_ID);
    return e;
}

} // namespace corvantis
