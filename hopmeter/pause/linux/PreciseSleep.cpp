#include "pause/PreciseSleep.h"

#include <thread>

namespace platform {

// The kernel's high-resolution timers end a sleep within tens of microseconds.
void sleepPrecisely(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

} // namespace platform
