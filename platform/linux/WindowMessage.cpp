#include "platform/WindowMessage.h"

namespace platform {

// Linux window systems deliver no Windows messages.
bool readWindowMessage(const void *, WindowMessage &)
{
    return false;
}

} // namespace platform
