#pragma once

#include <asio/ip/address.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Turns a node's host and port into the endpoint texts the probe tries, in resolver order.
class EndpointResolver
{
public:
    using Clock = std::chrono::steady_clock;

    // All IPv4 and IPv6 addresses of the host (an IP literal is used as it is, without a
    // look-up), as endpoint texts. Nothing when the host is empty, the look-up fails, finds no
    // address or is not done by the deadline.
    static std::optional<std::vector<std::string>>
    resolveEndpoints(Clock::time_point deadline, const std::string &host, const std::string &port);
    // "a.b.c.d:port" or "[v6]:port" for each address, IPv4-mapped ones as IPv4, each text once.
    static std::vector<std::string> endpointTexts(const std::vector<asio::ip::address> &addresses,
                                                  const std::string &port);
};
