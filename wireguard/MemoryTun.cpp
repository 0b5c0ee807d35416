/*
 * Queues packets in memory behind a mutex, oldest first. A full queue drops its oldest packet to
 * admit the new one, and reading never waits.
 */
#include "wireguard/MemoryTun.h"

namespace wireguard {

void MemoryTun::write(Bytes packet)
{
    const std::lock_guard lock(mutex);
    if (packets.size() == capacity)
        packets.pop_front();
    packets.push_back(std::move(packet));
}

std::optional<Bytes> MemoryTun::read()
{
    const std::lock_guard lock(mutex);
    if (packets.empty())
        return std::nullopt;
    Bytes packet = std::move(packets.front());
    packets.pop_front();
    return packet;
}

} // namespace wireguard
