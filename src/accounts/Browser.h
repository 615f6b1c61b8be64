#pragma once

#include <QUrl>

namespace corvantis {

// Opens a web page in the person's browser. Sign-in pages go through here so tests can play
// the browser themselves.
class Browser {
public:
    virtual ~Browser() = default;
    // False when no browser could be asked to open it.
    virtual bool open(const QUrl& url) = 0;
};

// The system's browser through QDesktopServices (xdg-open and the portal underneath).
class DesktopBrowser final : public Browser {
public:
    bool open(const QUrl& url) override;
};

} // namespace corvantis
