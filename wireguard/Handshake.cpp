/*
 * Carries out both sides of WireGuard's Noise handshake. The initiator calls createInitiation()
 * and then consumeResponse(); the responder calls consumeInitiation(), acceptInitiation() and
 * createResponse(). Both sides mix the same values in the same order into a chaining key and a
 * running hash, so any difference makes the next decryption fail. deriveKeypair() ends either path
 * by turning the chaining key into session keys and wiping the state.
 */
#include "wireguard/Handshake.h"

#include "wireguard/Kdf.h"

#include <algorithm>
#include <string_view>

namespace wireguard {

namespace {

// Both strings are hashed into the starting state, so changing a single byte breaks the handshake
// with other implementations.
constexpr std::string_view construction = "Noise_IKpsk2_25519_ChaChaPoly_BLAKE2s";
constexpr std::string_view identifier = "WireGuard v1 zx2c4 Jason@zx2c4.com";
// An initiation accepted less than this after the previous one counts as a flood.
constexpr auto initiationRate = std::chrono::milliseconds(20);

ByteView text(std::string_view s)
{
    return ByteView(reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
}

// One step of the handshake: mixes a Diffie-Hellman result into the chaining key and returns
// the AEAD key derived alongside, or nothing when the result is zero.
std::optional<Key> mixDh(Key &chainingKey, const Key &privateKey, const Key &publicKey)
{
    auto shared = Crypto::dh(privateKey, publicKey);
    if (!shared)
        return std::nullopt;
    auto [next, key] = Kdf::derive2(chainingKey, *shared);
    Crypto::wipe(*shared);
    chainingKey = next;
    return key;
}

template <std::size_t N> void copyInto(std::array<std::uint8_t, N> &out, const Bytes &in)
{
    // The input must hold at least N bytes; the callers pass AEAD results whose length matches the
    // field.
    std::copy_n(in.begin(), N, out.begin());
}

} // namespace

Handshake::~Handshake()
{
    clear();
}

const Key &Handshake::initialChainingKey()
{
    static const Key key = Crypto::hash({text(construction)});
    return key;
}

const Key &Handshake::initialHash()
{
    static const Key h = Crypto::hash({initialChainingKey(), text(identifier)});
    return h;
}

std::optional<Initiation> Handshake::createInitiation(const StaticIdentity &own,
                                                      const Key &peerPublic,
                                                      const Key &ephemeralPrivate,
                                                      std::uint32_t senderIndex,
                                                      const Tai64n::Stamp &timestamp)
{
    // Abandons any handshake in progress, in either role.
    clear();
    Initiation message;
    message.sender = senderIndex;
    chainingKey = initialChainingKey();
    hash = Crypto::hash({initialHash(), peerPublic});
    localEphemeral = ephemeralPrivate;
    message.ephemeral = Crypto::publicKey(ephemeralPrivate);
    chainingKey = Kdf::derive1(chainingKey, message.ephemeral);
    hash = Crypto::hash({hash, message.ephemeral});

    auto key = mixDh(chainingKey, localEphemeral, peerPublic);
    if (!key) {
        clear();
        return std::nullopt;
    }
    // The hash so far is the additional data, and the ciphertext is hashed in afterwards. The
    // receiver must follow the same order. Nonce 0 is fine here because each derived key seals a
    // single message.
    copyInto(message.encryptedStatic,
             Crypto::seal(*key, Crypto::counterNonce(0), own.publicKey, hash));
    hash = Crypto::hash({hash, message.encryptedStatic});

    // Mixing in both static keys proves the sender's identity and yields a new key for the
    // timestamp.
    key = mixDh(chainingKey, own.privateKey, peerPublic);
    if (!key) {
        clear();
        return std::nullopt;
    }
    copyInto(message.encryptedTimestamp,
             Crypto::seal(*key, Crypto::counterNonce(0), timestamp, hash));
    hash = Crypto::hash({hash, message.encryptedTimestamp});
    Crypto::wipe(*key);

    remoteStatic = peerPublic;
    local = senderIndex;
    // Set last, so consumeResponse() cannot run on a half-built handshake.
    current = State::InitiationCreated;
    return message;
}

bool Handshake::consumeResponse(const StaticIdentity &own, const Response &response, const Key &psk)
{
    if (current != State::InitiationCreated || response.receiver != local)
        return false;
    // Work is done on copies until the response proves authentic, so a forged one leaves the
    // handshake able to accept the real one.
    Key nextHash = Crypto::hash({hash, response.ephemeral});
    Key nextChainingKey = Kdf::derive1(chainingKey, response.ephemeral);
    // Ephemeral first, then static, to match the order in createResponse().
    for (const Key *privateKey : std::array<const Key *, 2>{&localEphemeral, &own.privateKey}) {
        auto shared = Crypto::dh(*privateKey, response.ephemeral);
        if (!shared)
            return false;
        nextChainingKey = Kdf::derive1(nextChainingKey, *shared);
        Crypto::wipe(*shared);
    }
    // The preshared key enters here: tau goes into the hash and key opens the empty payload, so a
    // differing preshared key makes the tag check fail.
    auto [chained, tau, key] = Kdf::derive3(nextChainingKey, psk);
    nextHash = Crypto::hash({nextHash, tau});
    const bool authentic =
        Crypto::open(key, Crypto::counterNonce(0), response.encryptedNothing, nextHash).has_value();
    Crypto::wipe(key);
    Crypto::wipe(tau);
    if (!authentic)
        return false;
    chainingKey = chained;
    hash = Crypto::hash({nextHash, response.encryptedNothing});
    remote = response.sender;
    current = State::ResponseConsumed;
    return true;
}

// Changes no handshake state, because the peer is unknown until its static key has been decrypted.
// The caller finds the peer and passes the result to acceptInitiation().
std::optional<ConsumedInitiation> Handshake::consumeInitiation(const StaticIdentity &own,
                                                               const Initiation &initiation)
{
    ConsumedInitiation out;
    out.sender = initiation.sender;
    out.remoteEphemeral = initiation.ephemeral;
    out.chainingKey = initialChainingKey();
    out.hash = Crypto::hash({initialHash(), own.publicKey});
    out.hash = Crypto::hash({out.hash, initiation.ephemeral});
    out.chainingKey = Kdf::derive1(out.chainingKey, initiation.ephemeral);

    auto key = mixDh(out.chainingKey, own.privateKey, initiation.ephemeral);
    if (!key)
        return std::nullopt;
    const auto peerStatic =
        Crypto::open(*key, Crypto::counterNonce(0), initiation.encryptedStatic, out.hash);
    if (!peerStatic)
        return std::nullopt;
    copyInto(out.peerStatic, *peerStatic);
    out.hash = Crypto::hash({out.hash, initiation.encryptedStatic});

    // Uses the static key just decrypted, so a timestamp that opens shows the sender holds the
    // matching private key.
    key = mixDh(out.chainingKey, own.privateKey, out.peerStatic);
    if (!key)
        return std::nullopt;
    const auto timestamp =
        Crypto::open(*key, Crypto::counterNonce(0), initiation.encryptedTimestamp, out.hash);
    Crypto::wipe(*key);
    if (!timestamp)
        return std::nullopt;
    copyInto(out.timestamp, *timestamp);
    out.hash = Crypto::hash({out.hash, initiation.encryptedTimestamp});
    return out;
}

bool Handshake::acceptInitiation(const ConsumedInitiation &initiation, Clock::time_point now)
{
    // The timestamp must be strictly newer, so an exact replay is refused.
    if (!(latestTimestamp < initiation.timestamp))
        return false;
    // A gap of exactly 20 ms is still refused. Refused attempts do not move lastInitiationTaken,
    // so they do not prolong the wait.
    if (lastInitiationTaken && now - *lastInitiationTaken <= initiationRate)
        return false;
    clear();
    latestTimestamp = initiation.timestamp;
    lastInitiationTaken = now;
    chainingKey = initiation.chainingKey;
    hash = initiation.hash;
    remoteEphemeral = initiation.remoteEphemeral;
    remoteStatic = initiation.peerStatic;
    remote = initiation.sender;
    current = State::InitiationConsumed;
    return true;
}

// Expects acceptInitiation() to have succeeded just before, since it continues from that chaining
// key and hash and does not test the state.
Response Handshake::createResponse(const Key &psk, const Key &ephemeralPrivate,
                                   std::uint32_t senderIndex)
{
    Response message;
    message.sender = senderIndex;
    message.receiver = remote;
    localEphemeral = ephemeralPrivate;
    message.ephemeral = Crypto::publicKey(ephemeralPrivate);
    hash = Crypto::hash({hash, message.ephemeral});
    chainingKey = Kdf::derive1(chainingKey, message.ephemeral);
    // The remote ephemeral key gives the first secret and the remote static key the second,
    // mirroring the initiator's loop.
    for (const Key *publicKey : std::array<const Key *, 2>{&remoteEphemeral, &remoteStatic}) {
        auto shared = Crypto::dh(localEphemeral, *publicKey);
        // A zero result leaves the chaining key unmixed; the initiator then fails to open.
        if (shared) {
            chainingKey = Kdf::derive1(chainingKey, *shared);
            Crypto::wipe(*shared);
        }
    }
    auto [chained, tau, key] = Kdf::derive3(chainingKey, psk);
    chainingKey = chained;
    hash = Crypto::hash({hash, tau});
    copyInto(message.encryptedNothing, Crypto::seal(key, Crypto::counterNonce(0), {}, hash));
    hash = Crypto::hash({hash, message.encryptedNothing});
    Crypto::wipe(key);
    Crypto::wipe(tau);
    local = senderIndex;
    current = State::ResponseCreated;
    return message;
}

std::unique_ptr<Keypair> Handshake::deriveKeypair()
{
    const bool initiator = current == State::ResponseConsumed;
    // Any other state has no finished handshake, so the result is null.
    if (!initiator && current != State::ResponseCreated)
        return nullptr;
    auto [first, second] = Kdf::derive2(chainingKey, {});
    // Both sides derive the same two keys, and the responder swaps them so that one side's sending
    // key is the other's receiving key.
    auto keypair = initiator ? std::make_unique<Keypair>(first, second, local, remote, true)
                             : std::make_unique<Keypair>(second, first, local, remote, false);
    Crypto::wipe(first);
    Crypto::wipe(second);
    // Returns to Zeroed, so a handshake yields one keypair and a second call gives null.
    clear();
    return keypair;
}

// Leaves latestTimestamp and lastInitiationTaken alone, so replay and rate checks outlive a single
// handshake.
void Handshake::clear()
{
    Crypto::wipe(chainingKey);
    Crypto::wipe(hash);
    Crypto::wipe(localEphemeral);
    Crypto::wipe(remoteEphemeral);
    current = State::Zeroed;
}

} // namespace wireguard
