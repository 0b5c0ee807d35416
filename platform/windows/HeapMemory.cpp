#include "platform/HeapMemory.h"

#include <windows.h>

namespace platform {

// The C runtime allocates from the process heap, which every thread shares and which takes
// large blocks straight from the system: there is nothing to set.
void useCompactHeap() {}

void releaseFreeHeapMemory()
{
    // HeapOptimizeResources (Windows 8.1 on), which the MinGW headers do not name: with no heap
    // given, every heap of the process decommits the free memory it can.
    constexpr auto heapOptimizeResources = static_cast<HEAP_INFORMATION_CLASS>(3);
    struct
    {
        DWORD version = 1;
        DWORD flags = 0;
    } optimize;
    HeapSetInformation(nullptr, heapOptimizeResources, &optimize, sizeof(optimize));
}

} // namespace platform
