#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// An IPv6 address in network byte order.
using IPv6Address = std::array<std::uint8_t, 16>;

// The IPv6 addresses of every network interface that is up, asked anew on every call. Whether
// the interface is also running, a loopback or a point-to-point link plays no part.
std::vector<IPv6Address> ipv6AddressesOfUpInterfaces();

} // namespace platform
