/*
 * Asks the desktop window manager for a dark window frame; the result is ignored, so a refusal
 * goes unreported.
 */
#include "platform/WindowTheme.h"

#include <windows.h>
#include <dwmapi.h>

namespace platform {

void useDarkWindowFrame(std::uintptr_t nativeWindow)
{
    constexpr DWORD immersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
    const BOOL enabled = TRUE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(nativeWindow), immersiveDarkMode, &enabled,
                          sizeof(enabled));
}

} // namespace platform
