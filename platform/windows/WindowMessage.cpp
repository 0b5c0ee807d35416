/*
 * Copies the window, message number and wParam out of a native message, which must point to a MSG.
 */
#include "platform/WindowMessage.h"

#include <windows.h>

namespace platform {

bool readWindowMessage(const void *nativeMessage, WindowMessage &out)
{
    const auto *msg = static_cast<const MSG *>(nativeMessage);
    out.window = reinterpret_cast<std::uintptr_t>(msg->hwnd);
    out.message = msg->message;
    out.wParam = msg->wParam;
    return true;
}

} // namespace platform
