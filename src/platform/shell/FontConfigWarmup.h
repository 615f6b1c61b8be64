#pragma once

#include <thread>

namespace corvantis::platform {

// Reads the font configuration (fontconfig's XML files and caches) on another thread while the
// program connects to the display. The first text the first window measures would otherwise
// read it on the main thread, a tenth of the time to the first frame. wait() before anything
// draws text: fontconfig's setup is thread-safe, but text measured before it is done would
// read the configuration a second time.
class FontConfigWarmup {
public:
    FontConfigWarmup();
    ~FontConfigWarmup();
    FontConfigWarmup(const FontConfigWarmup&) = delete;
    FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

    void wait();

private:
    std::thread m_thread;
};

} // namespace corvantis::platform
