// corvantis-relaunch <pid> <wait-ms> <program> [arguments...]
//
// Started by the updater just before the app quits. Waits until the process <pid> has ended,
// then replaces itself with <program> and its arguments: an argument vector handed to execv,
// never a shell, never a search of PATH. When the process is still there after <wait-ms>, it
// ends without starting anything, so two copies of the app never run side by side.
//
// Exit status: 0 never returns on success (the program replaces this one); 2 for bad usage;
// 3 when the process outlived the wait; 4 when the program could not be started.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

bool parsePositive(const char* text, long long& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0)
        return false;
    out = value;
    return true;
}

// True once `pid` has ended, false when it outlived `waitMs`. A pidfd is woken by the kernel at
// the exit itself; without one (an old kernel) the process is polled every 0.2 s.
bool waitForExit(pid_t pid, long long waitMs)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int rc = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            rc = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
        } while (rc < 0 && errno == EINTR);
        ::close(fd);
        return rc > 0;
    }
    if (errno == ESRCH)
        return true; // already gone
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

int main(int argc, char** argv)
{
    long long pid = 0;
    long long waitMs = 0;
    if (argc < 4 || !parsePositive(argv[1], pid) || !parsePositive(argv[2], waitMs) || argv[3][0] != '/') {
        std::fprintf(stderr, "usage: corvantis-relaunch <pid> <wait-ms> </absolute/program> [arguments...]\n");
        return 2;
    }
    if (!waitForExit(static_cast<pid_t>(pid), waitMs)) {
        std::fprintf(stderr, "corvantis-relaunch: process %lld is still running; not starting %s\n", pid, argv[3]);
        return 3;
    }
    ::setsid(); // the new app belongs to no terminal the old one may have had
    // Nothing the old app had open (a lock, a socket) is handed on to the new one.
    ::close_range(3, ~0U, 0);
    ::execv(argv[3], argv + 3);
    std::fprintf(stderr, "corvantis-relaunch: couldn't start %s: %s\n", argv[3], std::strerror(errno));
    return 4;
}
