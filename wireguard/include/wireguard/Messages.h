#pragma once

#include "wireguard/Crypto.h"

#include <array>
#include <cstdint>
#include <optional>

namespace wireguard {

// The four WireGuard messages on the wire. Each one knows its exact size, writes itself
// little-endian and reads itself back only from a buffer of that exact size and type.
enum class MessageType : std::uint8_t {
    Initiation = 1,
    Response = 2,
    CookieReply = 3,
    Transport = 4,
};

constexpr std::size_t timestampSize = 12;
// Trailing mac1 and mac2 of initiations and responses.
constexpr std::size_t macsSize = 2 * Crypto::macSize;

std::optional<MessageType> messageTypeOf(ByteView packet);

struct Initiation
{
    static constexpr std::size_t size = 148;
    std::uint32_t sender = 0;
    Key ephemeral{};
    std::array<std::uint8_t, keySize + Crypto::tagSize> encryptedStatic{};
    std::array<std::uint8_t, timestampSize + Crypto::tagSize> encryptedTimestamp{};
    Crypto::Mac mac1{};
    Crypto::Mac mac2{};

    Bytes serialize() const;
    static std::optional<Initiation> parse(ByteView packet);
};

struct Response
{
    static constexpr std::size_t size = 92;
    std::uint32_t sender = 0;
    std::uint32_t receiver = 0;
    Key ephemeral{};
    std::array<std::uint8_t, Crypto::tagSize> encryptedNothing{};
    Crypto::Mac mac1{};
    Crypto::Mac mac2{};

    Bytes serialize() const;
    static std::optional<Response> parse(ByteView packet);
};

struct CookieReply
{
    static constexpr std::size_t size = 64;
    std::uint32_t receiver = 0;
    Crypto::ExtendedNonce nonce{};
    std::array<std::uint8_t, Crypto::macSize + Crypto::tagSize> encryptedCookie{};

    Bytes serialize() const;
    static std::optional<CookieReply> parse(ByteView packet);
};

struct TransportHeader
{
    static constexpr std::size_t size = 16;
    // The smallest transport message: a header and the tag of an empty payload (a keepalive).
    static constexpr std::size_t minimumMessageSize = size + Crypto::tagSize;
    std::uint32_t receiver = 0;
    std::uint64_t counter = 0;

    // The header followed by the sealed payload.
    Bytes serialize(ByteView sealedPayload) const;
    static std::optional<TransportHeader> parse(ByteView packet);
};

} // namespace wireguard
