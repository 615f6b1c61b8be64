#include "util/FreedMemory.h"

#include <malloc.h>

namespace corvantis::FreedMemory {

void keepForReuse()
{
#ifdef __GLIBC__
    // Blocks up to 32 MiB (glibc's largest) come from the heap, so freeing one never unmaps
    // it; up to 64 MiB free at the heap's top stays mapped.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace corvantis::FreedMemory
