/*
 * Holds the current clock as an atomic, non-owning pointer, so a replacement must outlive its use;
 * null means the system clock.
 */
#include "util/Clock.h"

#include <atomic>

namespace corvantis {
namespace {
const SystemClock kSystem;
std::atomic<const Clock*> g_current{nullptr};
} // namespace

const Clock& Clock::current()
{
    const Clock* c = g_current.load(std::memory_order_acquire);
    return c ? *c : kSystem;
}

void Clock::setCurrent(const Clock* clock)
{
    g_current.store(clock, std::memory_order_release);
}

} // namespace corvantis
