/*
 * Turns the outcome of each exchange into round-trip and loss figures. Both outcomes pass through
 * remember(), which keeps the newest `window` results; the last round trip and the run of misses
 * live outside that window.
 */
#include "LinkQuality.h"

#include <algorithm>

void LinkQuality::remember(bool answer)
{
    recent.push_back(answer);
    if (recent.size() > window)
        recent.pop_front();
}

void LinkQuality::answered(std::chrono::microseconds roundTrip)
{
    lastRoundTrip = roundTrip;
    missedInARow = 0;
    remember(true);
}

void LinkQuality::unanswered()
{
    ++missedInARow;
    remember(false);
}

std::optional<int> LinkQuality::rttMilliseconds() const
{
    if (!lastRoundTrip)
        return std::nullopt;
    // The client shows only figures above 0: a sub-millisecond round trip counts as 1.
    return std::max(1, int((lastRoundTrip->count() + 500) / 1000));
}

double LinkQuality::lossPercent() const
{
    if (recent.empty())
        return 0;
    // Until the window fills, the divisor is the number recorded so far: one miss among four gives
    // 25.
    const auto lost = std::count(recent.begin(), recent.end(), false);
    return 100.0 * double(lost) / double(recent.size());
}
