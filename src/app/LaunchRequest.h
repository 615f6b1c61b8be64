#pragma once

#include <QStringList>
#include <QUrl>
#include <optional>

namespace corvantis {

// What a start of `corvantis` asks of the running app, read from its arguments (the program's
// own path left out): a "corvantis:" sign-in link, "--replan" (go around, as control-alt-G
// does), "--open" (bring the main window up, as control-alt-P does). A start that asks for
// none of these reopens the app: the main window comes up. Private "-cv-" arguments set up a
// first start only and are not requests.
struct LaunchRequest {
    bool replan = false;
    bool open = false;
    bool reopen = false;
    std::optional<QUrl> signInLink;

    static LaunchRequest parse(const QStringList& arguments);
    friend bool operator==(const LaunchRequest&, const LaunchRequest&) = default;
};

} // namespace corvantis
