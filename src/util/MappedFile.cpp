#include "util/MappedFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {
namespace {

// One mapping is watched at a time: the program that maps reads one log per run. A mapping
// claims the watch first, so two threads mapping at once cannot both install the handler or
// overwrite each other's place; the loser reads its file instead. The place is kept in
// lock-free atomics the handler can read: its size is stored before its start, and the handler
// reads the start first, so a start it sees always has its own size.
std::atomic<bool> g_claimed{false};
std::atomic<std::uintptr_t> g_begin{0};
std::atomic<std::size_t> g_size{0};
volatile sig_atomic_t g_cut = 0;
struct sigaction g_previous {};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free);

// A page of a mapped file past its end faults with SIGBUS. Within the watched mapping the
// pages are swapped for zero pages and the reading goes on; any other SIGBUS is handled as it
// was before.
void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t begin = g_begin.load(std::memory_order_acquire);
    const std::size_t size = g_size.load(std::memory_order_relaxed);
    if (begin && at >= begin && at - begin < size
        && ::mmap(reinterpret_cast<void*>(begin), size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
        g_cut = 1;
        return;
    }
    if (g_previous.sa_flags & SA_SIGINFO) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

} // namespace

MappedFile::MappedFile(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0) {
        m_status = errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::other;
        return;
    }
    if (!S_ISREG(st.st_mode))
        return;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    m_status = Status::mapped;
    if (st.st_size > 0) {
        bool free = false;
        const bool claimed = g_claimed.compare_exchange_strong(free, true, std::memory_order_acquire);
        void* at = claimed ? ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0)
                           : MAP_FAILED;
        if (at == MAP_FAILED) {
            if (claimed)
                g_claimed.store(false, std::memory_order_release);
            m_status = Status::unmappable;
        } else {
            m_at = at;
            m_size = std::size_t(st.st_size);
            struct sigaction watch {};
            watch.sa_sigaction = onBusError;
            watch.sa_flags = SA_SIGINFO;
            sigemptyset(&watch.sa_mask);
            g_cut = 0;
            g_size.store(m_size, std::memory_order_relaxed);
            g_begin.store(reinterpret_cast<std::uintptr_t>(m_at), std::memory_order_release);
            ::sigaction(SIGBUS, &watch, &g_previous);
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile()
{
    if (!m_at)
        return;
    ::sigaction(SIGBUS, &g_previous, nullptr);
    g_begin.store(0, std::memory_order_release);
    g_size.store(0, std::memory_order_relaxed);
    ::munmap(m_at, m_size);
    g_claimed.store(false, std::memory_order_release);
}

bool MappedFile::cut() const
{
    return m_at && g_cut;
}

} // namespace corvantis
