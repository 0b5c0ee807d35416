#pragma once

namespace platform {

// Sets the C heap up for a small footprint in a program whose threads allocate little: one
// heap for every thread, and large blocks (decoded pictures, glyph caches) mapped on their own
// so that freeing them gives the memory back at once. Called before any thread starts.
void useCompactHeap();

// Gives the heap's free pages back to the system, after a large part of the interface has
// been deleted.
void releaseFreeHeapMemory();

} // namespace platform
