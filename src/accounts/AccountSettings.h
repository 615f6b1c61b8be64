#pragma once

#include <QString>
#include <QUrl>

namespace corvantis {

// Where sign-in goes and who we are to each provider. The values come from build settings;
// tests hand in their own, pointing every address at fakes on 127.0.0.1.
struct AccountEndpoints {
    QUrl service;          // the app's service; empty means ServiceBase::url() at each use
    QUrl appleAuthorize;   // Apple's authorization page
    QUrl googleAuthorize;  // Google's authorization page
    QUrl googleToken;      // Google's token endpoint
    QString appleClientId;
    QString googleClientId;
    QString googleClientSecret; // only for Google clients that were issued one

    static AccountEndpoints fromBuild();
    QUrl serviceBase() const;
};

struct GitHubEndpoints {
    QUrl web;       // device code and access token
    QUrl api;       // /user and /graphql
    QString clientId;

    static GitHubEndpoints fromBuild();
};

} // namespace corvantis
