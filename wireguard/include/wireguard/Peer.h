#pragma once

#include "wireguard/AllowedIp.h"
#include "wireguard/CookieGenerator.h"
#include "wireguard/Handshake.h"
#include "wireguard/UdpBind.h"

#include <memory>
#include <vector>

namespace wireguard {

// One configured peer of a device: its configuration and its handshake and session state.
// Everything here is guarded by the owning device's lock; only Device and Uapi touch it.
class Peer
{
public:
    explicit Peer(const Key &publicKey);

    const Key &publicKey() const { return key; }

private:
    friend class Device;
    friend class Uapi;

    Key key;
    Key presharedKey{};
    std::optional<UdpBind::Endpoint> endpoint;
    std::uint16_t persistentKeepalive = 0;
    std::vector<AllowedIp> allowedIps;

    Handshake handshake;
    CookieGenerator cookies;
    std::optional<std::uint32_t> pendingIndex;
    std::shared_ptr<Keypair> current;
    std::shared_ptr<Keypair> previous;
    std::shared_ptr<Keypair> next;
    // Wall-clock nanoseconds since 1970 of the last completed handshake; 0 for never.
    std::int64_t lastHandshakeNanos = 0;
    std::uint64_t txBytes = 0;
    std::uint64_t rxBytes = 0;
};

} // namespace wireguard
