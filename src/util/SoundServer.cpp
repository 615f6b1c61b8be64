#include "util/SoundServer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvantis::SoundServer {
namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// One entry of PULSE_SERVER: "unix:/path", "/path", "tcp:host:port", "host", each maybe after a
// "{machine id}". Empty for an address that is not a local socket.
std::string localSocketOf(std::string entry)
{
    if (!entry.empty() && entry.front() == '{') {
        const std::size_t close = entry.find('}');
        entry = close == std::string::npos ? std::string() : entry.substr(close + 1);
    }
    if (entry.rfind("unix:", 0) == 0)
        return entry.substr(5);
    if (!entry.empty() && entry.front() == '/')
        return entry;
    return {};
}

} // namespace

bool socketAnswers(const std::string& path)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // A listener whose queue is full is still there; only a refusal or no socket says none is.
    const bool answered = result == 0 || errno == EINPROGRESS || errno == EAGAIN;
    ::close(fd);
    return answered;
}

std::vector<std::string> sessionSockets()
{
    std::vector<std::string> out;
    if (const std::string runtime = env("PULSE_RUNTIME_PATH"); !runtime.empty())
        out.push_back(runtime + "/native");
    if (const std::string runtime = env("XDG_RUNTIME_DIR"); !runtime.empty())
        out.push_back(runtime + "/pulse/native");
    // Without a runtime folder libpulse keeps its socket under the configuration folder.
    const std::string config = env("XDG_CONFIG_HOME").empty() ? env("HOME") + "/.config" : env("XDG_CONFIG_HOME");
    glob_t found{};
    if (::glob((config + "/pulse/*-runtime/native").c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            out.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
    // A server for the whole system.
    out.emplace_back("/run/pulse/native");
    out.emplace_back("/var/run/pulse/native");
    return out;
}

bool reachable()
{
    const std::string servers = env("PULSE_SERVER");
    if (!servers.empty()) {
        // Only the servers named are asked, as libpulse does.
        std::size_t at = 0;
        while (at < servers.size()) {
            const std::size_t end = servers.find_first_of(" \t", at);
            const std::string entry = servers.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? servers.size() : end + 1;
            if (entry.empty())
                continue;
            const std::string socket = localSocketOf(entry);
            // A network address can't be asked without waiting on the network: taken at its word.
            if (socket.empty() || socketAnswers(socket))
                return true;
        }
        return false;
    }
    for (const std::string& socket : sessionSockets()) {
        if (socketAnswers(socket))
            return true;
    }
    return false;
}

} // namespace corvantis::SoundServer
