/*
 * Walks the system's interface list once and copies out the raw bytes of each IPv6 address on an
 * interface that is up; a failed lookup gives an empty list.
 */
#include "platform/NetworkAddresses.h"

#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace platform {

std::vector<IPv6Address> ipv6AddressesOfUpInterfaces()
{
    std::vector<IPv6Address> addresses;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // An interface may carry no address at all, so the null test comes before the family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET6 ||
            !(entry->ifa_flags & IFF_UP))
            continue;
        const auto *ip = reinterpret_cast<const sockaddr_in6 *>(entry->ifa_addr);
        IPv6Address address;
        std::memcpy(address.data(), &ip->sin6_addr, address.size());
        addresses.push_back(address);
    }
    freeifaddrs(list);
    return addresses;
}

} // namespace platform
