#pragma once

#include "wireguard/Key.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One attempt: a fresh WireGuard device, one handshake initiation, and the handshake time
// read back through the configuration protocol.
class HandshakeSampler
{
public:
    static constexpr std::chrono::milliseconds defaultPollLimit{2500};
    static constexpr std::chrono::milliseconds defaultPollInterval{25};

    explicit HandshakeSampler(std::chrono::milliseconds pollLimit = defaultPollLimit,
                              std::chrono::milliseconds pollInterval = defaultPollInterval);

    // The handshake time in milliseconds (at least 1), or -1 when the attempt failed.
    std::int64_t sample(const std::string &configuration, const wireguard::Key &publicKey) const;

    // From a "get" text: the whole milliseconds from start to the peer's last handshake,
    // truncated and at least 1; nothing while last_handshake_time_sec is not above 0.
    static std::optional<std::int64_t>
    handshakeMilliseconds(std::string_view getText, std::chrono::system_clock::time_point start);

private:
    std::chrono::milliseconds pollLimit;
    std::chrono::milliseconds pollInterval;
};
