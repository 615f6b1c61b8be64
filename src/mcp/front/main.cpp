// `CorvantisMCP`: agents start it for every session, and most sessions begin with nothing but
// `initialize` and `tools/list`. Relocating Qt and ICU costs far more than answering those, so
// this entry links no Qt: it answers them itself with the full server's own bytes and loads
// the server module, beside the executable, only when a request needs it.
#include "mcp/front/Front.h"
#include "mcp/front/HookBeat.h"
#include "util/StaleTemporaries.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

struct CommandLine {
    int argc;
    char** argv;
};

// Next to the running executable, never from a search path an environment could steer.
int runServerModule(const CommandLine& line, const CorvantisMcpHandover* handover)
{
    char self[PATH_MAX + 1] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
    char* resolved = n > 0 ? ::realpath(self, nullptr) : nullptr;
    const char* exe = resolved ? resolved : self;
    const char* slash = std::strrchr(exe, '/');
    const std::size_t folder = slash ? static_cast<std::size_t>(slash - exe) : 0;
    char path[PATH_MAX + sizeof CORVANTIS_MCP_SERVER_MODULE + 2];
    std::snprintf(path, sizeof path, "%.*s/%s", static_cast<int>(folder), exe, CORVANTIS_MCP_SERVER_MODULE);
    std::free(resolved);

    void* module = ::dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    const auto entry = module ? reinterpret_cast<CorvantisMcpMain>(::dlsym(module, CORVANTIS_MCP_MAIN_SYMBOL)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "CorvantisMCP: cannot load the server module: %s\n", ::dlerror());
        return 1;
    }
    return entry(line.argc, line.argv, handover);
}

int handOver(const CorvantisMcpHandover& handover, void* context)
{
    return runServerModule(*static_cast<const CommandLine*>(context), &handover);
}

// The server clears dead writers' temporaries from the vault as it starts, as it always has,
// whether or not a session ever needs the full server.
void sweepVault()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        home = "/";
    const std::size_t size = std::strlen(home) + sizeof "/scheduler";
    char* folder = static_cast<char*>(std::malloc(size));
    if (!folder)
        return;
    std::snprintf(folder, size, "%s/scheduler", home);
    corvantis::StaleTemporaries::sweep(folder);
    std::free(folder);
}

// `hook beat`, run by agents on every tool use: the front records the mark itself when it can
// judge the input exactly as the full program would, and hands the input over otherwise.
int hookBeat(const CommandLine& line)
{
    char* input = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    for (;;) {
        if (capacity - size < 16384) {
            capacity = capacity ? capacity * 2 : 65536;
            char* moved = static_cast<char*>(std::realloc(input, capacity));
            if (!moved)
                std::abort();
            input = moved;
        }
        const ssize_t n = ::read(STDIN_FILENO, input + size, capacity - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // a read error ends the input, as it does for the full program
        size += static_cast<std::size_t>(n);
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const corvantis::mcp::front::HookPlace place{std::getenv("HOME"), std::getenv("XDG_DATA_HOME"),
                                                 static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                                                 STDERR_FILENO};
    int status = 0;
    if (corvantis::mcp::front::hookBeat(std::string_view(input, size), place) == corvantis::mcp::front::HookOutcome::handOver) {
        const CorvantisMcpHandover handover{nullptr, 0, input, size, 1};
        status = runServerModule(line, &handover);
    }
    std::free(input);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine line{argc, argv};
    // The tests set CORVANTIS_MCP_FULL_HOOKS to run `hook beat` through the full program, the
    // yardstick the front's own marks are held to.
    if (argc > 2 && std::strcmp(argv[1], "hook") == 0 && std::strcmp(argv[2], "beat") == 0
        && !std::getenv("CORVANTIS_MCP_FULL_HOOKS"))
        return hookBeat(line);
    // The other hooks and the call command are the full program's from the start.
    if (argc > 1 && (std::strcmp(argv[1], "hook") == 0 || std::strcmp(argv[1], "call") == 0))
        return runServerModule(line, nullptr);
    sweepVault();
    return corvantis::mcp::front::serve(STDIN_FILENO, STDOUT_FILENO, handOver, &line);
}
