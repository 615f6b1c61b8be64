#include "platform/calls/X11Idle.h"

// Xlib defines macros (None, Bool, Status, ...) that clash with Qt's names, so this file is
// built on its own, outside the unity batches, and includes no Qt header after these.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>
#include <cstring>

namespace corvantis::platform {

std::unique_ptr<X11Idle> X11Idle::open()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((type && std::strcmp(type, "wayland") == 0) || (wayland && *wayland))
        return nullptr;
    if (!std::getenv("DISPLAY"))
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return nullptr;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<X11Idle>(new X11Idle(display, info));
}

X11Idle::X11Idle(void* display, void* info)
    : m_display(display)
    , m_info(info)
{
}

X11Idle::~X11Idle()
{
    XFree(m_info);
    XCloseDisplay(static_cast<Display*>(m_display));
}

std::optional<X11Idle::Sample> X11Idle::sample()
{
    auto* display = static_cast<Display*>(m_display);
    auto* info = static_cast<XScreenSaverInfo*>(m_info);
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        return std::nullopt;
    return Sample{qint64(info->idle), info->state == ScreenSaverOn};
}

} // namespace corvantis::platform
