#include "pause/PreciseSleep.h"

#include <thread>

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {

// Sleep() and ordinary timers end on the system's timer tick, 15.6 ms unless some program asked
// for finer ones, so a 150 ms pause could last 166 ms. A high-resolution waitable timer (Windows
// 10 1803 and later) ends within about a millisecond without changing the tick for the whole
// system; where there is none, the pause falls back to the standard sleep.
void sleepPrecisely(std::chrono::milliseconds duration)
{
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (!timer) {
        std::this_thread::sleep_for(duration);
        return;
    }
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(duration.count()) * 10000; // relative, in 100 ns
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
        WaitForSingleObject(timer, INFINITE);
    else
        std::this_thread::sleep_for(duration);
    CloseHandle(timer);
}

} // namespace platform
