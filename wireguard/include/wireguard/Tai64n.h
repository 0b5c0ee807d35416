#pragma once

#include "wireguard/Messages.h"

#include <chrono>

namespace wireguard {

// TAI64N labels as initiations carry them: big-endian seconds since 1970 plus 2^62 + 10,
// then big-endian nanoseconds with the low 24 bits cleared so the label does not leak a
// precise clock. Byte order makes plain array comparison the comparison of instants.
class Tai64n
{
public:
    using Stamp = std::array<std::uint8_t, timestampSize>;

    static Stamp fromTime(std::chrono::system_clock::time_point instant);
    // The current label; never earlier than one handed out before within this process, so a
    // clock stepped back cannot make a node drop our initiations.
    static Stamp now();
};

} // namespace wireguard
