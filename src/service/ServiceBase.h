#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace corvantis::ServiceBase {

// The service's base URL: the build setting, unless a test pointed it elsewhere.
QUrl url();

// Points every client at another base (tests: the fake service on 127.0.0.1); an empty URL
// goes back to the build setting.
void overrideForTesting(const QUrl& base);

// A base fit to carry the account's token: https, or plain http only to this machine.
bool isAcceptable(const QUrl& base);

// The base with each segment appended as exactly one path segment: "/", "?", "#" and "%"
// inside a segment are percent-encoded, so an id like "../../v1/me" stays one id. A trailing
// slash on the base makes no difference.
QUrl join(const QUrl& base, const QStringList& segments);

} // namespace corvantis::ServiceBase
