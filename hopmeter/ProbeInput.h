#pragma once

#include "wireguard/Key.h"

#include <optional>
#include <string>
#include <string_view>

// The node description the desktop client writes to the probe: keys and endpoint.
struct ProbeInput
{
    static constexpr std::size_t inputLimit = 4096;

    wireguard::Key privateKey{};
    wireguard::Key publicKey{};
    std::optional<wireguard::Key> presharedKey;
    std::string endpoint;

    // The first JSON value of the text, which must be an object: "Private", "Public", "Psk"
    // and "Endpoint" in any letter case, keys as standard base64 (null, "" or absent is
    // empty). Nothing when the text is broken or a key has the wrong length.
    static std::optional<ProbeInput> parse(std::string_view text);
};
