#include "util/TurnLock.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvantis::TurnLock {
namespace {

long long monotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

bool poll(int fd, int waitMs)
{
    constexpr int stepMs = 5;
    for (int waited = 0;; waited += stepMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs)
            return false;
        ::usleep(stepMs * 1000);
    }
}

bool take(int fd, int waitMs, const char* roomPath)
{
    const int room = ::open(roomPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (room < 0)
        return poll(fd, waitMs);
    bool othersWait = false;
    if (::flock(room, LOCK_EX | LOCK_NB) == 0)
        ::flock(room, LOCK_UN);
    else
        othersWait = errno == EWOULDBLOCK;
    if (!othersWait && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::close(room);
        return true;
    }
    if (!othersWait && errno != EWOULDBLOCK && errno != EINTR) {
        const int why = errno;
        ::close(room);
        errno = why;
        return false;
    }
    // Waiters poll, and a writer that has just let the lock go and wants it again (an agent's
    // server working through queued calls) would otherwise take it back before any waiter's
    // next poll, round after round, until a waiter gave up.
    const long long deadline = monotonicMs() + waitMs;
    for (;;) {
        ::flock(room, LOCK_SH | LOCK_NB); // joins the room, or stays in it
        ::usleep(1000);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::close(room);
            return true;
        }
        const int why = errno;
        if ((why != EWOULDBLOCK && why != EINTR) || monotonicMs() >= deadline) {
            ::close(room);
            errno = why;
            return false;
        }
    }
}

} // namespace corvantis::TurnLock
