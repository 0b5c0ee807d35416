/*
 * Rejects repeated or too old packet counters with a sliding bitmap, in which bit n stands for the
 * counter newest - n.
 */
#include "wireguard/ReplayWindow.h"

namespace wireguard {

bool ReplayWindow::accept(std::uint64_t counter)
{
    if (!any || counter > newest) {
        // From newest 10, counter 13 shifts by 3, so 10 moves to bit 3. A shift of the full width
        // or more clears the map instead, as shifting that far is undefined.
        const std::uint64_t shift = any ? counter - newest : width;
        seen = shift >= width ? 0 : seen << shift;
        seen |= 1;
        newest = counter;
        any = true;
        return true;
    }
    const std::uint64_t behind = newest - counter;
    if (behind >= width || (seen >> behind & 1) != 0)
        return false;
    seen |= std::uint64_t(1) << behind;
    return true;
}

} // namespace wireguard
