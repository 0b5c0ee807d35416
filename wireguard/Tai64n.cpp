/*
 * Produces 12-byte timestamps: eight bytes of seconds, then four of nanoseconds, both big-endian
 * so that comparing the bytes compares the times. The stamp returned by now never goes backwards
 * within a process.
 */
#include "wireguard/Tai64n.h"

#include <mutex>

namespace wireguard {

namespace {
constexpr std::uint64_t labelBase = 0x400000000000000aULL;
constexpr std::uint32_t whitenerMask = 0x1000000 - 1;
} // namespace

Tai64n::Stamp Tai64n::fromTime(std::chrono::system_clock::time_point instant)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(instant.time_since_epoch()).count();
    std::int64_t seconds = sinceEpoch / 1000000000;
    std::int64_t nanos = sinceEpoch % 1000000000;
    // Division truncates toward zero, so times before the epoch need a borrow: -1 ns becomes
    // second -1 and 999999999 ns.
    if (nanos < 0) {
        nanos += 1000000000;
        --seconds;
    }
    const std::uint64_t label = labelBase + static_cast<std::uint64_t>(seconds);
    // Clearing the low 24 bits coarsens the time to steps of 16777216 ns; 20000000 ns becomes
    // 16777216.
    const std::uint32_t whitened = static_cast<std::uint32_t>(nanos) & ~whitenerMask;
    Stamp stamp;
    for (int i = 0; i < 8; ++i)
        stamp[i] = static_cast<std::uint8_t>(label >> (56 - 8 * i));
    for (int i = 0; i < 4; ++i)
        stamp[8 + i] = static_cast<std::uint8_t>(whitened >> (24 - 8 * i));
    return stamp;
}

Tai64n::Stamp Tai64n::now()
{
    static std::mutex mutex;
    static Stamp latest{};
    const Stamp current = fromTime(std::chrono::system_clock::now());
    const std::lock_guard lock(mutex);
    // If the system clock steps back, the latest stamp is repeated. Calls within one step also get
    // equal stamps.
    if (latest < current)
        latest = current;
    return latest;
}

} // namespace wireguard
