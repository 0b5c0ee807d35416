#include "platform/WindowTheme.h"

namespace platform {

// The window managers of Linux desktops draw no frame for a frameless window.
void useDarkWindowFrame(std::uintptr_t) {}

} // namespace platform
