#pragma once

#include "wireguard/Key.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

namespace wireguard {

using ByteView = std::span<const std::uint8_t>;

// Thin wrappers over libsodium and libb2: the only place the library touches a primitive.
class Crypto
{
public:
    static constexpr std::size_t macSize = 16;
    static constexpr std::size_t tagSize = 16;
    static constexpr std::size_t nonceSize = 12;
    static constexpr std::size_t extendedNonceSize = 24;
    using Mac = std::array<std::uint8_t, macSize>;
    using Nonce = std::array<std::uint8_t, nonceSize>;
    using ExtendedNonce = std::array<std::uint8_t, extendedNonceSize>;

    // False when libsodium cannot start; nothing else may be called then.
    static bool initialise();

    // BLAKE2s-256 of the concatenated parts.
    static Key hash(std::initializer_list<ByteView> parts);
    // BLAKE2s-128 keyed with the given key.
    static Mac mac(ByteView key, ByteView input);

    static Key generatePrivateKey();
    static Key publicKey(const Key &privateKey);
    // X25519; empty when the result is all zeros (a low-order point).
    static std::optional<Key> dh(const Key &privateKey, const Key &publicKey);

    // The nonce WireGuard uses: 32 zero bits followed by the little-endian counter.
    static Nonce counterNonce(std::uint64_t counter);
    // ChaCha20-Poly1305 (IETF): ciphertext followed by the 16-byte tag.
    static Bytes seal(const Key &key, const Nonce &nonce, ByteView plaintext, ByteView ad);
    static std::optional<Bytes> open(const Key &key, const Nonce &nonce, ByteView sealed,
                                     ByteView ad);
    // XChaCha20-Poly1305.
    static Bytes sealExtended(const Key &key, const ExtendedNonce &nonce, ByteView plaintext,
                              ByteView ad);
    static std::optional<Bytes> openExtended(const Key &key, const ExtendedNonce &nonce,
                                             ByteView sealed, ByteView ad);

    static void randomFill(std::span<std::uint8_t> out);
    static std::uint32_t randomIndex();
    static void wipe(std::span<std::uint8_t> secret);
    static bool equalInConstantTime(ByteView a, ByteView b);
    static bool isZero(ByteView bytes);
};

} // namespace wireguard
