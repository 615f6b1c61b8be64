#include "support/WriteCut.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

std::atomic<int> cutAt{0};
std::atomic<int> documentWrites{0};

} // namespace

namespace corvantis::test {

void cutAfterDocumentWrites(int writes)
{
    documentWrites = 0;
    cutAt = writes;
}

} // namespace corvantis::test

// Linked into a test executable with the function above, this rename takes the place of the C
// library's for every caller in the process: the libraries under test are linked in statically
// and Qt's calls bind to the executable's symbol first.
extern "C" int rename(const char* from, const char* to) noexcept
{
    using Real = int (*)(const char*, const char*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (result == 0 && cutAt.load() > 0) {
        const std::size_t length = std::strlen(to);
        if (length > 3 && std::strcmp(to + length - 3, ".md") == 0 && ++documentWrites == cutAt.load())
            std::_Exit(9);
    }
    return result;
}
