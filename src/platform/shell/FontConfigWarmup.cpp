/*
 * Runs FcInit() on a thread started by the constructor; the joinable() check lets wait() be called
 * more than once.
 */
#include "platform/shell/FontConfigWarmup.h"

#include <fontconfig/fontconfig.h>

namespace corvantis::platform {

FontConfigWarmup::FontConfigWarmup() : m_thread([] { FcInit(); }) {}

FontConfigWarmup::~FontConfigWarmup()
{
    wait();
}

void FontConfigWarmup::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace corvantis::platform
