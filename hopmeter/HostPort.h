#pragma once

#include <optional>
#include <string>
#include <string_view>

// A host and a port as written in a WireGuard endpoint: "host:port", "1.2.3.4:port" or
// "[v6-address]:port".
struct HostPort
{
    std::string host;
    std::string port;

    // The usual rule: an IPv6 literal stands in square brackets, a port is required, and a
    // bare host may not hold a colon. Nothing when the text does not split.
    static std::optional<HostPort> split(std::string_view text);
    // An unsigned decimal number from 1 to 65535.
    static bool isValidPort(std::string_view port);
};
