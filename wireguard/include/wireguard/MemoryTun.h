#pragma once

#include "wireguard/Key.h"

#include <deque>
#include <mutex>
#include <optional>

namespace wireguard {

// A packet device with no operating-system interface behind it: always up, and whatever the
// device decrypts waits here (up to a bound) instead of reaching the system.
class MemoryTun
{
public:
    static constexpr std::size_t capacity = 256;

    bool isUp() const { return true; }
    // Stores a decrypted packet; the oldest one is dropped when the queue is full.
    void write(Bytes packet);
    std::optional<Bytes> read();

private:
    std::mutex mutex;
    std::deque<Bytes> packets;
};

} // namespace wireguard
