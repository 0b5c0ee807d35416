#include "platform/WindowTheme.h"

#include <dwmapi.h>
#include <windows.h>

namespace platform {

void useDarkWindowFrame(std::uintptr_t nativeWindow)
{
    constexpr DWORD immersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
    const BOOL enabled = TRUE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(nativeWindow), immersiveDarkMode, &enabled,
                          sizeof(enabled));
}

} // namespace platform
