#include "platform/NetworkAddresses.h"

#include <cstring>

// Winsock comes before the IP helper, which needs its types.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

namespace platform {
namespace {

// The adapter list of the IPv6 family, or an empty buffer when Windows gives none.
std::vector<unsigned char> ipv6Adapters()
{
    constexpr ULONG flags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer(size);
    // The list may grow between the two calls, so a few rounds are allowed.
    for (int round = 0; round < 4; ++round) {
        const ULONG result =
            GetAdaptersAddresses(AF_INET6, flags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
        if (result == ERROR_SUCCESS)
            return buffer;
        if (result != ERROR_BUFFER_OVERFLOW)
            break;
        buffer.resize(size);
    }
    return {};
}

} // namespace

std::vector<IPv6Address> ipv6AddressesOfUpInterfaces()
{
    std::vector<IPv6Address> addresses;
    const std::vector<unsigned char> buffer = ipv6Adapters();
    if (buffer.empty())
        return addresses;
    for (auto *adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES *>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp)
            continue;
        for (auto *unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const SOCKADDR *socketAddress = unicast->Address.lpSockaddr;
            if (!socketAddress || socketAddress->sa_family != AF_INET6)
                continue;
            const auto *ip = reinterpret_cast<const SOCKADDR_IN6 *>(socketAddress);
            IPv6Address address;
            std::memcpy(address.data(), &ip->sin6_addr, address.size());
            addresses.push_back(address);
        }
    }
    return addresses;
}

} // namespace platform
