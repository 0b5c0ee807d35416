#include "EndpointResolver.h"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <algorithm>
#include <future>
#include <thread>

namespace {

using Addresses = std::vector<asio::ip::address>;

// The system resolver cannot be interrupted, so it runs on a thread of its own that is left
// behind when the deadline passes first; the probe then ends without waiting for it.
std::optional<Addresses> lookUp(const std::string &host, const std::string &port,
                                EndpointResolver::Clock::time_point deadline)
{
    auto promise = std::make_shared<std::promise<std::optional<Addresses>>>();
    auto answer = promise->get_future();
    std::thread([promise, host, port] {
        asio::io_context io;
        asio::ip::udp::resolver resolver(io);
        std::error_code error;
        const auto results =
            resolver.resolve(host, port, asio::ip::resolver_base::numeric_service, error);
        if (error) {
            promise->set_value(std::nullopt);
            return;
        }
        Addresses addresses;
        for (const auto &entry : results)
            addresses.push_back(entry.endpoint().address());
        promise->set_value(std::move(addresses));
    }).detach();
    if (answer.wait_until(deadline) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

} // namespace

std::optional<std::vector<std::string>>
EndpointResolver::resolveEndpoints(Clock::time_point deadline, const std::string &host,
                                   const std::string &port)
{
    // The system calls below read the host as a C string: an empty one would stand for this
    // machine and a NUL byte would cut the name short, so neither names a node.
    if (host.empty() || host.find('\0') != std::string::npos)
        return std::nullopt;
    std::error_code error;
    const asio::ip::address literal = asio::ip::make_address(host, error);
    const std::optional<Addresses> addresses =
        error ? lookUp(host, port, deadline) : Addresses{literal};
    if (!addresses || addresses->empty())
        return std::nullopt;
    return endpointTexts(*addresses, port);
}

std::vector<std::string>
EndpointResolver::endpointTexts(const std::vector<asio::ip::address> &addresses,
                                const std::string &port)
{
    std::vector<std::string> texts;
    for (asio::ip::address address : addresses) {
        if (address.is_v6() && address.to_v6().is_v4_mapped())
            address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
        const std::string text = address.to_string();
        const std::string endpoint =
            text.find(':') != std::string::npos ? "[" + text + "]:" + port : text + ":" + port;
        if (std::find(texts.begin(), texts.end(), endpoint) == texts.end())
            texts.push_back(endpoint);
    }
    return texts;
}
