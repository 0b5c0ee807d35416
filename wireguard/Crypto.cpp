/*
 * Wraps the BLAKE2s and libsodium primitives that the handshake, cookies and sessions are built
 * from. The functions keep no state, and failures come back as false or an empty optional. The
 * plain AEAD pair takes counter nonces, the extended pair longer nonces that can be drawn at
 * random.
 */
#include "wireguard/Crypto.h"

#include <blake2.h>
#include <sodium.h>

namespace wireguard {

bool Crypto::initialise()
{
    // sodium_init() returns 1 when the library is already set up, so a second Device passes as
    // well.
    return sodium_init() >= 0;
}

Key Crypto::hash(std::initializer_list<ByteView> parts)
{
    blake2s_state state;
    blake2s_init(&state, keySize);
    // The parts are hashed as one joined input with no separators, so their order matters but
    // where they are split does not.
    for (const ByteView part : parts)
        blake2s_update(&state, part.data(), part.size());
    Key out;
    blake2s_final(&state, out.data(), out.size());
    return out;
}

Crypto::Mac Crypto::mac(ByteView key, ByteView input)
{
    Mac out;
    // This call takes its three pointers first and then the three lengths in the same order:
    // output, input, key.
    blake2s(out.data(), input.data(), key.data(), out.size(), input.size(), key.size());
    return out;
}

Key Crypto::generatePrivateKey()
{
    Key key;
    randombytes_buf(key.data(), key.size());
    // Curve25519 clamping: the low three bits are cleared, the top bit is cleared and the next one
    // set. A last byte of 0xff becomes 0x7f, and 0x00 becomes 0x40.
    key[0] &= 248;
    key[31] = (key[31] & 127) | 64;
    return key;
}

Key Crypto::publicKey(const Key &privateKey)
{
    Key out;
    crypto_scalarmult_curve25519_base(out.data(), privateKey.data());
    return out;
}

std::optional<Key> Crypto::dh(const Key &privateKey, const Key &publicKey)
{
    Key out;
    // libsodium reports failure when the shared secret is all zero, which a low-order public key
    // causes.
    if (crypto_scalarmult_curve25519(out.data(), privateKey.data(), publicKey.data()) != 0)
        return std::nullopt;
    return out;
}

Crypto::Nonce Crypto::counterNonce(std::uint64_t counter)
{
    Nonce nonce{};
    // The first four bytes stay zero and the counter follows in little-endian order: 258 puts 2 in
    // byte 4 and 1 in byte 5.
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
    return nonce;
}

// The result is the ciphertext followed by the tag, so an empty plaintext still gives tagSize
// bytes. A nonce must not be used twice with the same key.
Bytes Crypto::seal(const Key &key, const Nonce &nonce, ByteView plaintext, ByteView ad)
{
    Bytes out(plaintext.size() + tagSize);
    unsigned long long length = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data(), &length, plaintext.data(),
                                              plaintext.size(), ad.data(), ad.size(), nullptr,
                                              nonce.data(), key.data());
    out.resize(length);
    return out;
}

std::optional<Bytes> Crypto::open(const Key &key, const Nonce &nonce, ByteView sealed, ByteView ad)
{
    // Guards the subtraction below, which would wrap around for input shorter than a tag.
    if (sealed.size() < tagSize)
        return std::nullopt;
    Bytes out(sealed.size() - tagSize);
    unsigned long long length = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(out.data(), &length, nullptr, sealed.data(),
                                                  sealed.size(), ad.data(), ad.size(), nonce.data(),
                                                  key.data()) != 0)
        return std::nullopt;
    // An authentic empty message yields an empty vector, which callers can tell apart from the
    // empty optional of a failure.
    out.resize(length);
    return out;
}

Bytes Crypto::sealExtended(const Key &key, const ExtendedNonce &nonce, ByteView plaintext,
                           ByteView ad)
{
    Bytes out(plaintext.size() + tagSize);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &length, plaintext.data(),
                                               plaintext.size(), ad.data(), ad.size(), nullptr,
                                               nonce.data(), key.data());
    out.resize(length);
    return out;
}

std::optional<Bytes> Crypto::openExtended(const Key &key, const ExtendedNonce &nonce,
                                          ByteView sealed, ByteView ad)
{
    if (sealed.size() < tagSize)
        return std::nullopt;
    Bytes out(sealed.size() - tagSize);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &length, nullptr, sealed.data(),
                                                   sealed.size(), ad.data(), ad.size(),
                                                   nonce.data(), key.data()) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

void Crypto::randomFill(std::span<std::uint8_t> out)
{
    randombytes_buf(out.data(), out.size());
}

std::uint32_t Crypto::randomIndex()
{
    // Covers the full 32-bit range and may repeat a value, so Device::newIndex() tests for
    // collisions.
    return randombytes_random();
}

void Crypto::wipe(std::span<std::uint8_t> secret)
{
    // Unlike a plain memset, this is not dropped by the optimiser when the buffer is no longer
    // read.
    sodium_memzero(secret.data(), secret.size());
}

bool Crypto::equalInConstantTime(ByteView a, ByteView b)
{
    // Timing may reveal that the sizes differ, but not where the contents do.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Crypto::isZero(ByteView bytes)
{
    return sodium_is_zero(bytes.data(), bytes.size()) == 1;
}

} // namespace wireguard
