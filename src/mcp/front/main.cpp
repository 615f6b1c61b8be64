// `CorvantisMCP`: agents start it for every session, and most sessions begin with nothing but
// `initialize` and `tools/list`. Relocating Qt and ICU costs far more than answering those, so
// this entry links no Qt: it answers them itself with the full server's own bytes and loads
// the server module, beside the executable, only when a request needs it.
#include "mcp/front/Front.h"
#include "util/StaleTemporaries.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

} // namespace

int main(int argc, char** argv)
{
    CommandLine line{argc, argv};
    // The hooks and the call command are the full program's from the start.
    if (argc > 1 && (std::strcmp(argv[1], "hook") == 0 || std::strcmp(argv[1], "call") == 0))
        return runServerModule(line, nullptr);
    sweepVault();
    return corvantis::mcp::front::serve(STDIN_FILENO, STDOUT_FILENO, handOver, &line);
}
