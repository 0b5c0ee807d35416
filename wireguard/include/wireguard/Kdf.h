#pragma once

#include "wireguard/Crypto.h"

namespace wireguard {

// HMAC-BLAKE2s and the HKDF-style key derivation of the Noise handshake.
class Kdf
{
public:
    static Key hmac(ByteView key, ByteView input);
    // The first one, two or three outputs of the derivation chain keyed by chainingKey.
    static Key derive1(const Key &chainingKey, ByteView input);
    static std::array<Key, 2> derive2(const Key &chainingKey, ByteView input);
    static std::array<Key, 3> derive3(const Key &chainingKey, ByteView input);

private:
    template <std::size_t N>
    static std::array<Key, N> derive(const Key &chainingKey, ByteView input);
};

} // namespace wireguard
