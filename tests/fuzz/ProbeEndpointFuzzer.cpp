// The endpoint text of the probe's input: the probe's split, the resolver's texts for an IP
// literal and the WireGuard configuration's own endpoint reader must agree.
#include "EndpointResolver.h"
#include "FuzzCheck.h"
#include "HostPort.h"
#include "wireguard/UdpBind.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto hostPort = HostPort::split(text);
    if (!hostPort || !HostPort::isValidPort(hostPort->port))
        return 0;
    FUZZ_CHECK(hostPort->host.find_first_of("[]") == std::string::npos);
    std::error_code error;
    const auto address = asio::ip::make_address(hostPort->host, error);
    if (error)
        return 0;
    for (const std::string &endpoint : EndpointResolver::endpointTexts({address}, hostPort->port)) {
        const auto parsed = wireguard::UdpBind::parseEndpoint(endpoint);
        FUZZ_CHECK(parsed);
        FUZZ_CHECK(parsed->port() == std::stoul(hostPort->port));
    }
    return 0;
}
