#include "platform/HeapMemory.h"

#include <windows.h>

namespace platform {

// The C runtime allocates from one heap that every thread shares, and the Windows heap takes
// its largest blocks straight from the system: there is nothing to set.
void useCompactHeap() {}

void releaseFreeHeapMemory()
{
    // HeapOptimizeResources (Windows 8.1 on), which the MinGW headers do not name: with no heap
    // given, every heap of the process that has a low-fragmentation front end decommits the
    // free memory it can.
    const auto heapOptimizeResources = static_cast<HEAP_INFORMATION_CLASS>(3);
    struct
    {
        DWORD version = 1;
        DWORD flags = 0;
    } optimize;
    HeapSetInformation(nullptr, heapOptimizeResources, &optimize, sizeof(optimize));
}

} // namespace platform
