#include "app/LaunchRequest.h"

namespace corvantis {

LaunchRequest LaunchRequest::parse(const QStringList& arguments)
{
    LaunchRequest request;
    bool skipValue = false;
    for (const QString& argument : arguments) {
        // The beat after "-cv-onboarding" is optional: a following flag is not its value.
        if (skipValue && !argument.startsWith(u'-')) {
            skipValue = false;
            continue;
        }
        skipValue = false;
        if (argument == QLatin1String("--replan")) {
            request.replan = true;
        } else if (argument == QLatin1String("--open")) {
            request.open = true;
        } else if (argument.startsWith(QLatin1String("-cv-"))) {
            // A private flag's value is the next argument; it is not a link or a request.
            static const QStringList withValue{"-cv-style", "-cv-scenery", "-cv-launch-at", "-cv-settings",
                                               "-cv-settings-section", "-cv-tab", "-cv-edit", "-cv-open",
                                               "-cv-onboarding"};
            skipValue = withValue.contains(argument);
        } else if (!request.signInLink) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid() && url.scheme().compare(QLatin1String("corvantis"), Qt::CaseInsensitive) == 0)
                request.signInLink = url;
        }
    }
    // A bare start, and a return from the browser, bring the app forward.
    request.reopen = !request.replan && !request.open;
    return request;
}

} // namespace corvantis
