#pragma once

#include <QtGlobal>
#include <memory>
#include <optional>

namespace corvantis::platform {

// The X server's screen-saver extension: how long ago the last input came and whether the
// saver is on. Only where the session is X11; under Wayland the X server sees only its own
// clients' input, so its idle time would lie.
class X11Idle {
public:
    struct Sample {
        qint64 idleMs = 0;
        bool saverOn = false;
    };

    // Nothing without an X11 session, a display or the extension.
    static std::unique_ptr<X11Idle> open();
    ~X11Idle();
    X11Idle(const X11Idle&) = delete;
    X11Idle& operator=(const X11Idle&) = delete;

    std::optional<Sample> sample();

private:
    X11Idle(void* display, void* info);
    void* m_display;
    void* m_info;
};

} // namespace corvantis::platform
