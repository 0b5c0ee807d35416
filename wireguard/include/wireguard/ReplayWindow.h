#pragma once

#include <cstdint>

namespace wireguard {

// Refuses transport counters seen before or too far behind the newest one.
class ReplayWindow
{
public:
    // True, and the counter recorded, when it has not been seen and still lies in the window.
    bool accept(std::uint64_t counter);

private:
    static constexpr std::uint64_t width = 64;
    std::uint64_t newest = 0;
    std::uint64_t seen = 0; // bit i: newest - i was accepted
    bool any = false;
};

} // namespace wireguard
