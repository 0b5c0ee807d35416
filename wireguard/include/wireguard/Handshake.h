#pragma once

#include "wireguard/Keypair.h"
#include "wireguard/Tai64n.h"

#include <chrono>
#include <memory>

namespace wireguard {

// A device's own long-term key pair.
struct StaticIdentity
{
    Key privateKey{};
    Key publicKey{};
};

// What an initiation reveals once decrypted with the responder's static key.
struct ConsumedInitiation
{
    Key peerStatic{};
    Tai64n::Stamp timestamp{};
    std::uint32_t sender = 0;
    Key remoteEphemeral{};
    Key chainingKey{};
    Key hash{};
};

// The Noise IKpsk2 handshake with one peer, in either role.
class Handshake
{
public:
    enum class State {
        Zeroed,
        InitiationCreated,
        InitiationConsumed,
        ResponseCreated,
        ResponseConsumed
    };
    using Clock = std::chrono::steady_clock;

    Handshake() = default;
    ~Handshake();
    Handshake(const Handshake &) = delete;
    Handshake &operator=(const Handshake &) = delete;

    // Initiator: a fresh initiation (macs still zero) from the given ephemeral key, index and
    // timestamp. Empty when a Diffie-Hellman result is zero.
    std::optional<Initiation> createInitiation(const StaticIdentity &own, const Key &peerPublic,
                                               const Key &ephemeralPrivate,
                                               std::uint32_t senderIndex,
                                               const Tai64n::Stamp &timestamp);
    // Initiator: true when the response answers our pending initiation and authenticates.
    bool consumeResponse(const StaticIdentity &own, const Response &response, const Key &psk);

    // Responder: decrypts an initiation addressed to this identity; empty if it does not open.
    static std::optional<ConsumedInitiation> consumeInitiation(const StaticIdentity &own,
                                                               const Initiation &initiation);
    // Responder: takes a consumed initiation unless its timestamp is not newer than the last
    // one taken, or it comes too soon after the last one (a replay or a flood).
    bool acceptInitiation(const ConsumedInitiation &initiation, Clock::time_point now);
    Response createResponse(const Key &psk, const Key &ephemeralPrivate, std::uint32_t senderIndex);

    // After ResponseConsumed or ResponseCreated: the transport keys; the handshake is zeroed.
    std::unique_ptr<Keypair> deriveKeypair();

    State state() const { return current; }
    std::uint32_t localIndex() const { return local; }

    static const Key &initialChainingKey();
    static const Key &initialHash();

private:
    void clear();

    State current = State::Zeroed;
    Key chainingKey{};
    Key hash{};
    Key localEphemeral{};
    Key remoteEphemeral{};
    Key remoteStatic{};
    std::uint32_t local = 0;
    std::uint32_t remote = 0;
    Tai64n::Stamp latestTimestamp{};
    std::optional<Clock::time_point> lastInitiationTaken;
};

} // namespace wireguard
