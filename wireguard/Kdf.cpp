/*
 * Turns a chaining key and some input into one, two or three keys, using HMAC built on
 * Crypto::hash. derive1, derive2 and derive3 only choose the count; the template behind them first
 * condenses both arguments into a pseudorandom key, then makes one hmac call per output. No state
 * survives a call, and the pads and the pseudorandom key are wiped on the way out.
 */
#include "wireguard/Kdf.h"

namespace wireguard {

namespace {
constexpr std::size_t blockSize = 64;
}

Key Kdf::hmac(ByteView key, ByteView input)
{
    std::array<std::uint8_t, blockSize> block{};
    // A key longer than a block is hashed first; one of up to 64 bytes is copied and keeps the
    // zero padding behind it.
    if (key.size() > blockSize) {
        const Key digest = Crypto::hash({key});
        std::copy(digest.begin(), digest.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<std::uint8_t, blockSize> innerPad;
    std::array<std::uint8_t, blockSize> outerPad;
    for (std::size_t i = 0; i < blockSize; ++i) {
        innerPad[i] = block[i] ^ 0x36;
        outerPad[i] = block[i] ^ 0x5c;
    }
    Key inner = Crypto::hash({innerPad, input});
    const Key out = Crypto::hash({outerPad, inner});
    Crypto::wipe(block);
    Crypto::wipe(innerPad);
    Crypto::wipe(outerPad);
    Crypto::wipe(inner);
    return out;
}

template <std::size_t N> std::array<Key, N> Kdf::derive(const Key &chainingKey, ByteView input)
{
    Key pseudoRandom = hmac(chainingKey, input);
    std::array<Key, N> out;
    std::array<std::uint8_t, keySize + 1> previous{};
    std::size_t previousSize = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // The counter byte goes right after the previous output: round one authenticates just 01,
        // round two output one followed by 02. That is why the buffer holds keySize + 1 bytes.
        previous[previousSize] = static_cast<std::uint8_t>(i + 1);
        out[i] = hmac(pseudoRandom, ByteView(previous.data(), previousSize + 1));
        std::copy(out[i].begin(), out[i].end(), previous.begin());
        previousSize = keySize;
    }
    Crypto::wipe(pseudoRandom);
    Crypto::wipe(previous);
    return out;
}

Key Kdf::derive1(const Key &chainingKey, ByteView input)
{
    return derive<1>(chainingKey, input)[0];
}

std::array<Key, 2> Kdf::derive2(const Key &chainingKey, ByteView input)
{
    return derive<2>(chainingKey, input);
}

std::array<Key, 3> Kdf::derive3(const Key &chainingKey, ByteView input)
{
    return derive<3>(chainingKey, input);
}

} // namespace wireguard
