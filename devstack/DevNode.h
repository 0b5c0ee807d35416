#pragma once

#include "RouteRelay.h"

#include "wireguard/Device.h"
#include "wireguard/Key.h"

#include <memory>
#include <string>
#include <vector>

// One WireGuard node of the stack: a device of the project's WireGuard library with a key of
// its own on a private loopback port, reached only through its routes' relays, each with its
// own delay and loss. Peers come and go with the grants the account API hands out.
class DevNode
{
public:
    struct Route
    {
        std::string id;
        std::uint16_t port = 0; // 0: any free port
        RouteBehaviour behaviour;
    };

    DevNode(asio::io_context &io, std::string id, const std::vector<Route> &routes);
    ~DevNode();

    // Empty when the device and every route are up, else what failed.
    const std::string &failure() const { return startFailure; }
    const std::string &id() const { return nodeId; }
    const wireguard::Key &publicKey() const { return ownPublicKey; }
    // The public port of a route of this node, 0 when it has no such route.
    std::uint16_t portOf(const std::string &routeId) const;
    bool hasRoute(const std::string &routeId) const { return portOf(routeId) != 0; }

    // Thread-safe.
    bool addPeer(const wireguard::Key &clientPublic, const std::string &tunnelAddresses);
    void removePeer(const wireguard::Key &clientPublic);
    // Cuts (or restores) one route, or every route when the id is the node's own.
    bool setSilent(const std::string &id, bool silent);
    std::uint64_t confirmedSessions() const { return device ? device->confirmedSessions() : 0; }
    // Handshakes the node has answered, over every route (a probe's measurements included).
    std::uint64_t completedHandshakes() const
    {
        return device ? device->completedHandshakes() : 0;
    }

private:
    std::string nodeId;
    wireguard::Key ownPublicKey{};
    std::unique_ptr<wireguard::Device> device;
    std::vector<std::pair<std::string, std::unique_ptr<RouteRelay>>> relays;
    std::string startFailure;
};
