#include "platform/memory/large_blocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform::memory {

void returnLargeBlocks() {
#if defined(__GLIBC__)
    // Setting it also stops glibc moving it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace platform::memory
