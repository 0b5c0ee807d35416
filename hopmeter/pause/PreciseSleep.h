#pragma once

#include <chrono>

namespace platform {

// Sleeps for the duration, ending as close after it as the system allows: the pause between
// two attempts counts in the probe's wall time.
void sleepPrecisely(std::chrono::milliseconds duration);

} // namespace platform
