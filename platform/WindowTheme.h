#pragma once

#include <cstdint>

namespace platform {

// Asks the window manager for the dark title-bar and frame treatment of a native window.
// The answer is ignored; where the system has no such treatment this does nothing.
void useDarkWindowFrame(std::uintptr_t nativeWindow);

} // namespace platform
