#include "util/MappedFile.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {
namespace {

// One mapping is watched at a time: the program that maps reads one log per run. Its place is
// kept where the handler can read it without a lock.
volatile std::uintptr_t g_begin = 0;
volatile std::size_t g_size = 0;
volatile sig_atomic_t g_cut = 0;
struct sigaction g_previous {};

// A page of a mapped file past its end faults with SIGBUS. Within the watched mapping the
// pages are swapped for zero pages and the reading goes on; any other SIGBUS is handled as it
// was before.
void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t begin = g_begin;
    const std::size_t size = g_size;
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
        // Only one mapping is watched; a second one at once is read instead.
        void* at = g_begin ? MAP_FAILED
                           : ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (at == MAP_FAILED) {
            m_status = Status::unmappable;
        } else {
            m_at = at;
            m_size = std::size_t(st.st_size);
            struct sigaction watch {};
            watch.sa_sigaction = onBusError;
            watch.sa_flags = SA_SIGINFO;
            sigemptyset(&watch.sa_mask);
            g_cut = 0;
            g_size = m_size;
            g_begin = reinterpret_cast<std::uintptr_t>(m_at);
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
    g_begin = 0;
    g_size = 0;
    ::munmap(m_at, m_size);
}

bool MappedFile::cut() const
{
    return m_at && g_cut;
}

} // namespace corvantis
