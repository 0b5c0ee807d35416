#pragma once

#include "wireguard/Key.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wireguard {

// Lower-case hexadecimal text of keys, as the configuration protocol writes them.
class Hex
{
public:
    static std::string encode(std::span<const std::uint8_t> bytes);
    // Exactly 64 hexadecimal digits of either case, or nothing.
    static std::optional<Key> decodeKey(std::string_view text);
};

} // namespace wireguard
