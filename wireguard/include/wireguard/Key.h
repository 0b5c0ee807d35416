#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wireguard {

constexpr std::size_t keySize = 32;

// A Curve25519 key, a preshared key, a chaining key or a BLAKE2s-256 digest.
using Key = std::array<std::uint8_t, keySize>;
using Bytes = std::vector<std::uint8_t>;

} // namespace wireguard
