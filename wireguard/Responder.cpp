/*
 * Runs a Device with a single peer on a given local address, configured through the same text
 * protocol that ipcSet accepts. The constructor does all the setup and records in running whether
 * it worked; the other methods mostly forward to the node. An address that does not parse leaves
 * node empty, hence the null checks in those methods.
 */
#include "wireguard/Responder.h"

#include "wireguard/Device.h"
#include "wireguard/Hex.h"

namespace wireguard {

// The comma expression makes Crypto::initialise run before the public key is computed, as no other
// Crypto call may precede it.
Responder::Responder(const Options &options)
    : ownPublicKey((Crypto::initialise(), Crypto::publicKey(options.privateKey))),
      address(options.address)
{
    std::error_code error;
    const auto local = asio::ip::make_address(options.address, error);
    if (error)
        return;
    node =
        std::make_unique<Device>(std::make_unique<MemoryTun>(), std::make_unique<UdpBind>(local));
    std::string config = "private_key=" + Hex::encode(options.privateKey) + "\n";
    // The device's own lines must come before public_key, since every line after that one is
    // applied to the peer. Leaving out port 0 lets the device take any free port.
    if (options.port != 0)
        config += "listen_port=" + std::to_string(options.port) + "\n";
    config += "public_key=" + Hex::encode(options.peerPublicKey) + "\n";
    if (!Crypto::isZero(options.presharedKey))
        config += "preshared_key=" + Hex::encode(options.presharedKey) + "\n";
    // Both calls report failure with a value that tests true, and up is not attempted when the
    // configuration was refused.
    running = !node->ipcSet(config) && !node->up();
}

Responder::~Responder() = default;

bool Responder::isRunning() const
{
    return running;
}

std::uint16_t Responder::port() const
{
    return running ? node->listenPort() : 0;
}

std::string Responder::endpoint() const
{
    const std::string portText = std::to_string(port());
    // A colon marks an IPv6 address, which needs brackets to keep its own colons apart from the
    // port's.
    return address.find(':') != std::string::npos ? "[" + address + "]:" + portText
                                                  : address + ":" + portText;
}

Key Responder::publicKey() const
{
    return ownPublicKey;
}

std::uint64_t Responder::confirmedSessions() const
{
    return node ? node->confirmedSessions() : 0;
}

bool Responder::waitForConfirmedSessions(std::uint64_t count, std::chrono::milliseconds timeout)
{
    return node && node->waitForConfirmedSessions(count, timeout);
}

void Responder::setSilent(bool silent)
{
    if (node)
        node->setSilent(silent);
}

void Responder::setUnderLoad(bool underLoad)
{
    if (node)
        node->setUnderLoad(underLoad);
}

// Needs a node, so the address given to the constructor must have parsed.
Device &Responder::device()
{
    return *node;
}

} // namespace wireguard
