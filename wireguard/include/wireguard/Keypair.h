#pragma once

#include "wireguard/Messages.h"
#include "wireguard/ReplayWindow.h"

#include <mutex>

namespace wireguard {

// The two transport keys one completed handshake produced, with their counters.
class Keypair
{
public:
    Keypair(const Key &sendKey, const Key &receiveKey, std::uint32_t localIndex,
            std::uint32_t remoteIndex, bool initiator);
    ~Keypair();
    Keypair(const Keypair &) = delete;
    Keypair &operator=(const Keypair &) = delete;

    // A whole transport message carrying the payload (empty for a keepalive).
    Bytes seal(ByteView payload);
    // The payload of a transport message for this keypair; empty when forged or replayed.
    std::optional<Bytes> open(const TransportHeader &header, ByteView message);

    std::uint32_t localIndex() const { return local; }
    bool isInitiator() const { return initiator; }

private:
    Key sendKey;
    Key receiveKey;
    std::uint32_t local;
    std::uint32_t remote;
    bool initiator;
    std::mutex mutex;
    std::uint64_t sendCounter = 0;
    ReplayWindow replay;
};

} // namespace wireguard
