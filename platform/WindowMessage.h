#pragma once

#include <cstdint>

namespace platform {

// The parts of a native window message that the window frame looks at.
struct WindowMessage
{
    std::uintptr_t window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
};

// Reads a message that the toolkit hands to native event filters under the event type
// "windows_generic_MSG". False where the system has no such messages.
bool readWindowMessage(const void *nativeMessage, WindowMessage &out);

} // namespace platform
