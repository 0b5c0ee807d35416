#pragma once

#include "wireguard/Key.h"

#include <chrono>
#include <memory>
#include <string>

namespace wireguard {

class Device;

// A WireGuard node for tests and local tools: a device that listens on one local address
// (127.0.0.1 unless told otherwise) on a free port, knows exactly one peer, answers its
// initiations on its own worker thread and counts the sessions that peer confirms.
//
//     wireguard::Responder node({nodePrivate, clientPublic, psk});
//     // give the client node.endpoint() and node.publicKey(), let it handshake
//     node.waitForConfirmedSessions(1, std::chrono::seconds(2));
class Responder
{
public:
    struct Options
    {
        Key privateKey{};
        Key peerPublicKey{};
        Key presharedKey{}; // all zeros: none
        std::string address = "127.0.0.1";
        std::uint16_t port = 0; // 0: any free port
    };

    explicit Responder(const Options &options);
    ~Responder();
    Responder(const Responder &) = delete;
    Responder &operator=(const Responder &) = delete;

    // False when the socket could not be bound; nothing else then works.
    bool isRunning() const;
    std::uint16_t port() const;
    // "127.0.0.1:port", or "[::1]:port" for an IPv6 address.
    std::string endpoint() const;
    Key publicKey() const;

    std::uint64_t confirmedSessions() const;
    bool waitForConfirmedSessions(std::uint64_t count, std::chrono::milliseconds timeout);
    // A silent node drops everything it receives, as an unreachable node would.
    void setSilent(bool silent);
    // Under load, the node answers initiations with cookie replies until mac2 is valid.
    void setUnderLoad(bool underLoad);

    Device &device();

private:
    Key ownPublicKey;
    std::string address;
    std::unique_ptr<Device> node;
    bool running = false;
};

} // namespace wireguard
