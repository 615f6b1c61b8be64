#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Sign in with Apple as a web flow through the service: Apple's page posts its answer to the
// service, and the service sends the browser on to a "corvantis:" URL that carries the new
// session (or an error) as a query string in its fragment. Pure operations only.
namespace corvantis::AppleWebAuth {

struct Result {
    std::optional<QString> token;
    std::optional<QString> userId;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> state;
    std::optional<QString> error;

    friend bool operator==(const Result&, const Result&) = default;
};

// Apple's page with client_id, redirect_uri (the service's callback), response_type
// "code id_token", scope "name email", response_mode "form_post" and the state, in that order.
QUrl authorizeUrl(const QUrl& endpoint, const QString& clientId, const QUrl& serviceBase, const QString& state);

// 32 secure random bytes as base64url: 43 characters. Nothing when the generator failed.
std::optional<QString> randomState();

// Reads the fragment's items; the first item of each name decides, and an empty or missing
// value is absent, as is one whose decoded bytes are not UTF-8. Scheme, host, path and query
// are not looked at.
Result result(const QUrl& callback);

} // namespace corvantis::AppleWebAuth
