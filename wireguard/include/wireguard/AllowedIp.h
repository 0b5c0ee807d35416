#pragma once

#include <asio/ip/address.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace wireguard {

// One "allowed_ip" prefix of a peer, kept with its host bits cleared.
struct AllowedIp
{
    asio::ip::address address;
    unsigned prefixLength = 0;

    // "10.0.0.0/8" or "fd00::/64"; nothing for anything else.
    static std::optional<AllowedIp> parse(std::string_view text);
    std::string toString() const;
    bool operator==(const AllowedIp &) const = default;
};

} // namespace wireguard
