#pragma once

#include "wireguard/Device.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The engine's WireGuard session with the granted node, on one device of the project's
// WireGuard library over a fixed local UDP port. Each exchange is a real handshake: an
// initiation, the node's response and the keepalive that confirms the session; its round
// trip is what the engine reports. No packet of the machine's traffic enters this device.
class TunnelSession
{
public:
    using Clock = std::chrono::steady_clock;

    TunnelSession();
    ~TunnelSession();

    // Configures the device (configuration-protocol text with the keys and the endpoint) and
    // brings it up. Empty on success, else what failed.
    std::string open(const std::string &configuration, const wireguard::Key &nodePublic);
    // One handshake: the round trip, or none when no answer came within `limit` or
    // `stopRequested` turned true while waiting.
    std::optional<std::chrono::microseconds> exchange(Clock::duration limit,
                                                      const std::function<bool()> &stopRequested);
    void close();

private:
    std::unique_ptr<wireguard::Device> device;
    std::shared_ptr<wireguard::Peer> peer;
};
