/*
 * Starts a WireGuard device with a fresh key on loopback and puts one UDP relay per route in front
 * of its port. The constructor reports a refused step by storing the first failure as text and
 * returning, so the caller must check that text before using the node. Peers are added and removed
 * later, as configuration text given to the running device.
 */
#include "DevNode.h"

#include "wireguard/Crypto.h"
#include "wireguard/Hex.h"

#include <asio/ip/address_v4.hpp>

DevNode::DevNode(asio::io_context &io, std::string id, const std::vector<Route> &routes)
    : nodeId(std::move(id))
{
    wireguard::Crypto::initialise();
    wireguard::Key privateKey = wireguard::Crypto::generatePrivateKey();
    ownPublicKey = wireguard::Crypto::publicKey(privateKey);
    device = std::make_unique<wireguard::Device>(
        std::make_unique<wireguard::MemoryTun>(),
        std::make_unique<wireguard::UdpBind>(asio::ip::address_v4::loopback()));
    const auto refused = device->ipcSet("private_key=" + wireguard::Hex::encode(privateKey) + "\n");
    // Wiped before the result is examined, so the key array is cleared on the failure path too.
    wireguard::Crypto::wipe(privateKey);
    if (refused || device->up()) {
        startFailure = "node " + nodeId + ": the WireGuard device did not start";
        return;
    }
    const asio::ip::udp::endpoint inner(asio::ip::address_v4::loopback(), device->listenPort());
    for (const Route &route : routes) {
        auto relay = std::make_unique<RouteRelay>(io, route.port, inner, route.behaviour);
        if (relay->port() == 0) {
            startFailure = "route " + route.id + ": UDP port " + std::to_string(route.port) +
                           " on 127.0.0.1 is not free";
            return;
        }
        relays.emplace_back(route.id, std::move(relay));
    }
}

DevNode::~DevNode()
{
    if (device)
        device->close();
}

std::uint16_t DevNode::portOf(const std::string &routeId) const
{
    for (const auto &[id, relay] : relays)
        if (id == routeId)
            return relay->port();
    return 0;
}

bool DevNode::addPeer(const wireguard::Key &clientPublic, const std::string &tunnelAddresses)
{
    std::string config = "public_key=" + wireguard::Hex::encode(clientPublic) + "\n";
    std::size_t start = 0;
    while (start <= tunnelAddresses.size()) {
        const std::size_t comma =
            std::min(tunnelAddresses.find(',', start), tunnelAddresses.size());
        std::string entry = tunnelAddresses.substr(start, comma - start);
        entry.erase(0, entry.find_first_not_of(' '));
        if (!entry.empty())
            config += "allowed_ip=" + entry + "\n";
        start = comma + 1;
    }
    return !device->ipcSet(config);
}

void DevNode::removePeer(const wireguard::Key &clientPublic)
{
    device->ipcSet("public_key=" + wireguard::Hex::encode(clientPublic) + "\nremove=true\n");
}

bool DevNode::setSilent(const std::string &id, bool silent)
{
    bool found = false;
    // The loop runs to the end because the node's own id matches each of its relays.
    for (const auto &[routeId, relay] : relays) {
        if (id == nodeId || id == routeId) {
            relay->setSilent(silent);
            found = true;
        }
    }
    return found;
}
