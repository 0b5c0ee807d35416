#include "platform/HeapMemory.h"

#include <malloc.h>

namespace platform {

void useCompactHeap()
{
    // Without this glibc gives each thread that allocates an arena of its own, whose free
    // memory the other threads cannot reuse.
    mallopt(M_ARENA_MAX, 1);
    // Blocks from 64 KiB on are mapped on their own. A fixed threshold also stops glibc from
    // raising it each time a mapped block is freed, after which later pictures would land in
    // the heap and stay there.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
}

void releaseFreeHeapMemory()
{
    malloc_trim(0);
}

} // namespace platform
